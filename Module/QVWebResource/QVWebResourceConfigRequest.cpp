/*
 * Sends the manifest request to whatever CDN host the shared network configuration currently
 * names.
 */
#include "QVWebResource/QVWebResourceConfigRequest.h"

#include "QVNetworking/QVNetConfig.h"

OBJC_REGISTER(QVWebResourceConfigRequest);

std::string QVWebResourceConfigRequest::baseURLString() const { return QVNetConfig::sharedInstance()->getCDNHost(); }

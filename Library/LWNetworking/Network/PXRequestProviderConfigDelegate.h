// The object manager's configuration delegate: it may put another request in
// place of every request the manager builds with requestWithMethod (the
// multipart builder is left alone). The manager holds it weakly.
#pragma once

#include "LWNetworking/Cache/NSURLRequest+LWCache.h"

class PXRequestProviderConfigDelegate {
public:
    virtual ~PXRequestProviderConfigDelegate() = default;
    // The request to send instead of the one built. nullptr, which a
    // delegate that does not take part answers, keeps the built request, so
    // a delegate can never leave the manager with no request at all.
    virtual LWURLRequestPtr customRequest(const LWURLRequestPtr& /*request*/) { return nullptr; }
};

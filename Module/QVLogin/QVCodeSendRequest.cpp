/*
 * Fills and serialises the signed request for an SMS code; fillForMobile has to run before each
 * send so that the three fields belong together.
 */
#include "QVLogin/QVCodeSendRequest.h"

#include "Dispatch/Dispatch.h"
#include "Foundation/NSString.h"
#include "QVLogin/QVLoginSettings.h"

OBJC_REGISTER(QVCodeSendRequest);

nlohmann::json QVCodeSendRequest::modelToJSONObject() const {
    nlohmann::json object = nlohmann::json::object();
    if (mobile) object["mobile"] = *mobile;
    if (md5) object["md5"] = *md5;
    if (timestamp) object["timestamp"] = *timestamp;
    return object;
}

void QVCodeSendRequest::fillForMobile(const std::string& text) {
    mobile = text;
    timestamp = NSStringFormat("%.0f", KVClock::wallNow() * 1000);
    // Signs the very timestamp string that is sent, so it must be set first.
    md5 = QVLoginSettings::signature(QVLoginSettings::codeSignConstant(), text, *timestamp);
}

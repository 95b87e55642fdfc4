/*
 * Turns the request's fields into its JSON body; unset ones go out as empty strings, except appid,
 * which has a default.
 */
#include "QVServices/QVBindDeviceTokenRequest.h"

OBJC_REGISTER(QVBindDeviceTokenRequest);

nlohmann::json QVBindDeviceTokenRequest::modelToJSONObject() const {
    return {{"appid", appid},       {"token", token},   {"uid", uid},       {"func", func},  {"deviceID", deviceID},
            {"deviceType", deviceType}, {"osmanu", osmanu}, {"appVer", appVer}, {"osVer", osVer}};
}

/*
 * Builds two JSON forms of one request: the model form leaves out an unset name or number, the
 * parameter form sends it as "".
 */
#include "QVAuth/QVRealNameAuthRequest.h"

OBJC_REGISTER(QVRealNameAuthRequest);

nlohmann::json QVRealNameAuthRequest::modelToJSONObject() const {
    nlohmann::json object = {{"cardType", cardType}};
    if (idCardName) object["idCardName"] = *idCardName;
    if (idCardNo) object["idCardNo"] = *idCardNo;
    return object;
}

nlohmann::json QVRealNameAuthRequest::requestParams() const {
    return {{"cardType", cardType}, {"idCardName", idCardName.value_or("")}, {"idCardNo", idCardNo.value_or("")}};
}

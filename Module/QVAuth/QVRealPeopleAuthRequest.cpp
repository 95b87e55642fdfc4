/*
 * Turns the request into JSON twice: a model form with whichever optional fields are set, and a
 * parameter form whose fields depend on verifyType.
 */
#include "QVAuth/QVRealPeopleAuthRequest.h"

OBJC_REGISTER(QVRealPeopleAuthRequest);

nlohmann::json QVRealPeopleAuthRequest::modelToJSONObject() const {
    nlohmann::json object = {{"verifyType", verifyType}, {"picType", picType}};
    if (backPicture) object["backPicture"] = *backPicture;
    if (frontPicture) object["frontPicture"] = *frontPicture;
    if (token) object["token"] = *token;
    return object;
}

nlohmann::json QVRealPeopleAuthRequest::requestParams() const {
    if (verifyType == kQVRealPeopleVerifyFace) return {{"verifyType", verifyType}, {"token", token.value_or("")}};
    // picType is fixed at 2 here, so the member's own value, 0 by default, does not reach these
    // parameters.
    if (verifyType == kQVRealPeopleVerifyIDCard)
        return {{"verifyType", verifyType},
                {"picType", 2},
                {"frontPicture", frontPicture.value_or("")},
                {"backPicture", backPicture.value_or("")}};
    // Other types, including the default 0, give an empty object.
    return nlohmann::json::object();
}

/*
 * Builds the body and the extra header of the login request, leaving out absent values.
 */
#include "QVLogin/QVLoginRequest.h"

#include "QVNetworking/QVSafeBase.h"

OBJC_REGISTER(QVLoginRequest);

nlohmann::json QVLoginRequest::modelToJSONObject() const {
    nlohmann::json object = nlohmann::json::object();
    if (mobile) object["mobile"] = *mobile;
    if (vCode) object["vCode"] = *vCode;
    if (ydToken) object["ydToken"] = *ydToken;
    if (ydLogId) object["ydLogId"] = *ydLogId;
    return object;
}

HTTPHeaderFields QVLoginRequest::requestHeader() const {
    HTTPHeaderFields headers;
    const QVSafeObj key = QVSafeBase::getKey(kQVSafeKeyImageName);
    // Without a digest the header is omitted, not sent empty.
    if (key.fileMD5) headers[kQVInfoHeader] = *key.fileMD5;
    return headers;
}

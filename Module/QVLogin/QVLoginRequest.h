// POST "/xhr/front/user/register/login": logs in with the mobile and the
// SMS code, plus the captcha result of a kQVNetCaptchaRequiredCode answer
// (`ydToken`, `ydLogId`). It sends the request-security header "QV-Info" and
// maps its data to QVUserInfoModel. Fields never set are left out of the
// body.
#pragma once

#include <optional>
#include <string>

#include "QVNetworking/QVBaseRequest.h"
#include "QVUser/QVUserInfoModel.h"

inline const std::string kQVLoginPath = "/xhr/front/user/register/login";
// The key image whose digest the protected requests send as "QV-Info".
inline const std::string kQVSafeKeyImageName = "qvinfo";
inline const std::string kQVInfoHeader = "QV-Info";

class QVLoginRequest : public QVBaseRequest {
    OBJC_CLASS(QVLoginRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "POST"; }
    std::optional<std::string> classRequestPath() const override { return kQVLoginPath; }
    QVRootClass responseRootMapping() const override { return QVRootClass::of<QVNetBaseModel>(); }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVUserInfoModel>(); }
    nlohmann::json modelToJSONObject() const override;
    // The request-security headers: "QV-Info" when the key image gives a digest.
    HTTPHeaderFields requestHeader() const override;

    std::optional<std::string> mobile;
    std::optional<std::string> vCode;
    std::optional<std::string> ydToken;
    std::optional<std::string> ydLogId;
};

// The two requests of the SMS-code login.
//
// QVCodeSendRequest (POST "/xhr/front/user/register/vcode") asks the server
// to text a code to `mobile`. It is signed: `md5` is the lowercase hex MD5 of
// the signature constant, the mobile and the timestamp joined with no
// separator, `timestamp` the device clock in milliseconds ("%.0f"). The
// constant is a setting shared with the server (QVLoginSettings).
//
// QVLoginRequest (POST "/xhr/front/user/register/login") logs in with the
// mobile and the code, plus the captcha result of a 4025 answer (`ydToken`,
// `ydLogId`); it sends the request-security header "QV-Info" and maps its
// data to QVUserInfoModel. Fields never set are left out of the body.
#pragma once

#include <optional>
#include <string>

#include "QVNetworking/QVBaseRequest.h"
#include "QVUser/QVUserInfoModel.h"

inline const std::string kQVCodeSendPath = "/xhr/front/user/register/vcode";
inline const std::string kQVLoginPath = "/xhr/front/user/register/login";
// The key image whose digest the protected requests send as "QV-Info".
inline const std::string kQVSafeKeyImageName = "qvinfo";
inline const std::string kQVInfoHeader = "QV-Info";

class QVLoginSettings {
public:
    QVLoginSettings() = delete;

    // The built-in value of the code request's signature constant.
    static constexpr const char* kDefaultCodeSignConstant = "7c4a8d09ca3762af61e59520943dc264";

    // The constant in force: set here, else the environment's
    // KV_VCODE_SIGN_CONSTANT, else the built-in value. A value that is not
    // 32 lowercase hex digits is refused (the previous one stays).
    static std::string codeSignConstant();
    static bool setCodeSignConstant(std::optional<std::string> constant);

    // md5(constant + mobile + timestamp), lowercase hex.
    static std::string signature(const std::string& constant, const std::string& mobile,
                                 const std::string& timestamp);
};

class QVCodeSendRequest : public QVBaseRequest {
    OBJC_CLASS(QVCodeSendRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "POST"; }
    std::optional<std::string> classRequestPath() const override { return kQVCodeSendPath; }
    QVRootClass responseRootMapping() const override { return QVRootClass::of<QVNetBaseModel>(); }
    QVDataClass responseDataMapping() const override { return QVDataClass::dictionary(); }
    nlohmann::json modelToJSONObject() const override;

    // Sets mobile, timestamp (device clock) and md5 for one send.
    void fillForMobile(const std::string& mobile);

    std::optional<std::string> mobile;
    std::optional<std::string> md5;
    std::optional<std::string> timestamp;
};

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

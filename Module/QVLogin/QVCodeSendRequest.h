// POST "/xhr/front/user/register/vcode": asks the server to text a code to
// `mobile`. It is signed: `md5` is the lowercase hex MD5 of the signature
// constant (QVLoginSettings), the mobile and the timestamp joined with no
// separator, `timestamp` the device clock in milliseconds ("%.0f"). Fields
// never set are left out of the body.
#pragma once

#include <optional>
#include <string>

#include "QVNetworking/QVBaseRequest.h"

inline const std::string kQVCodeSendPath = "/xhr/front/user/register/vcode";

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

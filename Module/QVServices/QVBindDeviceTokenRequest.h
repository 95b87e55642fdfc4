// POST "/push/client/entry.do": binds this device's push token to a member
// ("adduser") or takes it back ("removeuser"). The body is the JSON object of
// the nine fields below.
#pragma once

#include <string>

#include "QVNetworking/QVBaseRequest.h"

inline const std::string kQVBindDeviceTokenPath = "/push/client/entry.do";
inline const std::string kQVPushAnonymousUid = "vdq-anonymous";

class QVBindDeviceTokenRequest : public QVBaseRequest {
    OBJC_CLASS(QVBindDeviceTokenRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "POST"; }
    std::optional<std::string> classRequestPath() const override { return kQVBindDeviceTokenPath; }
    QVRootClass responseRootMapping() const override { return QVRootClass::of<QVNetBaseModel>(); }
    QVDataClass responseDataMapping() const override { return QVDataClass::dictionary(); }
    nlohmann::json modelToJSONObject() const override;

    std::string appid = "1111";
    std::string token;
    std::string uid;
    std::string func;
    std::string deviceID;
    std::string deviceType;
    std::string osmanu;
    std::string appVer;
    std::string osVer;
};

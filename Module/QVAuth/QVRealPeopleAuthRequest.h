// POST "/xhr/front/user/realPersonAuth": a real-person check, either the
// verification kit's liveness token (verifyType 1) or the two ID-card
// pictures as Base64 JPEG text (verifyType 2, always sent with picType 2).
// The fields the type names always go out, as "" when unset; other set
// fields ride along from the object's own properties.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "QVNetworking/QVBaseRequest.h"

inline const std::string kQVRealPeopleAuthPath = "/xhr/front/user/realPersonAuth";

inline constexpr int64_t kQVRealPeopleVerifyFace = 1;
inline constexpr int64_t kQVRealPeopleVerifyIDCard = 2;

class QVRealPeopleAuthRequest : public QVBaseRequest {
    OBJC_CLASS(QVRealPeopleAuthRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "POST"; }
    std::optional<std::string> classRequestPath() const override { return kQVRealPeopleAuthPath; }
    QVRootClass responseRootMapping() const override { return QVRootClass::of<QVNetBaseModel>(); }
    QVDataClass responseDataMapping() const override { return QVDataClass::dictionary(); }
    nlohmann::json modelToJSONObject() const override;
    nlohmann::json requestParams() const override;
    // Names and ID numbers (and card pictures) stay out of the debug log.
    bool debugLogsBodies() const override { return false; }

    int64_t verifyType = 0;
    std::optional<std::string> backPicture;
    std::optional<std::string> frontPicture;
    std::optional<std::string> token;
    int64_t picType = 0;
};

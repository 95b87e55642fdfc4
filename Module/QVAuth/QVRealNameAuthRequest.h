// POST "/xhr/front/user/realNameAuth": the member's name and ID-card number
// as typed, for the real-name check. Name and number always go out, as ""
// when unset, with the certificate kind (0, resident identity card).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "QVNetworking/QVBaseRequest.h"

inline const std::string kQVRealNameAuthPath = "/xhr/front/user/realNameAuth";

class QVRealNameAuthRequest : public QVBaseRequest {
    OBJC_CLASS(QVRealNameAuthRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "POST"; }
    std::optional<std::string> classRequestPath() const override { return kQVRealNameAuthPath; }
    QVRootClass responseRootMapping() const override { return QVRootClass::of<QVNetBaseModel>(); }
    QVDataClass responseDataMapping() const override { return QVDataClass::dictionary(); }
    nlohmann::json modelToJSONObject() const override;
    nlohmann::json requestParams() const override;
    // Names and ID numbers (and card pictures) stay out of the debug log.
    bool debugLogsBodies() const override { return false; }

    int64_t cardType = 0;
    std::optional<std::string> idCardName;
    std::optional<std::string> idCardNo;
};

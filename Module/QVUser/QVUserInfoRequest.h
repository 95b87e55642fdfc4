// GET "/xhr/front/user/info": the member's current record.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "QVNetworking/QVBaseRequest.h"
#include "QVUser/QVUserInfoModel.h"

class QVUserInfoRequest : public QVBaseRequest {
    OBJC_CLASS(QVUserInfoRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "GET"; }
    std::optional<std::string> classRequestPath() const override { return "/xhr/front/user/info"; }
    QVRootClass responseRootMapping() const override { return QVRootClass::of<QVNetBaseModel>(); }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVUserInfoModel>(); }
    // Names and ID numbers (and card pictures) stay out of the debug log.
    bool debugLogsBodies() const override { return false; }
    nlohmann::json requestParams() const override { return nlohmann::json::object(); }
};

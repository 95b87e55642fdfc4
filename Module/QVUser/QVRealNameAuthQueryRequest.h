// The real-name status query: POST "/xhr/front/user/getRealNameAuthInfo".
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "QVNetworking/QVBaseRequest.h"

class QVRealNameAuthQueryRequest : public QVBaseRequest {
    OBJC_CLASS(QVRealNameAuthQueryRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "POST"; }
    std::optional<std::string> classRequestPath() const override { return "/xhr/front/user/getRealNameAuthInfo"; }
    nlohmann::json requestParams() const override { return nlohmann::json::object(); }
    QVRootClass responseRootMapping() const override { return QVRootClass::of<QVNetBaseModel>(); }
    QVDataClass responseDataMapping() const override { return QVDataClass::dictionary(); }
    // Names and ID numbers (and card pictures) stay out of the debug log.
    bool debugLogsBodies() const override { return false; }
};

// The preset avatars (POST "/xhr/front/user/avatar/query", data: an array of
// {"id", "avatarUrl"}) and the change to one of them (POST
// "/xhr/front/user/avatar/update" {"avatarId": integer}, data: true when
// the avatar was changed). Both answer the raw data.
#pragma once

#include <cstdint>

#include "QVNetworking/QVBaseRequest.h"

class QVMineQueryAvatarRequest : public QVBaseRequest {
    OBJC_CLASS(QVMineQueryAvatarRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "POST"; }
    std::optional<std::string> classRequestPath() const override { return "/xhr/front/user/avatar/query"; }
    QVDataClass responseDataMapping() const override { return QVDataClass::dictionary(); }
    nlohmann::json modelToJSONObject() const override { return nlohmann::json::object(); }
};

class QVMineUpdateAvatarRequest : public QVBaseRequest {
    OBJC_CLASS(QVMineUpdateAvatarRequest, QVBaseRequest)
public:
    int64_t avatarId = 0;
    std::optional<std::string> requestType() const override { return "POST"; }
    std::optional<std::string> classRequestPath() const override { return "/xhr/front/user/avatar/update"; }
    QVDataClass responseDataMapping() const override { return QVDataClass::dictionary(); }
    nlohmann::json modelToJSONObject() const override { return {{"avatarId", avatarId}}; }
};

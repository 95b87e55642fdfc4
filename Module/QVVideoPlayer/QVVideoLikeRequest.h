// POST "/xhr/front/mall/praise/status/update" {"articleId", "status"}: likes
// (status 1) or takes back the like (0) of an article; the answer's data
// holds the new "status" and "praiseCount".
#pragma once

#include <cstdint>
#include <string>

#include "QVNetworking/QVBaseRequest.h"

inline const std::string kQVVideoLikePath = "/xhr/front/mall/praise/status/update";

class QVVideoLikeRequest : public QVBaseRequest {
    OBJC_CLASS(QVVideoLikeRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "POST"; }
    std::optional<std::string> classRequestPath() const override { return kQVVideoLikePath; }
    nlohmann::json modelToJSONObject() const override { return {{"articleId", articleId}, {"status", status}}; }

    std::string articleId;
    int64_t status = 0;
};

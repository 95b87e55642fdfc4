// GET of the member's unread message count (QVHomeMessageModel). No cached
// answer: a stale count would show a wrong dot.
#pragma once

#include <string>

#include "QVNetworking/QVBaseRequest.h"

inline constexpr const char* kQVHomeMessagePath = "/xhr/front/mall/message/unRead/query";

class QVHomeMessageRequest : public QVBaseRequest {
    OBJC_CLASS(QVHomeMessageRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "GET"; }
    std::optional<std::string> classRequestPath() const override { return std::string(kQVHomeMessagePath); }
    QVDataClass responseDataMapping() const override;
};

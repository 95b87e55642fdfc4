// GET of the home feed from the API host; a failed call may be answered
// from the URL cache.
#pragma once

#include <string>

#include "QVNetworking/QVBaseRequest.h"

inline constexpr const char* kQVHomePagePath = "/xhr/front/mall/index/get";

class QVHomePageRequest : public QVBaseRequest {
    OBJC_CLASS(QVHomePageRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "GET"; }
    std::optional<std::string> classRequestPath() const override { return std::string(kQVHomePagePath); }
    QVDataClass responseDataMapping() const override;
    bool useCachedData() const override { return true; }
};

// GET of the float icon over the home tab (QVHomePopModel); a failed call
// may be answered from the URL cache.
#pragma once

#include <string>

#include "QVNetworking/QVBaseRequest.h"

inline constexpr const char* kQVHomePopPath = "/xhr/front/mall/index/pop";

class QVHomePopRequest : public QVBaseRequest {
    OBJC_CLASS(QVHomePopRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "GET"; }
    std::optional<std::string> classRequestPath() const override { return std::string(kQVHomePopPath); }
    QVDataClass responseDataMapping() const override;
    bool useCachedData() const override { return true; }
};

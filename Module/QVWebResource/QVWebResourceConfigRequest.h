// GET "xhr/front/mall/resource/get" on the CDN host: the manifest of the
// offline resources (resource key -> {"version", "url", "md5"}) in the
// envelope's data, read raw.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "QVNetworking/QVBaseRequest.h"

class QVWebResourceConfigRequest : public QVBaseRequest {
    OBJC_CLASS(QVWebResourceConfigRequest, QVBaseRequest)
public:
    std::string baseURLString() const override;
    std::optional<std::string> requestType() const override { return "GET"; }
    // Relative: it stays under the CDN host's path prefix.
    std::optional<std::string> requestPath() const override { return "xhr/front/mall/resource/get"; }
    nlohmann::json requestParams() const override { return nlohmann::json::object(); }
};

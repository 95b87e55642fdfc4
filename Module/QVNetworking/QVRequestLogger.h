// The debug log of calls: five lines a call under the tag "QVNetworking"
// (the request's class, the URL, the parameters, the headers, then the
// response or the error), written only by debug builds.
//
// Nothing that carries a credential reaches the log. A name carries one when
// it holds "token", "password" or "cookie" in any case: such headers, JSON
// members (at any depth) and query fields show "******" instead of their
// value. Empty values (an empty header or query value, a JSON null) are shown
// as they are, so the log still tells "absent" from "present".
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Net/KVHTTPHeaders.h"

class QVRequestLogger {
public:
    QVRequestLogger() = delete;

    // What a masked value shows.
    static constexpr const char* kMask = "******";

    // Whether a header name, JSON key or query field carries a credential or
    // the member's coordinates ("QV-Lat", "QV-Lng", "lat", "lng", ...).
    static bool isSecretName(std::string_view name);

    // The headers as a JSON object, secret values masked.
    static nlohmann::json maskedHeaders(const HTTPHeaderFields& headers);
    // A copy of a JSON value with the values of secret members masked.
    static nlohmann::json maskedJSON(const nlohmann::json& value);
    // The URL with the values of secret query fields masked; the rest (the
    // fragment included) as it is.
    static std::string maskedURL(const std::string& url);

    // What the log shows of one call.
    struct Call {
        std::string className;
        std::string url;  // base URL and path as the request names them
        const nlohmann::json& params;
        const HTTPHeaderFields& headers;
    };
    // The call's five lines at the level (3 info, 5 error); `label` names
    // the last line ("responseObject", "error") and `result` is its text.
    static void log(long level, const Call& call, const char* label, const std::string& result);
    // The fifth line's text of a response body: masked compact JSON.
    static std::string bodyText(const nlohmann::json& body);
};

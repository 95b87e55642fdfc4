// One answer of the local server: status, headers and body.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

struct KVServerResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string contentType = "application/json;charset=UTF-8";
    // When set, the body is streamed with chunked transfer encoding instead
    // of `body`: each call appends the next piece to `out` and answers
    // whether more follows (a producer that always answers true makes a body
    // that never ends; the server stops it when the client hangs up or the
    // server stops).
    std::function<bool(std::string& out)> chunks;

    static KVServerResponse json(const nlohmann::json& value, int status = 200);
    // The servers' JSON envelope; without a code, kQVNetSuccessCode and the
    // message "success".
    static KVServerResponse envelope(nlohmann::json data);
    static KVServerResponse envelope(nlohmann::json data, int code, std::string message = "success");
    static KVServerResponse text(std::string body, std::string contentType = "text/plain;charset=UTF-8",
                                 int status = 200);
};

// One answer of the local server: status, headers and body.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

struct KVServerResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string contentType = "application/json;charset=UTF-8";

    static KVServerResponse json(const nlohmann::json& value, int status = 200);
    // The servers' JSON envelope; without a code, kQVNetSuccessCode and the
    // message "success".
    static KVServerResponse envelope(nlohmann::json data);
    static KVServerResponse envelope(nlohmann::json data, int code, std::string message = "success");
    static KVServerResponse text(std::string body, std::string contentType = "text/plain;charset=UTF-8",
                                 int status = 200);
};

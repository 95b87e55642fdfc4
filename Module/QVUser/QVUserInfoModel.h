// The user payload of the login and user-info responses. Missing keys give
// nil strings and 0 integers; numbers given for strings are taken in decimal
// and numeric strings given for integers are read as numbers.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

struct QVUserInfoModel {
    std::optional<std::string> userId;
    std::optional<std::string> idCode;
    int64_t idType = 0;
    std::optional<std::string> mobile;
    std::optional<std::string> token;
    std::optional<std::string> userName;
    int64_t verifyStatus = 0;
    int64_t userTag = 0;
    std::optional<std::string> cookie;
    std::optional<std::string> avatarUrl;

    // nullptr when the value is not a JSON object.
    static std::shared_ptr<QVUserInfoModel> modelWithJSON(const nlohmann::json& object);
};

#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Runtime/Runtime.h"

// What the server's upgrade answer carries.
class JQVersionModel : public NSObject {
    OBJC_CLASS(JQVersionModel, NSObject)
public:
    // Maps the server's data (an object with "version", "plist", "url");
    // members that are absent or not strings stay empty.
    static std::shared_ptr<JQVersionModel> modelWithJSON(const nlohmann::json& data);

    std::optional<std::string> version;
    std::optional<std::string> plist;
    std::optional<std::string> url;
};

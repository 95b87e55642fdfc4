// Internal to the pay channel stand-ins: a query member of a callback URL.
#pragma once

#include <optional>
#include <string>

#include "Foundation/NSURLComponents.h"

inline std::optional<std::string> KVPayChannelQueryValue(const std::string& url, const std::string& name) {
    const auto components = NSURLComponents::componentsWithString(url);
    if (!components) return std::nullopt;
    for (const auto& item : components->queryItems().value_or(std::vector<NSURLQueryItem>{})) {
        if (item.name == name) return item.value.value_or("");
    }
    return std::nullopt;
}

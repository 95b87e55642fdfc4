// A string argument of the guarded calls. It may come from JSON: nil, the
// null object and any value that is not a string are refused.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// A string argument as the platform's methods receive one.
class QVStringArgument {
public:
    QVStringArgument(const std::string& value) : value_(value) {}
    QVStringArgument(const char* value) {
        if (value) value_ = value;
    }
    QVStringArgument(std::nullptr_t) {}
    QVStringArgument(std::nullopt_t) {}
    QVStringArgument(const std::optional<std::string>& value) : value_(value) {}
    QVStringArgument(const nlohmann::json& value) {
        if (value.is_string()) value_ = value.get<std::string>();
    }
    QVStringArgument(const nlohmann::json* value) {
        if (value && value->is_string()) value_ = value->get<std::string>();
    }
    // The text; nullptr when the argument is unusable.
    const std::string* get() const { return value_ ? &*value_ : nullptr; }

private:
    std::optional<std::string> value_;
};

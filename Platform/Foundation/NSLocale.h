#pragma once

#include <string>
#include <utility>

// Only its identifier matters here: "en_US_POSIX" (the default) and other
// "en..." use English names; "zh..." uses Chinese month, weekday and AM/PM
// names.
class NSLocale {
public:
    static NSLocale localeWithLocaleIdentifier(std::string identifier) { return NSLocale(std::move(identifier)); }
    const std::string& localeIdentifier() const { return identifier_; }
    explicit NSLocale(std::string identifier = "en_US_POSIX") : identifier_(std::move(identifier)) {}

private:
    std::string identifier_;
};

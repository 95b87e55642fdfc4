// The URL argument of the web-image helpers: a URL or a text. jq_asURL turns
// it into a URL: a URL answers itself, a text the URL made from it (none when
// it does not parse), anything else none.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "Foundation/NSURL.h"

class JQWebImageURL {
public:
    JQWebImageURL() = default;
    JQWebImageURL(std::nullptr_t) {}
    JQWebImageURL(std::shared_ptr<NSURL> url) : value_(std::move(url)) {}
    JQWebImageURL(std::string text) : value_(std::move(text)) {}
    JQWebImageURL(const char* text) : value_(text ? std::string(text) : std::string()) {}

    std::shared_ptr<NSURL> jq_asURL() const;

private:
    std::variant<std::monostate, std::shared_ptr<NSURL>, std::string> value_;
};

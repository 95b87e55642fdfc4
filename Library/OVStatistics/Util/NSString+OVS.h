// The statistics engine's text helpers: validity of strings, JSON text forms
// for logs and descriptions, the web address inside a scheme text and
// view-path matching.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// A string object of length above 0.
bool ovs_isValidString(const std::optional<std::string>& value);
bool ovs_isValidString(const nlohmann::json& value);

// The member `key` of an object when it is a string, else nullopt.
std::optional<std::string> ovs_stringMember(const nlohmann::json& object, const char* key);

// Text form for logs: strings escaped without quotes, objects as pretty JSON,
// arrays as "[" elements joined by "," "]".
std::string obj2UTF8JsonString(const nlohmann::json& value);
std::string jsonStringWithString(std::string_view text);

// An empty object for "", the parsed value otherwise, null when not JSON.
nlohmann::json ovs_json2Dic(std::string_view text);
// The text without one trailing "&" or "?".
std::string ovs_clipEndAW(std::string_view text);
// The web address inside a scheme text: after "?url=" up to "#", else the text
// before "#" when it begins with "http", else "".
std::string ovs_getHTTPUrl(std::string_view text);
// Two "&"-joined regular expressions matched whole against the two parts of
// a view path.
bool ovs_matchedWithXpathPattern(std::string_view text, std::string_view pattern);

class NSRegularExpression;

// A view-path pattern compiled once, for patterns tried against every tap.
// It matches what ovs_matchedWithXpathPattern would; a pattern without two
// parts, or with a part that does not compile, matches nothing.
class OVSXPathPattern {
public:
    explicit OVSXPathPattern(std::string_view pattern);
    bool matches(std::string_view text) const;

private:
    std::shared_ptr<NSRegularExpression> first_, second_;
};

// The host of a scheme text, percent-escaped first so that any text parses;
// "" when it has none.
std::string ovs_schemeHost(std::string_view scheme);

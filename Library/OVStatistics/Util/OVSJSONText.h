// JSON text written straight into a string, without building a document
// first: byte for byte what the JSON library's dump(-1, ' ', false, replace)
// writes for the same values. Strings escape '"', '\\' and the control
// characters ("\b \t \n \f \r" in short form, the others as "\u00xx"), keep
// every other character as it is, and put U+FFFD in place of each invalid
// UTF-8 sequence (a stray byte, a sequence cut short, an overlong form, a
// surrogate, a code point past U+10FFFF). Members are written in the order
// the caller gives them; callers give them in byte order, as the library's
// objects keep them, so that both forms read the same bytes.
//
// The queue file's records are written this way: a document per event cost
// more than the rest of recording it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// A JSON string: the quoted, escaped text.
void ovs_appendJSONString(std::string& out, std::string_view text);
// A JSON number for a double ("null" for one that is not finite).
void ovs_appendJSONNumber(std::string& out, double value);
// Any value, through the library's own writer.
void ovs_appendJSONValue(std::string& out, const nlohmann::json& value);

// One object: opened by the constructor, closed by close().
class OVSJSONObjectText {
public:
    explicit OVSJSONObjectText(std::string& out) : out_(out) { out_ += '{'; }
    // Starts the member `name` (a plain key, written as it is); its value
    // goes into the answered string next.
    std::string& member(std::string_view name);
    void string(std::string_view name, std::string_view value) { ovs_appendJSONString(member(name), value); }
    // An optional text: nothing when unset.
    void text(std::string_view name, const std::optional<std::string>& value) {
        if (value) string(name, *value);
    }
    // An optional text: "" when unset.
    void textOrEmpty(std::string_view name, const std::optional<std::string>& value) {
        string(name, value ? std::string_view(*value) : std::string_view());
    }
    void number(std::string_view name, double value) { ovs_appendJSONNumber(member(name), value); }
    void value(std::string_view name, const nlohmann::json& value) { ovs_appendJSONValue(member(name), value); }
    void close() { out_ += '}'; }

private:
    std::string& out_;
    bool first_ = true;
};

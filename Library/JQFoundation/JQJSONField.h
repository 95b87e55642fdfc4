// Reading model fields out of server dictionaries the tolerant way the
// models' mapper does: a field that is absent, null or of a kind the reader
// cannot use reads as unset (empty, 0, false, nullptr), a number may come as
// its decimal text, and nothing raises. Whole numbers saturate at the 64-bit
// range instead of wrapping. A receiver that is not a JSON object has no
// fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace jqfield {

// The value under the key; nullptr when it is absent or null.
const nlohmann::json* member(const nlohmann::json& object, const char* key);

// A string field; "" for anything else (a number included).
std::string text(const nlohmann::json& object, const char* key);
// A string, or a number as its decimal text (the text a string property
// gets from the mapper); nullopt / "" for anything else.
std::optional<std::string> optTextOrNumber(const nlohmann::json& object, const char* key);
std::string textOrNumber(const nlohmann::json& object, const char* key);

// A whole number from a number (fractions cut toward zero), a boolean (0/1)
// or a text that starts with a decimal integer ("12", " -3", "12.7" → 12);
// nullopt for anything else, a text without digits included.
std::optional<int64_t> integerIfAny(const nlohmann::json& object, const char* key);
int64_t integer(const nlohmann::json& object, const char* key);
// A finite number from a number or a decimal text ("12.5"); 0 otherwise.
double real(const nlohmann::json& object, const char* key);
// A boolean, a number other than 0, or a text the platform reads as true
// (NSStringBoolValue: " 1", "01" and "yes" are true); false otherwise.
bool boolean(const nlohmann::json& object, const char* key);
// The array field, or nullptr when the value is not an array.
const nlohmann::json* array(const nlohmann::json& object, const char* key);

// A double taken to a 64-bit integer (cut toward zero), saturating instead of
// overflowing; 0 for NaN.
int64_t clampToInt64(double value);
// The leading decimal integer of a text (after blanks and an optional sign),
// saturating: "99999999999999999999" reads as INT64_MAX. nullopt when the
// text does not start with one.
std::optional<int64_t> integerOfTextIfAny(std::string_view text);
int64_t integerOfText(std::string_view text);

}  // namespace jqfield

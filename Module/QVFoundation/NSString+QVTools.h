// Text tools the feature screens share: emptiness, three input validators,
// pinyin first letters and transliteration, grouping by first letter and a
// time-span formatter for countdowns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// True for the empty text.
bool qv_empityString(const std::string& text);

// Whole-text matches of the platform's regular expressions.
bool validateEmail(const std::string& text);
bool validateMobile(const std::string& text);
bool validateIdentityCard(const std::string& text);  // false for ""

// The upper-case first letter of the character at the index of the text
// trimmed of white space and line breaks: the Mandarin reading's first
// letter for a CJK ideograph U+4E00 to U+9FA5, the letter itself for A-Z and
// a-z, "#" for anything else. Nil for blank text and for an index outside
// the trimmed text.
std::optional<std::string> getLetterAtIndex(const std::string& text, size_t index);
std::optional<std::string> getFirstLetter(const std::string& text);

// The text transliterated from Mandarin to Latin letters, without accents or
// blanks, upper-cased: "北京" -> "BEIJING".
std::string pingYinStr(const std::string& text);

// The texts grouped by first letter: {"firstLetter": "A".."Z", "content":
// [texts in the current locale's order]} for every non-empty letter in
// alphabetical order, then "#"; blank texts are dropped.
nlohmann::json arrayWithPinYinFirstLetterFormat(const std::vector<std::string>& texts);

// Up to 86400 seconds a clock "HH:MM:SS"; beyond, "<days>天<hours>小时" or
// "<days>天" when less than an hour remains.
std::string NSString_qv_humanReaableRepresentationOfTime(int64_t seconds);

// The first letter of a CJK ideograph's Mandarin reading, lower case; 0
// outside U+4E00 to U+9FA5.
char QVPinyinFirstLetter(char16_t ideograph);
// Those letters for U+4E00 to U+9FA5 in order, read from ICU when the
// library is built (Tools/PinyinTable).
extern const char kQVPinyinFirstLetters[0x9FA5 - 0x4E00 + 2];

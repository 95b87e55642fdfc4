// Display formats and checks on text that every screen shares: prices,
// amounts, countdowns, dates, masked phone numbers and accounts, emoji
// removal, phone / e-mail / password checks and JSON text.
//
// Lengths, positions and cuts count UTF-16 code units, as the platform does.
// Dates are shown in the device's time zone; "now" is KVClock's wall time.
// Nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// ------------------------------------------------------------------ number and time texts

// The value printed with six decimals, trailing zeros dropped, and the point
// with them when no decimals remain: 12.5 -> "12.5", 100 -> "100",
// 1.87654321 -> "1.876543", 2.0000001 -> "2", -0.5 -> "-0.5".
std::string NSString_formatToProperPriceWith(double price);

// An amount in yuan: "%.0f元" when the value (in single precision) is whole,
// "%.1f元" when ten times it is, else "%.2f元".
std::string NSString_tailNumber(double value);

// Up to 86400 seconds a clock "HH:MM:SS" (hours may exceed two digits);
// beyond, "<days>天<hours>小时", or "<days>天" when less than an hour remains.
std::string NSString_formatToHumanReadableCountdown(long seconds);

// Milliseconds since 1970 as "YYYY.MM.DD hh:mm" in local time.
std::string NSString_formatToHumanReadableDateStr(long long milliseconds);
// With the flag, a time of today shows "hh:mm" and one of yesterday
// "昨天 hh:mm".
std::string NSString_formatToHumanReadableDateStrNeedConvertTodayAndYesterday(long long milliseconds,
                                                                             bool needConvertTodayAndYesterday);

// Seconds since 1970 formatted by strftime in local time; at most 79 bytes
// (a longer result gives the empty string).
std::string NSString_dateInFormat(long long seconds, const std::string& format);

// Hides the middle of a phone number: length <= 4 unchanged; 5 to 7: the
// first length-4 characters become "*"; 8 or more: the four characters that
// start at length-8 become "****". Nil for nil.
std::optional<std::string> NSString_hideMobileNumber(const std::optional<std::string>& text);

// The text without emoji: symbols, pictographs, dingbats and keycaps.
std::string NSString_removeEmojiInString(const std::string& text);

// ------------------------------------------------------------------ text helpers

// Every trailing "0" removed ("1200" -> "12", "0" -> "").
std::string removeLastZeroString(const std::string& text);

// Characters 3 to 6 (from 0), where present, become "*".
std::string encryptPhone(const std::string& text);

// The local part of an address keeps its first and last characters, the rest
// of it becomes "****"; local parts of one or two characters, and text
// without "@", stay as they are.
std::string encryptEMailAccount(const std::string& text);

// A phone number (alone or as the local part of an address) as encryptPhone,
// another address as encryptEMailAccount; anything else unchanged.
std::string encryptAccount(const std::string& text);

// The first n characters and "..." when the text is longer than n.
std::string substringByAddingEllipsisWithMaxLength(const std::string& text, size_t maxLength);

// The text followed by the link, cut to 140 characters when its weight
// (half a point per character below U+0100, one per other character, rounded
// up, plus 10 for an http(s) link or half the link's length otherwise)
// exceeds 140.
std::string shareToWeiboString(const std::string& text, const std::string& link);

// "@" present and the first one neither first nor last.
bool isValidEmailAddress(const std::string& text);
// Exactly eleven digits.
bool isValidPhoneNumber(const std::string& text);
// A mainland mobile number of the known carrier prefixes, or "+86" and one.
bool isComplexValidPhoneNumber(const std::string& text);
// True when the text contains the other text; false for an empty one.
bool isContainString(const std::string& text, const std::string& other);
// Every character printable ASCII from "!" to "~" (an empty text passes).
bool isValidKelPassword(const std::string& text);

// The JSON object the text holds; nil for "", malformed JSON, JSON nested
// deeper than kKVJSONMaxDepth and any other top-level value.
std::optional<nlohmann::json> json2Dic(const std::string& text);

// 1 + the number of line-break characters (CR LF counts two).
size_t numberOfLinesInString(const std::string& text);

// ------------------------------------------------------------------ dictionaries

// The dictionary as compact JSON text; nil for a value that is not an object.
std::optional<std::string> stringValue(const nlohmann::json& dictionary);

// ------------------------------------------------------------------ dates

// True when the date (seconds since 1970) falls on today's local date.
bool isToday(double date);

// The number of local midnights from the first date's day to the second's
// (negative when the second is earlier).
long NSDate_daysBetweenDate(double fromDate, double toDate);

// Guarded string calls: each forwards to the plain operation when its guard
// holds; otherwise it does nothing and answers a neutral result. Text indexes
// and ranges count UTF-16 code units.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "Foundation/NSString.h"
#include "Graphics/NSRange.h"
#include "QVFoundation/QVStringArgument.h"

// ------------------------------------------------------------------ NSString

// The UTF-16 unit at the index; 0 when index >= length.
char16_t qv_safe_characterAtIndex(const std::string& text, size_t index);
// Both refuse index == length (nil), unlike the plain calls.
std::optional<std::string> qv_safe_substringFromIndex(const std::string& text, size_t index);
std::optional<std::string> qv_safe_substringToIndex(const std::string& text, size_t index);
std::optional<std::string> qv_safe_substringWithRange(const std::string& text, NSRange range);
bool qv_safe_hasPrefix(const std::string& text, const QVStringArgument& prefix);
bool qv_safe_hasSuffix(const std::string& text, const QVStringArgument& suffix);
// {NSNotFound, 0} when absent; {0, 0} when refused.
NSRange qv_safe_rangeOfString(const std::string& text, const QVStringArgument& other);
// The text itself when refused.
std::string qv_safe_stringByAppendingString(const std::string& text, const QVStringArgument& other);

// ------------------------------------------------------------------ NSMutableString

void qv_safe_replaceCharactersInRange(std::string& text, NSRange range, const QVStringArgument& replacement);
void qv_safe_insertString(std::string& text, const QVStringArgument& inserted, size_t index);
// An empty range that fits is passed on (and changes nothing).
void qv_safe_deleteCharactersInRange(std::string& text, NSRange range);
void qv_safe_appendString(std::string& text, const QVStringArgument& appended);
void qv_safe_setString(std::string& text, const QVStringArgument& replacement);

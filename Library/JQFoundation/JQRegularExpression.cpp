/*
 * Wraps NSRegularExpression so that a null expression, from a pattern that does not compile,
 * counts as no match in both tests.
 */
#include "JQFoundation/JQRegularExpression.h"

#include <string_view>

#include "Foundation/NSRegularExpression.h"
#include "Foundation/NSString.h"

bool JQRegexMatchesWhole(const std::string& pattern, const std::string& text) {
    auto expression = NSRegularExpression::regularExpressionWithPattern(pattern);
    return expression && expression->kvMatchesWholeString(text);
}

bool JQRegexFind(const std::string& pattern, const std::string& text) {
    auto expression = NSRegularExpression::regularExpressionWithPattern(pattern);
    return expression && expression->rangeOfFirstMatchInString(text).location != NSNotFound;
}

std::string JQRegexEscapedPattern(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Each listed character gets a backslash, so "a.b" becomes "a\.b"; other bytes, including
        // those of multi-byte characters, pass through unchanged.
        if (std::string_view("\\^$.|?*+()[]{}/-#&~ ").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

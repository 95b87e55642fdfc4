// Regular expressions over UTF-8 text in one call, on the platform's
// NSRegularExpression (\d, \s and \w are Unicode-aware). Each call compiles
// its pattern: code that tries one pattern often keeps an
// NSRegularExpression instead.
#pragma once

#include <string>

// True when the pattern matches the whole text (a "SELF MATCHES" test). A
// pattern that does not compile matches nothing.
bool JQRegexMatchesWhole(const std::string& pattern, const std::string& text);

// True when the pattern matches somewhere in the text.
bool JQRegexFind(const std::string& pattern, const std::string& text);

// The pattern that matches the text literally (for building patterns from
// settings).
std::string JQRegexEscapedPattern(const std::string& text);

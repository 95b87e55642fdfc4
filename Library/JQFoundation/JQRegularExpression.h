// Regular expressions over UTF-8 text, through PCRE2 with Unicode
// properties on (\d, \s and \w are Unicode-aware, as the platform's are).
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

// Text placed in a script as a single-quoted string literal.
#pragma once

#include <string>

// Escapes backslash, single quote, line feed, carriage return, U+2028 and
// U+2029, so that the literal '<result>' evaluates to `text` unchanged.
std::string JQSingleQuotedScriptString(const std::string& text);

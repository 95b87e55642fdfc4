// Cutting member input to a length counted in UTF-16 code units (the
// platform's string length), only ever between two whole characters as a
// reader sees them: a character outside the Basic Multilingual Plane, an
// emoji sequence or a letter with its combining marks is kept whole or
// dropped whole, never split into an unreadable half.
#pragma once

#include <cstddef>
#include <string>

// The longest prefix of the text that is at most maxUnits UTF-16 units long
// and ends on a character boundary.
std::string QVTextCutToLength(const std::string& text, size_t maxUnits);

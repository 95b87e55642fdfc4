// Placeholders ("slugs") in path patterns: {name} or {name:pattern}. Brace
// pairs nest inside a placeholder and a backslash makes the next byte
// literal for the brace count. These are the pieces the path tree (LWR3.h)
// builds its edges and expressions from, exposed for the tools that inspect
// patterns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Byte scanners of simple placeholders.
inline constexpr uint8_t LWR3OpcodeNone = 0;
inline constexpr uint8_t LWR3OpcodeDigits = 1;         // ASCII digits
inline constexpr uint8_t LWR3OpcodeLettersDigits = 2;  // ASCII letters and digits
inline constexpr uint8_t LWR3OpcodeNoSlash = 3;        // any byte but "/"
inline constexpr uint8_t LWR3OpcodeNoDash = 4;         // any byte but "-"
inline constexpr uint8_t LWR3OpcodeLetters = 5;        // ASCII letters

// One placeholder found in a text.
struct LWR3Slug {
    const char* path = nullptr;  // the text searched
    size_t pathLength = 0;
    const char* begin = nullptr;    // first byte after "{"
    const char* end = nullptr;      // the closing "}"
    size_t length = 0;              // end - begin
    const char* pattern = nullptr;  // first byte after the first ":"; nullptr without one
    size_t patternLength = 0;
};

// Number of complete placeholders in the text, or -1 with an "Incomplete slug
// pattern. PATTERN ..." text when the braces do not balance.
int LWR3SlugCount(const char* text, size_t length, std::string* error);
// Finds the first complete placeholder at or after offset: 1 found (slug
// filled), 0 none, -1 unbalanced ("Incomplete slug pattern. PATH ...").
int LWR3SlugParse(LWR3Slug* slug, const char* text, size_t length, size_t offset, std::string* error);
// The scanner for a placeholder's pattern text, or LWR3OpcodeNone.
uint8_t LWR3PatternToOpcode(const char* pattern, size_t length);
// The expression of one edge: "^", the bytes before its first placeholder,
// the placeholder as a group, the bytes after it. Text without a placeholder
// comes back unchanged.
std::string LWR3SlugCompile(const char* pattern, size_t length);
// Appends text to an expression so that every byte stands for itself.
void LWR3AppendEscaped(std::string& out, const char* bytes, size_t length);

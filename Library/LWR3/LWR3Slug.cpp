/*
 * Finds brace placeholders in path patterns and turns them into what the path tree matches with.
 * Counting and parsing share one scan: a depth rises at "{", falls at "}", and a backslash hides
 * the next byte. The tree counts a whole path first, which proves its braces balance, then parses
 * single placeholders out of it to pick a scanner or build an expression. No state is kept between
 * calls.
 */
#include "LWR3/LWR3Slug.h"

#include <algorithm>
#include <cstring>

#include "Foundation/NSString.h"

namespace {
// The refusal of a text whose braces do not balance; `what` names the text,
// `at` is where the scan stopped.
void reportUnbalanced(std::string* error, const char* what, const char* text, size_t length, size_t at, int depth) {
    // The offset is clamped below because a backslash as the last byte carries the scan one past
    // the length.
    if (!error) return;
    *error = NSStringFormat("Incomplete slug pattern. %s (%d): '%.*s', OFFSET: %ld, STATE: %d", what,
                            static_cast<int>(length), static_cast<int>(length), text,
                            static_cast<long>(std::min(at, length)), depth);
}
}  // namespace

int LWR3SlugCount(const char* text, size_t length, std::string* error) {
    int depth = 0;
    int count = 0;
    size_t i = 0;
    for (; i < length; ++i) {
        const char c = text[i];
        if (c == '\\') {
            ++i;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            // Only the outermost "}" counts, so "{id:[a-z]{2}}" is one placeholder.
            if (depth == 1) ++count;
            if (--depth < 0) break;  // a "}" that closes nothing
        }
    }
    if (depth != 0) {
        reportUnbalanced(error, "PATTERN", text, length, i, depth);
        return -1;
    }
    return count;
}

// Stops at the first complete placeholder, so braces after it go unchecked. The slug points into
// text, which must outlive it.
int LWR3SlugParse(LWR3Slug* slug, const char* text, size_t length, size_t offset, std::string* error) {
    int depth = 0;
    const char* begin = nullptr;
    const char* pattern = nullptr;
    size_t i = offset;
    for (; i < length; ++i) {
        const char c = text[i];
        if (c == '\\') {
            ++i;
        } else if (c == '{') {
            if (depth++ == 0) begin = text + i + 1;
        } else if (c == ':' && depth == 1 && !pattern) {
            // Later colons belong to the pattern: "{id:a:b}" gives "a:b".
            pattern = text + i + 1;
        } else if (c == '}') {
            if (--depth < 0) break;
            if (depth == 0) {
                slug->path = text;
                slug->pathLength = length;
                slug->begin = begin;
                slug->end = text + i;
                slug->length = static_cast<size_t>(slug->end - begin);
                slug->pattern = pattern;
                // "{id:}" has a non-null pattern of length 0, so callers test the length.
                slug->patternLength = pattern ? static_cast<size_t>(slug->end - pattern) : 0;
                return 1;
            }
        }
    }
    if (depth != 0) {
        reportUnbalanced(error, "PATH", text, length, i, depth);
        return -1;
    }
    return 0;
}

// An empty pattern would match the first row; insertPath therefore asks only when there is pattern
// text.
uint8_t LWR3PatternToOpcode(const char* pattern, size_t length) {
    struct Row {
        const char* text;
        uint8_t opcode;
    };
    static constexpr Row rows[] = {
        {"\\w+", LWR3OpcodeLettersDigits},
        {"[0-9a-z]+", LWR3OpcodeLettersDigits},
        {"[a-z0-9]+", LWR3OpcodeLettersDigits},
        {"[a-z]+", LWR3OpcodeLetters},
        {"\\d+", LWR3OpcodeDigits},
        {"[0-9]+", LWR3OpcodeDigits},
        {"[^/]+", LWR3OpcodeNoSlash},
        {"[^-]+", LWR3OpcodeNoDash},
    };
    // A pattern equal to a listed text, or a leading part of it, takes its row.
    for (const Row& row : rows) {
        if (length <= std::strlen(row.text) && std::strncmp(row.text, pattern, length) == 0) return row.opcode;
    }
    return LWR3OpcodeNone;
}

std::string LWR3SlugCompile(const char* pattern, size_t length) {
    LWR3Slug slug;
    if (LWR3SlugParse(&slug, pattern, length, 0, nullptr) != 1) return std::string(pattern, length);
    // For "a/{id}/b", open is 2 and after is 6.
    const size_t open = static_cast<size_t>(slug.begin - pattern) - 1;
    const size_t after = static_cast<size_t>(slug.end - pattern) + 1;
    std::string out = "^";
    LWR3AppendEscaped(out, pattern, open);
    if (slug.patternLength) {
        out.push_back('(');
        // Copied unescaped, as it is already an expression. A capturing group inside it would
        // break compilePatterns' count of one group per edge.
        out.append(slug.pattern, slug.patternLength);
        out.push_back(')');
    } else {
        out += NSStringFormat("([^%c]+)", '/');
    }
    LWR3AppendEscaped(out, pattern + after, length - after);
    return out;
}

void LWR3AppendEscaped(std::string& out, const char* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        // strchr also finds the terminator, hence the NUL test.
        if (std::strchr("\\^$.|?*+()[]{}", bytes[i]) && bytes[i] != '\0') out.push_back('\\');
        out.push_back(bytes[i]);
    }
}

/*
 * Checks the JSON reader and its number conversions with tables of inputs. KVJSONParse reports
 * refused text as a discarded value, and a separate flag tells too much nesting from broken
 * syntax. Accepted text is compared with the library's own parse, and both the text and the byte
 * form of the call are covered. The last test feeds parsed values to KVJSONInteger and computed
 * doubles to KVWholeNumber, where numbers out of range are clamped and values that are no number
 * give nullopt.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "Foundation/KVJSONReading.h"

using nlohmann::json;

namespace {

// Reserves the full size first, as the tables ask for up to a hundred thousand repeats.
std::string repeat(const std::string& piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// `depth` arrays inside one another around a number.
std::string nestedArrays(size_t depth) { return repeat("[", depth) + "1" + repeat("]", depth); }
// `depth` objects inside one another, each holding the next under "a".
std::string nestedObjects(size_t depth) { return repeat(R"({"a":)", depth) + "1" + repeat("}", depth); }

// A closed container no longer counts towards the depth, and a bracket inside a string or key
// never does. The alternating row opens two containers per repeat, so 129 repeats make 258 levels;
// it would need more if the limit were raised to that.
TEST(JSONReading, NestingIsCountedAcrossArraysAndObjectsButNotInsideStrings) {
    constexpr size_t limit = kKVJSONMaxDepth;
    struct Case {
        const char* what;
        std::string text;
        // Number of containers that may enclose one another: "42" needs 0, "[]" already needs 1,
        // and "[[1],[2],{"a":3}]" needs 2.
        size_t maxDepth;
        bool accepted;
        // Kept apart from `accepted`, since both are false for text that is broken but not too
        // deep, such as "[1,".
        bool tooDeep;
    } cases[] = {
        {"arrays at the limit", nestedArrays(limit), limit, true, false},
        {"arrays one past the limit", nestedArrays(limit + 1), limit, false, true},
        {"objects at the limit", nestedObjects(limit), limit, true, false},
        {"objects one past the limit", nestedObjects(limit + 1), limit, false, true},
        {"arrays and objects alternating past the limit", repeat(R"([{"a":)", 129) + "1" + repeat("}]", 129), limit,
         false, true},
        {"a hundred thousand levels", nestedArrays(100000), limit, false, true},
        {"brackets inside a string", "\"" + repeat("[{", 100000) + "\"", limit, true, false},
        {"brackets inside a key", "{\"" + repeat("[", 1000) + "\":[1]}", 2, true, false},
        {"escaped quote keeps the string open", R"(["\"[[[["])", 1, true, false},
        // Siblings do not add up: only enclosing containers count.
        {"wide but shallow", "[[1],[2],{\"a\":3}]", 2, true, false},
        {"one level too deep for a small limit", "[[[1]]]", 2, false, true},
        {"scalars need no depth", "42", 0, true, false},
        {"an empty array with no depth allowed", "[]", 0, false, true},
        {"not JSON", "[1,", limit, false, false},
        {"trailing text", "{} x", limit, false, false},
        {"nothing", "", limit, false, false},
        // Past the limit and broken: refused at the first container too deep.
        {"too deep and never closed", repeat("[", limit + 1), limit, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as the opposite of the expected value, so the parser has to write the flag on
        // success as well as on refusal.
        bool tooDeep = !c.tooDeep;
        json value = KVJSONParse(c.text, c.maxDepth, &tooDeep);
        EXPECT_EQ(!value.is_discarded(), c.accepted);
        EXPECT_EQ(tooDeep, c.tooDeep);
    }
}

TEST(JSONReading, AcceptedTextGivesTheSameValueAsTheLibrarysParse) {
    const std::string texts[] = {
        R"({"code":2000,"message":"成功","data":{"list":[1,-2,3.5,1e3,18446744073709551615,true,false,null],"empty":{},"none":[]}})",
        R"({"a":1,"a":2,"b":{"a":[{"x":"\u00e9\ud83d\ude00"}]}})",  // a repeated key keeps the last value
        R"([[[]],[{}],"",0])",
        R"(  "text"  )",
        "-0",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // The library's result is the reference, so the rows state no expected values. This covers
        // repeated keys, surrogate pairs, empty containers and the largest unsigned 64-bit number.
        const json expected = json::parse(text);
        EXPECT_EQ(KVJSONParse(text), expected);
        EXPECT_EQ(KVJSONParse(NSData(text.begin(), text.end())), expected);
    }
}

// Only white space may follow the value. The NUL rows matter most: the
// library's lexer reads a NUL byte as the end of the input.
TEST(JSONReading, AnythingButWhiteSpaceAfterTheValueIsRefused) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        // The `s` suffix keeps the literal's full length, so "123\0"s holds four characters; a
        // plain literal would end at the NUL. One row is split into "\0" "1"s because "\01" would
        // be read as a single octal escape.
        std::string text;
        bool accepted;
    } cases[] = {
        {"a number and a NUL", "123\0"s, false},
        {"a number, a NUL and more", "123\0{\"code\":2000}"s, false},
        {"an object and a NUL", "{\"code\":4011}\0"s, false},
        {"white space then a NUL", "[1] \n\0"s, false},
        {"only a NUL", "\0"s, false},
        {"a NUL before the value", "\0" "1"s, false},
        {"a NUL inside a string", "\"a\0b\""s, false},
        {"a second value", "1 2", false},
        {"a second object", "{}{}", false},
        {"a closing bracket too many", "[1]]", false},
        {"a comma after the value", "{\"a\":1},", false},
        {"a letter glued to a number", "123abc", false},
        {"a byte sequence that is no UTF-8", "1\xff", false},
        {"trailing white space of every kind", "{\"a\":1} \t\r\n", true},
        {"an escaped NUL inside a string", R"("a\u0000b")", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(!KVJSONParse(c.text).is_discarded(), c.accepted);
        // The byte form must reach the same verdict, so the NUL and UTF-8 rules hold for both.
        EXPECT_EQ(!KVJSONParse(NSData(c.text.begin(), c.text.end())).is_discarded(), c.accepted);
    }
}

TEST(JSONReading, BytesAreReadLikeText) {
    // One level past the limit, to show that the byte form passes on the depth argument and the
    // flag.
    const std::string deep = nestedObjects(kKVJSONMaxDepth + 1);
    bool tooDeep = false;
    EXPECT_TRUE(KVJSONParse(NSData(deep.begin(), deep.end()), kKVJSONMaxDepth, &tooDeep).is_discarded());
    EXPECT_TRUE(tooDeep);
    // Invalid UTF-8 is no JSON text.
    const NSData broken = {'"', 0xC3, 0x28, '"'};
    // 0xC3 opens a two-byte sequence, but 0x28 cannot continue it. `tooDeep` is still true from
    // the call above, so the check after this one also shows that the parser clears it.
    EXPECT_TRUE(KVJSONParse(broken, kKVJSONMaxDepth, &tooDeep).is_discarded());
    EXPECT_FALSE(tooDeep);
}

TEST(JSONReading, NumbersFromOutsideBecomeWholeNumbersWithoutOverflow) {
    using L64 = std::numeric_limits<int64_t>;
    using L32 = std::numeric_limits<int32_t>;
    // One text with its result in three target types. Fractions are cut towards zero, so "-1.5"
    // gives -1. Values out of range take the nearest end, so "4294967296" becomes the largest
    // int32_t and "-7" becomes 0 as unsigned. nullopt stands for a value that is no number,
    // including digits in quotes and booleans.
    struct Case {
        const char* text;
        std::optional<int64_t> asInt64;
        std::optional<int32_t> asInt32;
        std::optional<uint64_t> asUInt64;
    };
    const Case cases[] = {
        {"7", 7, 7, 7u},
        {"-7", -7, -7, 0u},
        {"1.5", 1, 1, 1u},
        {"-1.5", -1, -1, 0u},
        {"1e300", L64::max(), L32::max(), UINT64_MAX},
        {"-1e300", L64::min(), L32::min(), 0u},
        {"18446744073709551616", L64::max(), L32::max(), UINT64_MAX},  // 2^64, read as a double
        {"18446744073709551615", L64::max(), L32::max(), UINT64_MAX},  // 2^64 - 1, read as unsigned
        {"9223372036854775807", L64::max(), L32::max(), 9223372036854775807u},
        {"-9223372036854775808", L64::min(), L32::min(), 0u},
        {"9223372036854775808.0", L64::max(), L32::max(), 9223372036854775808u},
        {"4294967296", 4294967296, L32::max(), 4294967296u},
        {"2147483647.9", 2147483647, L32::max(), 2147483647u},
        {"-2147483649", -2147483649, L32::min(), 0u},
        {"\"12\"", std::nullopt, std::nullopt, std::nullopt},
        {"\"1e300\"", std::nullopt, std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt, std::nullopt},
        {"[1]", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const json value = KVJSONParse(c.text);
        // Every text here is valid JSON, so a nullopt below comes from the conversion and not from
        // a failed parse.
        ASSERT_FALSE(value.is_discarded());
        EXPECT_EQ(KVJSONInteger<int64_t>(value), c.asInt64);
        EXPECT_EQ(KVJSONInteger<int32_t>(value), c.asInt32);
        EXPECT_EQ(KVJSONInteger<uint64_t>(value), c.asUInt64);
    }
    // NaN and infinities do not come from JSON text, but a value built in
    // code can hold them.
    EXPECT_EQ(KVJSONInteger<long long>(json(std::nan(""))), std::nullopt);
    // An infinity has a side and goes to that end of the range; NaN has none and gives nullopt.
    EXPECT_EQ(KVJSONInteger<long long>(json(HUGE_VAL)), L64::max());
    EXPECT_EQ(KVJSONInteger<long long>(json(-HUGE_VAL)), L64::min());
    // Computed doubles go the same way.
    EXPECT_EQ(KVWholeNumber<long long>(static_cast<double>(L64::max()) - 0.25), L64::max());
    // Near 2^63 doubles lie far more than 0.25 apart, so the call above really passes 2^63, one
    // more than the maximum. The minimum, -2^63, is exact as a double and must come through
    // unchanged.
    EXPECT_EQ(KVWholeNumber<long long>(static_cast<double>(L64::min())), L64::min());
    // Cut towards zero, not rounded down to -1.
    EXPECT_EQ(KVWholeNumber<int>(-0.9), 0);
    EXPECT_EQ(KVWholeNumber<unsigned>(-5.0), 0u);
}

}  // namespace

// The tolerant field reader every model shares: what each kind of server
// value reads as, and that nothing wraps, raises or reads past the object.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "JQFoundation/JQJSONField.h"

using nlohmann::json;

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

}  // namespace

// Puts one value at a time under the key "k" and reads it with the different readers, so a row
// shows side by side where they disagree about the same value.
TEST(JSONFieldTest, EachKindOfValueReadsAsTheMapperWould) {
    struct Row {
        json value;
        // Only a JSON string gives text; 42 and true read as empty here.
        std::string text;
        // Numbers are spelled as JSON prints them, so 0.0 gives "0.0". Booleans, containers and
        // null give nothing.
        std::optional<std::string> textOrNumber;
        // A text counts up to the first character that cannot belong to an integer, so "1e3" gives
        // 1 and "12.7" gives 12. Numbers drop their fraction towards zero, and values out of range
        // stop at kMax or kMin.
        std::optional<int64_t> integer;
        // Here the exponent counts: "1e3" is 1000. The boolean true gives 0, although its integer
        // is 1.
        double real;
        // Texts can be true without being numbers, as "YES" is, while "inf" and "abc" are false.
        bool boolean;
    };
    const std::vector<Row> rows = {
        {"abc", "abc", "abc", std::nullopt, 0, false},
        {"", "", "", std::nullopt, 0, false},
        {"12", "12", "12", 12, 12, true},
        {" -3", " -3", " -3", -3, -3, true},
        {"+7", "+7", "+7", 7, 7, true},
        // The platform reads a text as true past blanks, one sign and zeros.
        {" 1", " 1", " 1", 1, 1, true},
        {"01", "01", "01", 1, 1, true},
        {"-00", "-00", "-00", 0, 0, false},
        {" yes", " yes", " yes", std::nullopt, 0, true},
        {"12.7", "12.7", "12.7", 12, 12.7, true},
        {"1e3", "1e3", "1e3", 1, 1000, true},
        {"99999999999999999999", "99999999999999999999", "99999999999999999999", kMax, 1e20, true},
        {"-99999999999999999999", "-99999999999999999999", "-99999999999999999999", kMin, -1e20, true},
        {"inf", "inf", "inf", std::nullopt, 0, false},
        {"YES", "YES", "YES", std::nullopt, 0, true},
        {"true", "true", "true", std::nullopt, 0, true},
        {"false", "false", "false", std::nullopt, 0, false},
        {"0", "0", "0", 0, 0, false},
        {42, "", "42", 42, 42, true},
        {-2.9, "", "-2.9", -2, -2.9, true},
        {0.0, "", "0.0", 0, 0, false},
        {1e300, "", "1e+300", kMax, 1e300, true},
        {-1e300, "", "-1e+300", kMin, -1e300, true},
        {18446744073709551615ULL, "", "18446744073709551615", kMax, 18446744073709551615.0, true},
        {true, "", std::nullopt, 1, 0, true},
        {false, "", std::nullopt, 0, 0, false},
        {json::array({1}), "", std::nullopt, std::nullopt, 0, false},
        {json::object({{"a", 1}}), "", std::nullopt, std::nullopt, 0, false},
        {nullptr, "", std::nullopt, std::nullopt, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value.dump());
        // The inner braces hold a pair that starts with a string, so nlohmann builds an object and
        // not an array.
        const json object = {{"k", row.value}};
        EXPECT_EQ(jqfield::text(object, "k"), row.text);
        EXPECT_EQ(jqfield::optTextOrNumber(object, "k"), row.textOrNumber);
        EXPECT_EQ(jqfield::textOrNumber(object, "k"), row.textOrNumber.value_or(""));
        EXPECT_EQ(jqfield::integerIfAny(object, "k"), row.integer);
        EXPECT_EQ(jqfield::integer(object, "k"), row.integer.value_or(0));
        EXPECT_DOUBLE_EQ(jqfield::real(object, "k"), row.real);
        EXPECT_EQ(jqfield::boolean(object, "k"), row.boolean);
        // The reader answers a pointer into the object, so addresses are compared. The object is
        // const, so operator[] cannot insert a key, and "k" is present in each row.
        EXPECT_EQ(jqfield::array(object, "k"), row.value.is_array() ? &object["k"] : nullptr);
        // A null value counts as absent, even though its key exists.
        EXPECT_EQ(jqfield::member(object, "k"), row.value.is_null() ? nullptr : &object["k"]);
    }
}

TEST(JSONFieldTest, AbsentFieldsAndReceiversThatAreNoObjectReadAsUnset) {
    // The receivers are an object without the key, an array whose element has it, a text equal to
    // the key, and null. None may match: the lookup must not search inside an array.
    for (const json& receiver : {json::object({{"other", 1}}), json::array({json::object({{"k", 1}})}), json("k"), json()}) {
        SCOPED_TRACE(receiver.dump());
        EXPECT_EQ(jqfield::member(receiver, "k"), nullptr);
        EXPECT_EQ(jqfield::text(receiver, "k"), "");
        EXPECT_EQ(jqfield::optTextOrNumber(receiver, "k"), std::nullopt);
        EXPECT_EQ(jqfield::integerIfAny(receiver, "k"), std::nullopt);
        EXPECT_EQ(jqfield::real(receiver, "k"), 0);
        EXPECT_FALSE(jqfield::boolean(receiver, "k"));
        EXPECT_EQ(jqfield::array(receiver, "k"), nullptr);
    }
}

TEST(JSONFieldTest, DoublesAndTextsSaturateAtThe64BitRange) {
    // 2^63 is about 9.22e18, so 9.3e18 lies just outside the range. Casting such a double directly
    // is undefined in C++, hence the clamp.
    EXPECT_EQ(jqfield::clampToInt64(9.3e18), kMax);
    EXPECT_EQ(jqfield::clampToInt64(-9.3e18), kMin);
    // NaN compares false with both limits, so clamping by comparison alone would not catch it.
    EXPECT_EQ(jqfield::clampToInt64(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(jqfield::clampToInt64(-7.9), -7);
    EXPECT_EQ(jqfield::integerOfText("9223372036854775807"), kMax);
    // One more than the largest value gives the same answer as the largest value itself; the
    // negative pair below does the same at the other end.
    EXPECT_EQ(jqfield::integerOfText("9223372036854775808"), kMax);
    EXPECT_EQ(jqfield::integerOfText("-9223372036854775808"), kMin);
    EXPECT_EQ(jqfield::integerOfText("-9223372036854775809"), kMin);
    EXPECT_EQ(jqfield::integerOfText("12abc"), 12);
    // A lone sign or a leading letter leaves no digits, which is told apart from a real 0 only by
    // this variant.
    EXPECT_EQ(jqfield::integerOfTextIfAny("-"), std::nullopt);
    EXPECT_EQ(jqfield::integerOfTextIfAny("x1"), std::nullopt);
}

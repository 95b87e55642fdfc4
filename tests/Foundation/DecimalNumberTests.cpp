// Decimal numbers: what text they take, how they write themselves, and how
// they compare.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Foundation/NSDecimalNumber.h"

namespace {

// Text whose value cannot be kept exactly is refused, not rounded: 38 digits pass and 39 do not,
// and 1e128 and 1e-129 are out of range. Exponents only move the point, so 25E-4 is 0.0025, and
// the written form never has one.
TEST(NSDecimalNumberTest, ReadsPlainDecimalsAndWritesThemWithoutExponent) {
    struct Case {
        const char* record;
        const char* text;
        const char* written;  // nullptr: refused
    } cases[] = {
        {"integer", "12", "12"},
        {"fraction kept exactly", "0.1", "0.1"},
        {"trailing zeros dropped", "12.50", "12.5"},
        {"leading zeros dropped", "007.0300", "7.03"},
        {"small fraction", "-0.0045", "-0.0045"},
        {"exponent up", "1.5e3", "1500"},
        {"exponent down", "25E-4", "0.0025"},
        {"signed exponent", "+3e+2", "300"},
        {"negative zero is zero", "-0.000", "0"},
        {"point without integer part", ".5", "0.5"},
        {"point without fraction", "5.", "5"},
        {"38 digits", "12345678901234567890123456789012345678", "12345678901234567890123456789012345678"},
        {"39 digits would be rounded", "123456789012345678901234567890123456789", nullptr},
        {"power too large", "1e128", nullptr},
        {"power too small", "1e-129", nullptr},
        {"empty", "", nullptr},
        {"sign alone", "-", nullptr},
        {"point alone", ".", nullptr},
        {"two points", "1.2.3", nullptr},
        {"exponent without digits", "1e", nullptr},
        {"blank around", " 1", nullptr},
        {"letters", "12abc", nullptr},
        {"not a number", "NaN", nullptr},
    };
    for (const Case& c : cases) {
        auto number = NSDecimalNumber::decimalNumberWithString(c.text);
        if (!c.written) {
            EXPECT_FALSE(number) << c.record << ": " << c.text;
            // A refused text has no number to look at, so the checks below must be skipped.
            continue;
        }
        ASSERT_TRUE(number) << c.record << ": " << c.text;
        EXPECT_EQ(number->stringValue(), c.written) << c.record;
        // For 1.5e3 this parses 1500 and compares it with the first number, so equality must not
        // depend on how the value was spelled.
        EXPECT_EQ(NSDecimalNumber::decimalNumberWithString(number->stringValue()), number)
            << c.record << ": the written form reads back as the same value";
    }
    // -2.25 has an exact binary form, so the conversion to double loses nothing.
    EXPECT_DOUBLE_EQ(NSDecimalNumber::decimalNumberWithString("-2.25")->doubleValue(), -2.25);
    EXPECT_EQ(NSDecimalNumber().stringValue(), "0");
}

TEST(NSDecimalNumberTest, ComparesByValue) {
    // Dereferences without a check, so pass only text that is accepted.
    auto d = [](const char* text) { return *NSDecimalNumber::decimalNumberWithString(text); };
    EXPECT_EQ(d("1.50"), d("1.5"));
    EXPECT_EQ(d("15e-1"), d("1.5"));
    EXPECT_NE(d("1.5"), d("-1.5"));
    // Comparing digits without their scale would get several pairs wrong: 0.123e1 is 1.23 and so
    // above 0.13, and 1e2 has fewer digits than 99. Among negatives the larger magnitude comes
    // first.
    const std::pair<const char*, const char*> ascending[] = {
        {"-10", "-9.99"},    {"-0.5", "0"},  {"0", "0.001"}, {"0.12", "0.123"},
        {"0.13", "0.123e1"}, {"9.99", "10"}, {"99", "1e2"},
    };
    for (const auto& [lower, higher] : ascending) {
        EXPECT_LT(d(lower), d(higher)) << lower << " < " << higher;
        EXPECT_GT(d(higher), d(lower)) << higher << " > " << lower;
    }
    // The set relies on the ordering alone: 2 and 2.0 are equivalent and take one place, which
    // leaves three elements with the lowest, -1, in front.
    const std::set<NSDecimalNumber> amounts = {d("2"), d("2.0"), d("-1"), d("0.5")};
    EXPECT_EQ(amounts.size(), 3u);
    EXPECT_EQ(amounts.begin()->stringValue(), "-1");
}

}  // namespace

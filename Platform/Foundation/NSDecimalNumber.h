// A base-10 number as the platform keeps amounts of money: up to 38
// significant digits and a power of ten from -128 to 127, so "0.1" is
// exactly one tenth. Values compare by what they are worth ("1.50" equals
// "1.5"); the text form has no exponent and no trailing zeros after the
// point, as the platform writes it.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

class NSDecimalNumber {
public:
    static constexpr size_t kMaxDigits = 38;

    NSDecimalNumber() = default;  // zero
    // nullopt for text that is not a plain decimal (an optional sign, digits
    // with at most one ".", an optional exponent such as "e-3" or "E+2") or
    // that needs more digits or a larger power of ten than the type holds.
    static std::optional<NSDecimalNumber> decimalNumberWithString(std::string_view text);

    std::string stringValue() const;
    double doubleValue() const;
    bool isZero() const { return digits_.empty(); }

    bool operator==(const NSDecimalNumber& other) const = default;
    std::strong_ordering operator<=>(const NSDecimalNumber& other) const;

private:
    bool negative_ = false;
    std::string digits_;  // significant digits, no leading or trailing zeros; empty for zero
    int exponent_ = 0;    // the value is digits_ times ten to this power
};

/*
 * Parses decimal text into a sign, a string of significant digits and a power of ten, and prints,
 * converts and compares that form. Parsing does all the normalising: it strips zeros at both ends
 * and gives zero a single form. The other methods rely on this, as does the defaulted equality,
 * which compares the members as they stand. Conversion to double goes through the printed text.
 */
#include "Foundation/NSDecimalNumber.h"

#include <cstdlib>

namespace {

constexpr int kMinExponent = -128;
constexpr int kMaxExponent = 127;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<NSDecimalNumber> NSDecimalNumber::decimalNumberWithString(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // May grow to twice kMaxDigits during parsing, because trailing zeros still count here and are
    // stripped only at the end.
    std::string digits;
    long exponent = 0;
    bool sawDigit = false, sawPoint = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (isDigit(c)) {
            sawDigit = true;
            if (digits.empty() && c == '0') {  // a leading zero
                // Zeros after the point shift the value even though they are not stored: "0.05"
                // ends as digits "5" with exponent -2.
                if (sawPoint) --exponent;
                continue;
            }
            // Digits past the type's precision would be dropped silently: refuse.
            if (digits.size() == kMaxDigits * 2) return std::nullopt;
            digits += c;
            if (sawPoint) --exponent;
        } else if (c == '.' && !sawPoint) {
            sawPoint = true;
        } else {
            break;
        }
    }
    if (!sawDigit) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativePower = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativePower = text[i++] == '-';
        long power = 0;
        size_t powerDigits = 0;
        for (; i < text.size() && isDigit(text[i]); ++i, ++powerDigits) {
            // Testing before the multiplication keeps power at 1000009 or less, so it cannot
            // overflow.
            if (power > 100000) return std::nullopt;
            power = power * 10 + (text[i] - '0');
        }
        if (powerDigits == 0) return std::nullopt;
        exponent += negativePower ? -power : power;
    }
    if (i != text.size()) return std::nullopt;

    NSDecimalNumber number;
    // "1.50" arrives here as "150" and -2 and leaves as "15" and -1, the same members that "1.5"
    // gives.
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    if (digits.empty()) return number;  // zero, whatever its sign or power
    // The limits apply to the stripped form, so a 1 followed by 50 zeros fits as "1" with exponent
    // 50.
    if (digits.size() > kMaxDigits || exponent < kMinExponent || exponent > kMaxExponent) return std::nullopt;
    number.negative_ = negative;
    number.digits_ = std::move(digits);
    number.exponent_ = static_cast<int>(exponent);
    return number;
}

std::string NSDecimalNumber::stringValue() const {
    if (digits_.empty()) return "0";
    std::string out = negative_ ? "-" : "";
    if (exponent_ >= 0) {
        out += digits_;
        out.append(static_cast<size_t>(exponent_), '0');
        return out;
    }
    // "15" with exponent -1 gives 1 and prints 1.5; "5" with exponent -2 gives -1, so one zero
    // goes between "0." and the digit.
    const long point = static_cast<long>(digits_.size()) + exponent_;  // digits before the point
    if (point > 0) {
        out += digits_.substr(0, static_cast<size_t>(point));
        out += '.';
        out += digits_.substr(static_cast<size_t>(point));
    } else {
        out += "0.";
        out.append(static_cast<size_t>(-point), '0');
        out += digits_;
    }
    return out;
}

double NSDecimalNumber::doubleValue() const {
    return std::strtod(stringValue().c_str(), nullptr);
}

std::strong_ordering NSDecimalNumber::operator<=>(const NSDecimalNumber& other) const {
    auto sign = [](const NSDecimalNumber& n) { return n.digits_.empty() ? 0 : n.negative_ ? -1 : 1; };
    if (auto bySign = sign(*this) <=> sign(other); bySign != 0 || sign(*this) == 0) return bySign;
    // Same sign: compare magnitudes by the place of the first digit, then digit by digit.
    const long place = static_cast<long>(digits_.size()) + exponent_;
    const long otherPlace = static_cast<long>(other.digits_.size()) + other.exponent_;
    std::strong_ordering magnitude = place <=> otherPlace;
    // With equal places, text order is numeric order: 1.5 against 2 compares "15" with "2", and a
    // prefix such as "15" sorts before "152".
    if (magnitude == 0) magnitude = digits_.compare(other.digits_) <=> 0;
    if (!negative_) return magnitude;
    return 0 <=> magnitude;
}

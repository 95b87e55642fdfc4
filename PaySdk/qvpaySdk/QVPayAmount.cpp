/*
 * Formats an amount with two decimals by working on its digit characters, so long numbers neither
 * overflow nor lose precision.
 */
#include "qvpaySdk/QVPayAmount.h"

std::string QVPayFormatAmount(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::string whole;
    std::string fraction;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) whole += text[i];
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) fraction += text[i];
    }
    // Reading stops at the first unexpected character: "12abc" gives "12.00", while "abc" and "."
    // end here.
    if (whole.empty() && fraction.empty()) return "0.00";
    if (whole.empty()) whole = "0";
    const bool roundUp = fraction.size() > 2 && fraction[2] >= '5';
    // This pads or cuts to two digits, so the third one has to be read before it.
    fraction.resize(2, '0');
    // Cents as digits, then carry the rounding through them.
    std::string digits = whole + fraction;
    // For "9.995" the digits are 999: each 9 becomes 0, a 1 goes in front, and 1000 reads as
    // "10.00".
    if (roundUp) {
        size_t at = digits.size();
        while (at > 0) {
            --at;
            if (digits[at] == '9') {
                digits[at] = '0';
                if (at == 0) digits.insert(digits.begin(), '1');
            } else {
                ++digits[at];
                break;
            }
        }
    }
    std::string integer = digits.substr(0, digits.size() - 2);
    const size_t firstNonZero = integer.find_first_not_of('0');
    integer = firstNonZero == std::string::npos ? "0" : integer.substr(firstNonZero);
    const std::string result = integer + "." + digits.substr(digits.size() - 2);
    // "-0.001" rounds to "0.00" and drops its sign.
    return negative && result != "0.00" ? "-" + result : result;
}

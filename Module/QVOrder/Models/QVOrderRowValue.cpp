/*
 * Turns raw order values into what the rows show: a countdown text, a font size fitted to the
 * screen and a masked identity number.
 */
#include "QVOrder/Models/QVOrderRowValue.h"

#include <algorithm>
#include <cstdio>

#include "Foundation/NSString.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVOrderRowDictionary);
OBJC_REGISTER(QVOrderRowText);

std::string QVOrderRemainTimeText(int64_t seconds) {
    // A negative time shows as 00:00:00; 3725 seconds are 62 minutes and 5 seconds, shown as
    // 01:02:05.
    if (seconds < 0) seconds = 0;
    const int64_t minutes = seconds / 60;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", static_cast<long long>(minutes / 60),
                  static_cast<long long>(minutes % 60), static_cast<long long>(seconds % 60));
    return buffer;
}

double QVOrderScaledFontSize(double size) {
    const double width = UIScreen::mainScreen()->bounds().size.width;
    return size * std::min(width, 375.0) / 375.0;
}

std::string QVOrderMaskedIdNumber(const std::string& idNumber) {
    if (idNumber.empty() || idNumber.find('*') != std::string::npos) return idNumber;
    std::u16string units = NSStringToUTF16(idNumber);
    const size_t n = units.size();
    // 18 units keep 3 and 4 and lose 11 to '*'; 8 units keep only the last.
    const size_t keepFront = n > 8 ? 3 : 0;
    const size_t keepBack = n > 8 ? 4 : 1;
    for (size_t i = keepFront; i + keepBack < n; ++i) units[i] = u'*';
    return NSStringFromUTF16(units);
}

/*
 * Computes the variable parts of request paths: times cut down to a day or minute, so that calls
 * within one period give equal values, and text encoded byte by byte.
 */
#include "QVShop/QVShopRequestUtil.h"

#include <cmath>
#include <ctime>

#include "Dispatch/KVClock.h"

double QVShopRequestUtil::getTimeInterval() {
    const std::time_t now = static_cast<std::time_t>(std::floor(KVClock::wallNow()));
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    // Lets mktime work out whether daylight saving applies at midnight; the flag for the current
    // time would be wrong on a changeover day.
    local.tm_isdst = -1;
    return static_cast<double>(std::mktime(&local)) * 1000.0;
}

double QVShopRequestUtil::currentMinuteInterval() {
    const double seconds = std::floor(KVClock::wallNow());
    // 125.7 seconds is floored to 125, loses its remainder of 5 and returns 120000.
    return (seconds - std::fmod(seconds, 60.0)) * 1000.0;
}

std::string QVShopRequestUtil::pathSegment(const std::string& value) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size() * 3);
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

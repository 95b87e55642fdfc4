// Time buckets and path segments of the shop list paths.
#pragma once

#include <string>

class QVShopRequestUtil {
public:
    // The start of the current local day, in milliseconds since 1970.
    static double getTimeInterval();
    // The current time cut to its whole minute, in milliseconds since 1970.
    static double currentMinuteInterval();
    // One path segment: every byte but letters, digits, "-", "_" and "~"
    // percent-encoded (also "/", "." and "%"), so a value can neither leave
    // its segment nor be read as "." or "..".
    static std::string pathSegment(const std::string& value);
};

// Internal to Foundation: calendar arithmetic (proleptic Gregorian, days
// since 1970-01-01) for the date formatter and the time zones.
#pragma once

#include <cstdint>

namespace kv::civil {

// Whole seconds of a date, kept to about +-300,000 years so that the
// arithmetic below cannot overflow; NaN reads as 1970.
inline int64_t clampedSeconds(double date) {
    constexpr double kLimit = 1e13;
    if (!(date == date)) return 0;
    if (date > kLimit) date = kLimit;
    if (date < -kLimit) date = -kLimit;
    return static_cast<int64_t>(__builtin_floor(date));
}

inline int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

inline bool isLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

inline int daysInMonth(int64_t y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

inline int64_t daysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    const int64_t era = floorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Date {
    int64_t year;
    int month, day;
};

inline Date civilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2), m, d};
}

// 0 = Sunday.
inline int weekday(int64_t days) { return static_cast<int>(((days % 7) + 11) % 7); }

}  // namespace kv::civil

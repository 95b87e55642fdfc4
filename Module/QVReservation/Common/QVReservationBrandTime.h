// Calendar arithmetic in the brand's time zone. A reservation day and its
// 09:00 opening are the brand's, wherever the device is and whatever its
// clock says: callers pass the corrected server time.
#pragma once

#include <string>

// The brand's zone (tz database name).
inline const std::string kQVBrandTimeZoneName = "Asia/Shanghai";

// Seconds since 1970 of midnight starting the brand's day that holds `now`.
double QVBrandStartOfDay(double now);
// Seconds since 1970 of hour:minute:second on the brand's day that holds `now`.
double QVBrandTimeOfDay(double now, int hour, int minute = 0, int second = 0);
// The corrected server time (seconds since 1970).
double QVReservationNow();

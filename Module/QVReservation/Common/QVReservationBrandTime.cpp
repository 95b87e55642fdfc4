/*
 * Shifts an instant onto the brand's local wall clock, cuts it to whole days, adds the wanted time
 * and shifts the result back.
 */
#include "QVReservation/Common/QVReservationBrandTime.h"

#include <cmath>

#include "Foundation/NSTimeZone.h"
#include "QVNetworking/QVNetTimeManager.h"

namespace {

const NSTimeZone& brandZone() {
    static const NSTimeZone zone =
        NSTimeZone::timeZoneWithName(kQVBrandTimeZoneName).value_or(NSTimeZone::timeZoneForSecondsFromGMT(8 * 3600));
    return zone;
}

}  // namespace

double QVBrandTimeOfDay(double now, int hour, int minute, int second) {
    const NSTimeZone& zone = brandZone();
    const double local = now + zone.secondsFromGMTForDate(now);
    const double localWall = std::floor(local / 86400.0) * 86400.0 + hour * 3600.0 + minute * 60.0 + second;
    // Looked up anew because the target may lie across an offset change from now. At UTC+8 and
    // hour 9, now = 100000 gives 86400 + 32400 - 28800 = 90000.
    return localWall - zone.secondsFromGMTForLocalTime(localWall);
}

double QVBrandStartOfDay(double now) { return QVBrandTimeOfDay(now, 0); }

double QVReservationNow() { return QVNetTimeManager::shareManager()->currentTimeInterVal(); }

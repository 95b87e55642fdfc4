/*
 * Builds a CDN request whose path ends in the start of the current local day, so the path stays
 * the same all day and changes at local midnight.
 */
#include "QVTabBar/QVSpecialSessionTimeCDNRequest.h"

#include <cmath>
#include <cstdio>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSDateFormatter.h"
#include "QVNetworking/QVNetConfig.h"

OBJC_REGISTER(QVSpecialSessionTimeCDNRequest);

double QVSpecialSessionTimeCDNRequest::getTimeInterval() {
    const double now = KVClock::wallNow();
    const auto zone = NSTimeZone::localTimeZone();
    const double local = now + zone.secondsFromGMTForDate(now);
    const double localMidnight = std::floor(local / 86400) * 86400;
    // The offset is looked up again for midnight, as it may differ from the present one on a day
    // the clocks change. Example at UTC+8: now 100000 gives local 128800, midnight 86400, less
    // 28800 is 57600, returned as 57600000.
    return (localMidnight - zone.secondsFromGMTForLocalTime(localMidnight)) * 1000;
}

std::string QVSpecialSessionTimeCDNRequest::baseURLString() const { return QVNetConfig::sharedInstance()->getCDNHost(); }

std::optional<std::string> QVSpecialSessionTimeCDNRequest::classRequestPath() const {
    char path[128];
    std::snprintf(path, sizeof path, "xhr/front/mall/index/special/session/time/get/%0.f", getTimeInterval());
    return std::string(path);
}

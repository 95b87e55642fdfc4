/*
 * Supplies what the home requests leave out of their headers: the model type each answer is mapped
 * to, and the host and path of the CDN request. That path ends in the local day's midnight in
 * milliseconds, so it stays the same all day and changes with the next local day.
 */
#include <cmath>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSString.h"
#include "QVHome/Data/QVHomeMessageRequest.h"
#include "QVHome/Data/QVHomePageCDNRequest.h"
#include "QVHome/Data/QVHomePageRequest.h"
#include "QVHome/Data/QVHomePageResourceModel.h"
#include "QVHome/Data/QVHomePopModel.h"
#include "QVHome/Data/QVHomePopRequest.h"
#include "QVNetworking/QVNetConfig.h"

OBJC_REGISTER(QVHomePageCDNRequest);
OBJC_REGISTER(QVHomePageRequest);
OBJC_REGISTER(QVHomePopRequest);
OBJC_REGISTER(QVHomeMessageRequest);

std::string QVHomePageCDNRequest::baseURLString() const { return QVNetConfig::sharedInstance()->getCDNHost(); }

// The format prints the stamp as a whole number, without a decimal point.
std::optional<std::string> QVHomePageCDNRequest::classRequestPath() const {
    return NSStringFormat("xhr/front/mall/index/get/%0.f", getTimeInterval());
}

QVDataClass QVHomePageCDNRequest::responseDataMapping() const { return QVDataClass::of<QVHomePageResourceModel>(); }

double QVHomePageCDNRequest::getTimeInterval() { return getTimeInterval(KVClock::wallNow(), NSTimeZone::localTimeZone()); }

// With now = 100000 and a zone 28800 seconds ahead, wall is 128800, its midnight 86400, and the
// result (86400 - 28800) * 1000 = 57600000.
double QVHomePageCDNRequest::getTimeInterval(double now, const NSTimeZone& zone) {
    // The wall-clock day of `now`, then the instant at which that day's
    // 00:00:00 falls in the zone (its offset may differ from now's across a
    // daylight-saving change).
    const double wall = std::floor(now) + zone.secondsFromGMTForDate(now);
    // Rounding down, not towards zero, also finds the preceding midnight for a negative wall time.
    const double wallMidnight = std::floor(wall / 86400.0) * 86400.0;
    return (wallMidnight - zone.secondsFromGMTForLocalTime(wallMidnight)) * 1000.0;
}

QVDataClass QVHomePageRequest::responseDataMapping() const { return QVDataClass::of<QVHomePageResourceModel>(); }

QVDataClass QVHomePopRequest::responseDataMapping() const { return QVDataClass::of<QVHomePopModel>(); }

QVDataClass QVHomeMessageRequest::responseDataMapping() const { return QVDataClass::of<QVHomeMessageModel>(); }

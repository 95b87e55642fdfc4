/*
 * Builds the address of the CDN page for the day from the configured host and a path ending in the
 * device's midnight, so requests made on one day share a path.
 */
#include "QVReservation/Entrance/QVReservationEntranceSessionRequest.h"

#include "Dispatch/KVClock.h"
#include "Foundation/NSCalendar.h"
#include "Foundation/NSString.h"
#include "QVNetworking/QVNetConfig.h"

OBJC_REGISTER(QVReservationEntranceSessionCDNRequest);
OBJC_REGISTER(QVReservationEntranceSessionRequest);

std::string QVReservationEntranceSessionCDNRequest::baseURLString() const {
    return QVNetConfig::sharedInstance()->getCDNHost();
}

std::optional<std::string> QVReservationEntranceSessionCDNRequest::classRequestPath() const {
    // A midnight of 1700006400 seconds ends the path in 1700006400000.
    return NSStringFormat("xhr/front/mall/index/session/get/%0.f", getTimeInterval());
}

double QVReservationEntranceSessionCDNRequest::getTimeInterval() {
    return NSCalendar().startOfDayForDate(KVClock::wallNow()) * 1000.0;
}

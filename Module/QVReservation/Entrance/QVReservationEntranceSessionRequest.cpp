#include "QVReservation/Entrance/QVReservationEntranceSessionRequest.h"

#include "Foundation/NSString.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVReservation/Common/QVReservationBrandTime.h"

OBJC_REGISTER(QVReservationEntranceSessionCDNRequest);
OBJC_REGISTER(QVReservationEntranceSessionRequest);

std::string QVReservationEntranceSessionCDNRequest::baseURLString() const {
    return QVNetConfig::sharedInstance()->getCDNHost();
}

std::optional<std::string> QVReservationEntranceSessionCDNRequest::classRequestPath() const {
    return NSStringFormat("xhr/front/mall/index/session/get/%0.f", getTimeInterval());
}

double QVReservationEntranceSessionCDNRequest::getTimeInterval() {
    return QVBrandStartOfDay(QVReservationNow()) * 1000.0;
}

/*
 * Builds the URL paths of the mall's list calls around a shared middle part, poolSegments(), which
 * encodes the pool key and the item code; the CDN form adds the day's start, so its path changes
 * at local midnight.
 */
#include "QVMall/Classes/CategoryMall/ViewModel/QVMallCategoryListRequest.h"

#include <cmath>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSCharacterSet.h"
#include "Foundation/NSTimeZone.h"
#include "Foundation/NSString.h"
#include "QVNetworking/QVNetConfig.h"

OBJC_REGISTER(QVMallCategoryListBaseRequest);
OBJC_REGISTER(QVMallCategoryListCDNRequest);
OBJC_REGISTER(QVMallCategoryListRequest);

std::string QVMallPathSegment(const std::string& value) {
    // Neither "." nor "/" is in the set, so "../x" comes out as "%2E%2E%2Fx" and stays one
    // segment.
    static const NSCharacterSet allowed = [] {
        auto set = NSCharacterSet::alphanumericCharacterSet();
        set.addCharactersInString("-_~");
        return set;
    }();
    return stringByAddingPercentEncodingWithAllowedCharacters(value, allowed);
}

std::string QVMallCategoryListBaseRequest::poolSegments() const {
    // "0" replaces an unset field only; a key that is set but empty gives an empty segment.
    return QVMallPathSegment(itemPoolSourceKey.value_or("0")) + "/" + std::to_string(size) + "/" +
           QVMallPathSegment(lastItemCode.value_or("0"));
}

std::string QVMallCategoryListCDNRequest::baseURLString() const { return QVNetConfig::sharedInstance()->getCDNHost(); }

std::optional<std::string> QVMallCategoryListCDNRequest::requestPath() const {
    return kQVMallCategoryListPath + "/" + poolSegments() + NSStringFormat("/%0.f", getTimeInterval());
}

double QVMallCategoryListCDNRequest::getTimeInterval() {
    const double now = KVClock::wallNow();
    const auto zone = NSTimeZone::localTimeZone();
    const double local = now + zone.secondsFromGMTForDate(now);
    // For now = 1700000000 at +28800 s, local is 1700028800, its midnight 1700006400, and the
    // result 1699977600000. The offset is looked up again for midnight because it can differ from
    // the present one on a day the clocks change.
    const double localMidnight = std::floor(local / 86400) * 86400;
    return (localMidnight - zone.secondsFromGMTForLocalTime(localMidnight)) * 1000;
}

std::optional<std::string> QVMallCategoryListRequest::requestPath() const {
    return kQVMallCategoryListPath + "/" + poolSegments();
}

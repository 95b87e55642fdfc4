/*
 * Supplies the host and headers of a statistics upload, reading the user and the host afresh on
 * each call, so a login or logout shows in the next headers built.
 */
#include "QVStatistics/QVStatisticAppRequest.h"

#include "QVNetworking/QVNetConfig.h"
#include "QVUser/QVUserManager.h"
#include "UIKit/UIDevice.h"

OBJC_REGISTER(QVStatisticAppRequest);

std::string QVStatisticAppRequest::baseURLString() const { return QVNetConfig::sharedInstance()->getTrackingHost(); }

HTTPHeaderFields QVStatisticAppRequest::requestHeader() const {
    HTTPHeaderFields headers;
    headers["level"] = "INFO";
    headers["deviceId"] = QVNetConfig::deviceIdentifier();
    headers["mobileOs"] = "iOS";
    headers["osVersion"] = UIDevice::currentDevice()->systemVersion();
    auto user = QVUserManager::currentUser();
    // A member without a mobile number also sends an empty name.
    headers["username"] = user && user->mobile() ? *user->mobile() : std::string();
    return headers;
}

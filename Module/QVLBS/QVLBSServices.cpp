/*
 * Obtains location fixes and opens points in other map apps, all through one shared object. A
 * request goes through a lazily made kit manager, and its answer updates the last fix and the
 * request headers, is reported if faulty, and is then either saved or replaced by the stored fix.
 * Opening a map first looks for an installed app and then builds the URL that app's scheme
 * expects. The privacy calls run while the shared object is being made, so they precede any kit
 * manager created through it.
 */
#include "QVLBS/QVLBSServices.h"

#include <cmath>
#include <cstdlib>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "JQFoundation/NSString+JQURL.h"
#include "JQUI/Popup/JQAlertView.h"
#include "Kits/AMapLocation/AMapServices.h"
#include "Kits/AMapLocation/MAMapPoint.h"
#include "Kits/Bugly/Bugly.h"
#include "QVLBS/QVLBSCacheManager.h"
#include "QVLog/QVLogger.h"
#include "QVNetworking/QVNetConfig.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIDevice.h"

OBJC_REGISTER(QVLBSServices);

namespace {

constexpr const char* kLBSPrefix = "QVLBS";
constexpr const char* kSourceApplication = "QV";

std::string describe(const NSErrorPtr& error) {
    if (!error) return "(null)";
    return NSStringFormat("Error Domain=%s Code=%ld \"%s\"", error->domain.c_str(), error->code,
                          error->localizedDescription().c_str());
}

// Precise versus reduced accuracy exists only from iOS 14, so the manager is not queried below
// that. Only the leading number of the version counts: "13.7" gives 13 and the word "unknow", as
// does text without a leading number, which atoi turns into 0.
std::string accuracyWord() {
    const int major = std::atoi(UIDevice::currentDevice()->systemVersion().c_str());
    if (major < 14) return "unknow";
    const auto manager = std::make_shared<CLLocationManager>();
    switch (manager->accuracyAuthorization()) {
        case CLAccuracyAuthorizationFullAccuracy: return "fullAccuracy";
        case CLAccuracyAuthorizationReducedAccuracy: return "reducedAccuracy";
    }
    return "unknow";
}

}  // namespace

std::shared_ptr<QVLBSServices> QVLBSServices::sharedServices() {
    // The initializer runs once even if several threads arrive together, and nobody receives the
    // object before the privacy calls are done. The location kit expects those calls before its
    // manager is created.
    static auto* shared = new std::shared_ptr<QVLBSServices>([] {
        auto services = std::make_shared<QVLBSServices>();
        updatePrivacy();
        return services;
    }());
    return *shared;
}

void QVLBSServices::updatePrivacy() {
    AMapLocationManager::updatePrivacyAgree(1);
    AMapLocationManager::updatePrivacyShowPrivacyInfo(1, 1);
}

void QVLBSServices::setAmapApiKey(const std::string& key) {
    amapApiKey_ = key;
    AMapServices::sharedServices()->setApiKey(key);
}

std::shared_ptr<AMapLocationManager> QVLBSServices::locationManager() {
    if (!locationManager_) {
        locationManager_ = std::make_shared<AMapLocationManager>();
        locationManager_->setDelegate(std::static_pointer_cast<QVLBSServices>(shared_from_this()));
        locationManager_->setDesiredAccuracy(kCLLocationAccuracyKilometer);
        locationManager_->setLocationTimeout(5);
        locationManager_->setReGeocodeTimeout(5);
    }
    return locationManager_;
}

void QVLBSServices::setLastLocation(const CLLocationPtr& location) {
    lastLocation_ = location;
    // A nil location becomes the zero coordinate, so both headers are overwritten with "0.000000"
    // and do not keep the previous position. Six decimals are sent: 31.2304167 goes out as
    // "31.230417".
    const auto coordinate = location ? location->coordinate() : CLLocationCoordinate2D{};
    auto config = QVNetConfig::sharedInstance();
    config->setBaseHeadersObject(NSStringFormat("%lf", coordinate.latitude), std::string("QV-Lat"));
    config->setBaseHeadersObject(NSStringFormat("%lf", coordinate.longitude), std::string("QV-Lng"));
}

const std::vector<QVThirdMap>& QVLBSServices::availableThirdMaps() {
    // Filled on first use. The order is the preference order, because canOpenMap stops at the
    // first scheme that can be opened.
    if (availableThirdMaps_.empty()) {
        availableThirdMaps_ = {{"iosamap://", "高德地图"}, {"baidumap://", "百度地图"}, {"qqmap://", "腾讯地图"}};
    }
    return availableThirdMaps_;
}

bool QVLBSServices::requestLocationWithCompletionBlock(QVLBSLocationCompletion completion) {
    std::weak_ptr<NSObject> weakSelf = shared_from_this();
    return locationManager()->requestLocationWithReGeocodeCompletionBlock(
        true, [weakSelf, completion = std::move(completion)](const CLLocationPtr& location,
                                                            const AMapLocationReGeocodePtr& regeocode,
                                                            const NSErrorPtr& error) {
            // The block holds the service weakly, so a pending request does not keep it alive. If
            // the service is gone, the caller still gets the kit's raw answer, but nothing is
            // remembered, reported or replaced by the stored fix.
            if (auto self = std::static_pointer_cast<QVLBSServices>(weakSelf.lock())) {
                self->handleAnswer(location, regeocode, error, completion);
            } else if (completion) {
                completion(location, regeocode, error);
            }
        });
}

void QVLBSServices::handleAnswer(const CLLocationPtr& location, const AMapLocationReGeocodePtr& regeocode,
                                 const NSErrorPtr& error, const QVLBSLocationCompletion& completion) {
    // Runs for a nil location too, so a failed fix first clears the last location and zeroes the
    // headers. They stay that way unless a stored fix is found below.
    setLastLocation(location);
    lastRegeocode_ = regeocode;
    const std::string summary = NSStringFormat(
        "accuracyAuthorization is : %s, error is: %s, location is: %s, regecode is: %s", accuracyWord().c_str(),
        describe(error).c_str(), location ? location->description().c_str() : "(null)",
        regeocode ? regeocode->description().c_str() : "(null)");
    // Reports add up along the path. A failed fix with an error sends this one and the one for the
    // missing location, plus a third if nothing is stored; a good fix with neither error nor
    // missing address sends none.
    if (error) buglyReportError(error, "Request location failure, " + summary);
    if (location) {
        if (!regeocode) buglyReportError(error, "获取定位成功，但逆地址失败！" + summary);
        // A fix without an address is saved as well and replaces the whole entry, including any
        // address stored earlier.
        QVLBSCacheManager::sharedManager()->saveLocationAndAMapLocationReGeocode(location, regeocode);
        if (completion) completion(location, regeocode, error);
        return;
    }
    buglyReportError(error, "获取定位失败！" + summary);
    auto cache = QVLBSCacheManager::sharedManager();
    if (auto stored = cache->readLocation()) {
        setLastLocation(stored);
        lastRegeocode_ = cache->readAMapLocationReGeocode();
        // The error is withheld, so the caller sees a success. The address may still be nil, since
        // a stored point can lack one.
        if (completion) completion(stored, lastRegeocode_, nullptr);
        return;
    }
    buglyReportError(error, "获取定位失败，并且无定位缓存！" + summary);
    if (completion) completion(nullptr, regeocode, error);
}

double QVLBSServices::distanceBetweenCurrentLocationAndSpecificLocation(const CLLocationPtr& location) const {
    return distanceBetweenTwoLocationLocationTo(location, lastLocation_);
}

double QVLBSServices::distanceBetweenTwoLocationLocationTo(const CLLocationPtr& from, const CLLocationPtr& to) {
    // Zero also results for two identical points, so a caller that must tell "unknown" from "here"
    // has to check for nil itself.
    if (!from || !to) return 0;
    return MAMetersBetweenMapPoints(MAMapPointForCoordinate(from->coordinate()),
                                    MAMapPointForCoordinate(to->coordinate()));
}

long QVLBSServices::locationAuthorizationStatus() {
    // Checked first because the device-wide switch overrides the app's own permission: with
    // services off the answer is -1 even if permission was granted.
    if (!CLLocationManager::locationServicesEnabled()) return -1;
    switch (CLLocationManager::authorizationStatus()) {
        case kCLAuthorizationStatusRestricted: return 1;
        case kCLAuthorizationStatusDenied: return 2;
        case kCLAuthorizationStatusAuthorizedAlways: return 3;
        case kCLAuthorizationStatusAuthorizedWhenInUse: return 4;
        default: return 0;
    }
}

void QVLBSServices::buglyReportError(const NSErrorPtr& error, const std::string& message) {
    // The message is passed as an argument and not as the format, so a percent sign inside it is
    // printed literally.
    QVLog(3, kLBSPrefix, "%s", message.c_str());
    Bugly::reportError(NSError::errorWithDomain(message, error ? error->code : 0, error ? error->userInfo : UserInfo{}));
}

void QVLBSServices::amapLocationManagerDoRequireLocationAuth(AMapLocationManager&,
                                                             const std::shared_ptr<CLLocationManager>& locationManager) {
    if (locationManager) locationManager->requestAlwaysAuthorization();
}

std::optional<QVThirdMap> QVLBSServices::canOpenMap() {
    auto application = UIApplication::sharedApplication();
    for (const auto& map : availableThirdMaps()) {
        // iOS answers false for schemes the app has not declared in its Info.plist, so a new map
        // app needs an entry there as well as in the list.
        if (application->canOpenURL(NSURL::URLWithString(map.first))) return map;
    }
    return std::nullopt;
}

CLLocationCoordinate2D QVLBSServices::BD09FromGCJ02(CLLocationCoordinate2D coordinate) {
    constexpr double k = 52.35987755982988;
    const double lat = coordinate.latitude, lon = coordinate.longitude;
    const double z = std::sqrt(lon * lon + lat * lat) + 0.00002 * std::sin(lat * k);
    // The point is treated as a radius and an angle, with latitude as the y side, so the sine
    // below gives latitude back and the cosine longitude. Each is nudged slightly before the fixed
    // offsets are added: for (0, 0) the radius is 0, the angle 0.000003, and the result (0.006,
    // 0.0065).
    const double theta = std::atan2(lat, lon) + 0.000003 * std::cos(lon * k);
    return {z * std::sin(theta) + 0.006, z * std::cos(theta) + 0.0065};
}

void QVLBSServices::innter_open3rdPartyMapWithMap(const std::string& scheme, double latitude, double longitude,
                                                  const std::string& title, const std::string& address) {
    // Encoded before formatting, since a raw "&" or ";" in either text would split the fields of
    // the URL.
    const std::string encodedTitle = urlEncode(title);
    const std::string encodedAddress = urlEncode(address);
    std::string url;
    if (scheme == "iosamap://") {
        url = NSStringFormat("iosamap://viewMap?lat=%lf&lon=%lf&poiname=%s&sourceApplication=%s&dev=0", latitude,
                             longitude, encodedTitle.c_str(), kSourceApplication);
    } else if (scheme == "baidumap://") {
        // Only this app gets a converted point; the other two receive the arguments unchanged, so
        // callers must pass GCJ-02 coordinates.
        const auto bd = BD09FromGCJ02({latitude, longitude});
        url = NSStringFormat("baidumap://map/marker?location=%lf,%lf&title=%s&content=%s&src=%s", bd.latitude,
                             bd.longitude, encodedTitle.c_str(), encodedAddress.c_str(), kSourceApplication);
    } else {
        url = NSStringFormat("qqmap://map/marker?marker=coord:%lf,%lf;title:%s;addr:%s&referer=%s", latitude, longitude,
                             encodedTitle.c_str(), encodedAddress.c_str(), kSourceApplication);
    }
    UIApplication::sharedApplication()->openURLOptionsCompletionHandler(NSURL::URLWithString(url), {}, nullptr);
}

void QVLBSServices::open3rdPartyMapWithAlertWithLatitude(double latitude, double longitude, const std::string& title,
                                                         const std::string& address,
                                                         std::function<void(long)> callBack) {
    // Looked up before asking, so with no map app installed the callback gets its code at once and
    // no alert appears.
    const auto map = canOpenMap();
    if (!map) {
        if (callBack) callBack(QVOpenMapNoneInstalled);
        return;
    }
    const auto appName = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleDisplayName");
    const std::string message = NSStringFormat("%s 想要打开 %s", appName.is_string() ? appName.get<std::string>().c_str() : "(null)",
                                               map->second.c_str());
    std::weak_ptr<NSObject> weakSelf = shared_from_this();
    // Copied because the button blocks run after this method has returned and its local map is
    // gone.
    const std::string scheme = map->first;
    auto alert = JQAlertView::initWithNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
        message, std::string("拒绝"),
        [callBack](JQAlertView&) {
            if (callBack) callBack(QVOpenMapRefused);
        },
        std::string("允许"),
        [weakSelf, callBack, scheme, latitude, longitude, title, address](JQAlertView&) {
            if (auto self = std::static_pointer_cast<QVLBSServices>(weakSelf.lock())) {
                self->innter_open3rdPartyMapWithMap(scheme, latitude, longitude, title, address);
            }
            if (callBack) callBack(QVOpenMapOpened);
        });
    alert->show();
}

void QVLBSServices::open3rdPartyMapWithLatitude(double latitude, double longitude, const std::string& title,
                                                const std::string& address, std::function<void(long)> callBack) {
    const auto map = canOpenMap();
    if (!map) {
        if (callBack) callBack(QVOpenMapNoneInstalled);
        return;
    }
    innter_open3rdPartyMapWithMap(map->first, latitude, longitude, title, address);
    // This code means the URL was handed to the system. No completion handler is passed when
    // opening, so the actual outcome is not reflected here.
    if (callBack) callBack(QVOpenMapOpened);
}

// The kit's location manager: one fix with an optional reverse geocode.
//
// A request needs the privacy calls first (updatePrivacyShow with 1 and 1,
// updatePrivacyAgree with 1). While the platform's permission is not
// determined the delegate is asked to obtain it. The fix must come within
// locationTimeout seconds and the geocode within reGeocodeTimeout (KVClock
// time). The completion runs on the main queue with:
//   (location, reGeocode, nil)       fix and place
//   (location, nil, ReGeocodeFailed) fix without a place
//   (nil, nil, LocateFailed)         location off or not permitted
//   (nil, nil, TimeOut)              no fix in time
//   (nil, nil, Canceled)             replaced by a newer request or stopped
//   (nil, nil, PrivacyTerms)         the privacy calls were not made
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "CoreLocation/CLGeocoder.h"
#include "CoreLocation/CLLocationManager.h"
#include "Foundation/NSError.h"
#include "Kits/AMapLocation/AMapLocationReGeocode.h"
#include "Runtime/Runtime.h"

inline const std::string AMapLocationErrorDomain = "AMapLocationErrorDomain";

enum AMapLocationErrorCode : long {
    AMapLocationErrorUnknown = 1,
    AMapLocationErrorLocateFailed = 2,
    AMapLocationErrorReGeocodeFailed = 3,
    AMapLocationErrorTimeOut = 4,
    AMapLocationErrorCanceled = 5,
    AMapLocationErrorPrivacyTerms = 555,
};

class AMapLocationManager;

class AMapLocationManagerDelegate {
public:
    virtual ~AMapLocationManagerDelegate() = default;
    // The kit needs the platform's permission: the delegate asks `manager`
    // for it. Without a delegate the kit asks for "when in use" itself.
    virtual void amapLocationManagerDoRequireLocationAuth(AMapLocationManager& manager,
                                                          const std::shared_ptr<CLLocationManager>& locationManager) {
        (void)manager;
        locationManager->requestWhenInUseAuthorization();
    }
};

using AMapLocatingCompletionBlock = std::function<void(const CLLocationPtr& location,
                                                       const AMapLocationReGeocodePtr& regeocode,
                                                       const NSErrorPtr& error)>;

class AMapLocationManager : public NSObject, public CLLocationManagerDelegate {
    OBJC_CLASS(AMapLocationManager, NSObject)
public:
    AMapLocationManager() = default;
    ~AMapLocationManager() override;

    // The privacy state of the app's users (process-wide).
    static void updatePrivacyAgree(int agreeStatus);
    static void updatePrivacyShowPrivacyInfo(int showStatus, int containStatus);
    static void kvResetPrivacyForTesting();

    std::shared_ptr<AMapLocationManagerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<AMapLocationManagerDelegate>& delegate) { delegate_ = delegate; }
    CLLocationAccuracy desiredAccuracy() const { return desiredAccuracy_; }
    void setDesiredAccuracy(CLLocationAccuracy accuracy) { desiredAccuracy_ = accuracy; }
    long locationTimeout() const { return locationTimeout_; }
    void setLocationTimeout(long seconds) { locationTimeout_ = seconds; }
    long reGeocodeTimeout() const { return reGeocodeTimeout_; }
    void setReGeocodeTimeout(long seconds) { reGeocodeTimeout_ = seconds; }

    // Starts one fix; false when the privacy calls are missing (the
    // completion still hears so). A request still running is cancelled.
    bool requestLocationWithReGeocodeCompletionBlock(bool withReGeocode, AMapLocatingCompletionBlock completion);
    // Cancels the running request.
    void stopUpdatingLocation();

    // CLLocationManagerDelegate
    void locationManagerDidUpdateLocations(CLLocationManager&, const std::vector<CLLocationPtr>& locations) override;
    void locationManagerDidFailWithError(CLLocationManager&, const NSErrorPtr& error) override;
    void locationManagerDidChangeAuthorization(CLLocationManager&) override;

private:
    void finish(const CLLocationPtr& location, const AMapLocationReGeocodePtr& regeocode, const NSErrorPtr& error);
    void afterSeconds(double seconds, std::function<void(AMapLocationManager&)> work);
    static NSErrorPtr error(AMapLocationErrorCode code, const std::string& description);

    std::weak_ptr<AMapLocationManagerDelegate> delegate_;
    CLLocationAccuracy desiredAccuracy_ = kCLLocationAccuracyHundredMeters;
    long locationTimeout_ = 10;
    long reGeocodeTimeout_ = 5;

    std::shared_ptr<CLLocationManager> platformManager_;
    std::shared_ptr<CLGeocoder> geocoder_;
    AMapLocatingCompletionBlock completion_;
    bool active_ = false;
    bool withReGeocode_ = false;
    bool geocoding_ = false;
    uint64_t request_ = 0;
};

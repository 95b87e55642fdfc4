/*
 * Runs one location request at a time: it checks privacy and permission, starts the platform
 * manager, waits for a fix, reverse geocodes it if asked, and ends in finish, which hands over the
 * result. While active_ is set a completion is still owed; geocoding_ means the fix is in and just
 * the place is awaited. Delayed work and the geocoder's answer remember the request number they
 * belong to, so late ones do nothing. A manager must be owned by a shared_ptr before a request
 * starts, because the callbacks take weak references through shared_from_this.
 */
#include "Kits/AMapLocation/AMapLocationManager.h"

#include <atomic>

#include "CoreLocation/CLError.h"
#include "Dispatch/Dispatch.h"

OBJC_REGISTER(AMapLocationManager);

namespace {
std::atomic<int> gAgree{0}, gShow{0}, gContain{0};

// The exact value 1 is required of all three: updatePrivacyShowPrivacyInfo(1, 0) still refuses,
// whatever updatePrivacyAgree was given.
bool privacyAccepted() { return gAgree == 1 && gShow == 1 && gContain == 1; }

AMapLocationReGeocodePtr regeocodeOf(const CLPlacemark& place) {
    auto result = std::make_shared<AMapLocationReGeocode>();
    result->country = place.country;
    result->province = place.administrativeArea;
    result->city = place.locality;
    result->district = place.subLocality;
    result->street = place.thoroughfare;
    result->number = place.subThoroughfare;
    result->POIName = place.name;
    // Parts are joined without separators, largest region first, and a city named like its
    // province is written once: province "Beijing", city "Beijing", district "Haidian" give
    // "BeijingHaidian".
    result->formattedAddress =
        place.administrativeArea + (place.locality == place.administrativeArea ? "" : place.locality) +
        place.subLocality + place.thoroughfare + place.subThoroughfare;
    return result;
}
}  // namespace

// A request still running ends here without its completion being called; its queued work finds the
// weak reference expired.
AMapLocationManager::~AMapLocationManager() {
    if (platformManager_) platformManager_->stopUpdatingLocation();
}

void AMapLocationManager::updatePrivacyAgree(int agreeStatus) { gAgree = agreeStatus; }

void AMapLocationManager::updatePrivacyShowPrivacyInfo(int showStatus, int containStatus) {
    gShow = showStatus;
    gContain = containStatus;
}

void AMapLocationManager::kvResetPrivacyForTesting() { gAgree = gShow = gContain = 0; }

NSErrorPtr AMapLocationManager::error(AMapLocationErrorCode code, const std::string& description) {
    return NSError::errorWithDomain(AMapLocationErrorDomain, code, {{NSLocalizedDescriptionKey, description}});
}

// Runs the work on the main queue if the manager still lives and the same request is still
// running. The number is copied now, so work queued for request 1 is skipped once finish has moved
// request_ to 2.
void AMapLocationManager::afterSeconds(double seconds, std::function<void(AMapLocationManager&)> work) {
    std::weak_ptr<NSObject> weakSelf = shared_from_this();
    const uint64_t request = request_;
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, int64_t(seconds * NSEC_PER_SEC)), dispatch_get_main_queue(),
                   [weakSelf, request, work = std::move(work)] {
                       auto self = std::static_pointer_cast<AMapLocationManager>(weakSelf.lock());
                       if (self && self->active_ && self->request_ == request) work(*self);
                   });
}

bool AMapLocationManager::requestLocationWithReGeocodeCompletionBlock(bool withReGeocode,
                                                                      AMapLocatingCompletionBlock completion) {
    // Must come before the state below is overwritten: the old completion is called from here,
    // while completion_ still holds it.
    if (active_) finish(nullptr, nullptr, error(AMapLocationErrorCanceled, "the request was replaced"));
    ++request_;
    active_ = true;
    completion_ = std::move(completion);
    withReGeocode_ = withReGeocode;
    geocoding_ = false;

    if (!privacyAccepted()) {
        // Even with no delay this goes through the main queue, so the completion is not called
        // from inside this function.
        afterSeconds(0, [](AMapLocationManager& self) {
            self.finish(nullptr, nullptr,
                        error(AMapLocationErrorPrivacyTerms, "the privacy terms were not shown and agreed"));
        });
        return false;
    }
    const auto status = CLLocationManager::authorizationStatus();
    if (!CLLocationManager::locationServicesEnabled() || status == kCLAuthorizationStatusDenied ||
        status == kCLAuthorizationStatusRestricted) {
        afterSeconds(0, [](AMapLocationManager& self) {
            self.finish(nullptr, nullptr, error(AMapLocationErrorLocateFailed, "location is off or not permitted"));
        });
        // True although the request will fail: false is kept for missing privacy calls.
        return true;
    }
    if (!platformManager_) {
        platformManager_ = std::make_shared<CLLocationManager>();
        platformManager_->setDelegate(std::static_pointer_cast<AMapLocationManager>(shared_from_this()));
    }
    platformManager_->setDesiredAccuracy(desiredAccuracy_);
    // Nothing here waits for the user's answer; updates start below and the time-out already runs
    // while the question is open.
    if (status == kCLAuthorizationStatusNotDetermined) {
        if (auto delegate = delegate_.lock()) {
            delegate->amapLocationManagerDoRequireLocationAuth(*this, platformManager_);
        } else {
            platformManager_->requestWhenInUseAuthorization();
        }
    }
    platformManager_->startUpdatingLocation();
    afterSeconds(double(locationTimeout_), [](AMapLocationManager& self) {
        // The fix is in, and the geocode has its own limit. With the defaults of 10 and 5 seconds,
        // a fix after 9 seconds may be answered as late as 14.
        if (self.geocoding_) return;
        self.finish(nullptr, nullptr, error(AMapLocationErrorTimeOut, "no location within the time-out"));
    });
    return true;
}

void AMapLocationManager::stopUpdatingLocation() {
    if (active_) finish(nullptr, nullptr, error(AMapLocationErrorCanceled, "the request was stopped"));
}

void AMapLocationManager::locationManagerDidUpdateLocations(CLLocationManager&,
                                                            const std::vector<CLLocationPtr>& locations) {
    // Updates can still arrive after the request ended or while its first fix is being geocoded;
    // taking them would start a second geocode.
    if (!active_ || geocoding_ || locations.empty()) return;
    platformManager_->stopUpdatingLocation();
    // The platform lists locations oldest first, so the last is the newest.
    CLLocationPtr location = locations.back();
    if (!withReGeocode_) {
        finish(location, nullptr, nullptr);
        return;
    }
    // Set before the geocoder is asked, so the location time-out and further updates leave this
    // request alone.
    geocoding_ = true;
    if (!geocoder_) geocoder_ = std::make_shared<CLGeocoder>();
    std::weak_ptr<NSObject> weakSelf = shared_from_this();
    const uint64_t request = request_;
    geocoder_->reverseGeocodeLocation(location, [weakSelf, request, location](const std::vector<CLPlacemarkPtr>& places,
                                                                              const NSErrorPtr& geocodeError) {
        auto self = std::static_pointer_cast<AMapLocationManager>(weakSelf.lock());
        if (!self || !self->active_ || self->request_ != request) return;
        // An error, an empty list or a null first place all lead to the other branch, which still
        // hands over the fix.
        if (!places.empty() && places.front() && !geocodeError) {
            self->finish(location, regeocodeOf(*places.front()), nullptr);
        } else {
            self->finish(location, nullptr, error(AMapLocationErrorReGeocodeFailed, "no place for the location"));
        }
    });
    afterSeconds(double(reGeocodeTimeout_), [location](AMapLocationManager& self) {
        if (self.geocoder_) {
            // The local reference keeps the geocoder alive through cancelGeocode after the member
            // is cleared; the next geocode creates a new one.
            auto geocoder = self.geocoder_;
            self.geocoder_.reset();  // its cancellation answer must not reach this request
            geocoder->cancelGeocode();
        }
        self.finish(location, nullptr, error(AMapLocationErrorReGeocodeFailed, "no place within the time-out"));
    });
}

void AMapLocationManager::locationManagerDidFailWithError(CLLocationManager&, const NSErrorPtr& platformError) {
    // A failure during geocoding is ignored because the fix is already in hand.
    if (!active_ || geocoding_ || !platformError) return;
    if (platformError->domain == kCLErrorDomain && platformError->code == kCLErrorDenied) {
        platformManager_->stopUpdatingLocation();
        finish(nullptr, nullptr, error(AMapLocationErrorLocateFailed, "location is off or not permitted"));
    }
    // kCLErrorLocationUnknown: the platform keeps trying until the time-out.
}

void AMapLocationManager::locationManagerDidChangeAuthorization(CLLocationManager&) {
    // A denial while waiting for the answer arrives as a platform failure.
}

void AMapLocationManager::finish(const CLLocationPtr& location, const AMapLocationReGeocodePtr& regeocode,
                                 const NSErrorPtr& result) {
    // Lets the completion run at most once per request, whichever of fix, failure, time-out or
    // cancel comes first.
    if (!active_) return;
    active_ = false;
    geocoding_ = false;
    ++request_;
    if (platformManager_) platformManager_->stopUpdatingLocation();
    // Taken out of the member, with the state already reset, so that the completion may itself
    // start a new request without overwriting the function being run.
    auto completion = std::move(completion_);
    completion_ = nullptr;
    if (completion) completion(location, regeocode, result);
}

// Reverse geocoding: the place of a coordinate, from the location simulator.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "CoreLocation/CLLocation.h"
#include "CoreLocation/CLPlacemark.h"
#include "Foundation/NSError.h"

using CLGeocodeCompletionHandler = std::function<void(const std::vector<CLPlacemarkPtr>& placemarks, const NSErrorPtr& error)>;

class CLGeocoder : public NSObject {
    OBJC_CLASS(CLGeocoder, NSObject)
public:
    // Answers on the main queue after the simulator's geocode delay: one
    // placemark, or kCLErrorGeocodeFoundNoResult when the simulator has no
    // place. A second request cancels the first (it answers
    // kCLErrorGeocodeCanceled), as does cancelGeocode.
    void reverseGeocodeLocation(const CLLocationPtr& location, CLGeocodeCompletionHandler completion);
    void cancelGeocode();
    bool isGeocoding() const { return pending_ != nullptr; }

private:
    std::shared_ptr<CLGeocodeCompletionHandler> pending_;
};

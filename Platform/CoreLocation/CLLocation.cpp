/*
 * Holds a location fix whose values are set at construction, and measures distances between fixes
 * on a spherical Earth. Coordinates are stored as given; the separate validity function does the
 * range check.
 */
#include "CoreLocation/CLLocation.h"

#include <cmath>

#include "Dispatch/KVClock.h"
#include "Foundation/NSString.h"

OBJC_REGISTER(CLLocation);

// Out-of-range values are refused, not wrapped: longitude 190 is invalid although it names the
// same meridian as -170.
bool CLLocationCoordinate2DIsValid(CLLocationCoordinate2D c) {
    return std::isfinite(c.latitude) && std::isfinite(c.longitude) && c.latitude >= -90 && c.latitude <= 90 &&
           c.longitude >= -180 && c.longitude <= 180;
}

CLLocation::CLLocation(CLLocationDegrees latitude, CLLocationDegrees longitude)
    : coordinate_{latitude, longitude}, timestamp_(KVClock::wallNow()) {}

CLLocation::CLLocation(CLLocationCoordinate2D coordinate, CLLocationDistance altitude,
                       CLLocationAccuracy horizontalAccuracy, CLLocationAccuracy verticalAccuracy, double timestamp)
    : coordinate_(coordinate),
      altitude_(altitude),
      horizontalAccuracy_(horizontalAccuracy),
      verticalAccuracy_(verticalAccuracy),
      timestamp_(timestamp) {}

CLLocationDistance CLLocation::distanceFromLocation(const CLLocation& other) const {
    constexpr double kEarthRadius = 6371008.8;
    constexpr double kRad = M_PI / 180.0;
    const double lat1 = coordinate_.latitude * kRad, lat2 = other.coordinate_.latitude * kRad;
    const double dLat = lat2 - lat1;
    const double dLng = (other.coordinate_.longitude - coordinate_.longitude) * kRad;
    // Haversine formula. Squaring the sines makes the 180-degree meridian harmless: on the
    // equator, 179 to -179 gives a difference of -358 degrees but the distance of 2, about 222 km.
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1) * std::cos(lat2) * std::sin(dLng / 2) * std::sin(dLng / 2);
    // Rounding can push the root just above 1 for opposite points, where asin would give NaN;
    // hence the cap.
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(a)));
}

std::string CLLocation::description() const {
    return NSStringFormat("<CLLocation +/- %.0fm, at %.0f>", horizontalAccuracy_, timestamp_);
}

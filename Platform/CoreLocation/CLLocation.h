// A location fix: coordinate, altitude, accuracies and time.
#pragma once

#include <memory>
#include <string>

#include "Runtime/Runtime.h"

using CLLocationDegrees = double;
using CLLocationDistance = double;
using CLLocationAccuracy = double;

struct CLLocationCoordinate2D {
    CLLocationDegrees latitude = 0;
    CLLocationDegrees longitude = 0;
};

inline CLLocationCoordinate2D CLLocationCoordinate2DMake(CLLocationDegrees latitude, CLLocationDegrees longitude) {
    return {latitude, longitude};
}
// Latitude within [-90, 90] and longitude within [-180, 180], both finite.
bool CLLocationCoordinate2DIsValid(CLLocationCoordinate2D coordinate);

inline constexpr CLLocationAccuracy kCLLocationAccuracyBest = -1;
inline constexpr CLLocationAccuracy kCLLocationAccuracyNearestTenMeters = 10;
inline constexpr CLLocationAccuracy kCLLocationAccuracyHundredMeters = 100;
inline constexpr CLLocationAccuracy kCLLocationAccuracyKilometer = 1000;
inline constexpr CLLocationAccuracy kCLLocationAccuracyThreeKilometers = 3000;

class CLLocation : public NSObject {
    OBJC_CLASS(CLLocation, NSObject)
public:
    // A bare point: no altitude, accuracies 0 and -1 (vertical unknown), the
    // time of creation.
    CLLocation(CLLocationDegrees latitude, CLLocationDegrees longitude);
    CLLocation(CLLocationCoordinate2D coordinate, CLLocationDistance altitude, CLLocationAccuracy horizontalAccuracy,
               CLLocationAccuracy verticalAccuracy, double timestamp);

    CLLocationCoordinate2D coordinate() const { return coordinate_; }
    CLLocationDistance altitude() const { return altitude_; }
    CLLocationAccuracy horizontalAccuracy() const { return horizontalAccuracy_; }
    CLLocationAccuracy verticalAccuracy() const { return verticalAccuracy_; }
    double timestamp() const { return timestamp_; }

    // Great-circle distance in metres (mean Earth radius).
    CLLocationDistance distanceFromLocation(const CLLocation& other) const;

    // Says what kind of fix this is without the coordinate: a member's
    // position does not belong in logs or crash reports.
    std::string description() const override;

private:
    CLLocationCoordinate2D coordinate_;
    CLLocationDistance altitude_ = 0;
    CLLocationAccuracy horizontalAccuracy_ = 0;
    CLLocationAccuracy verticalAccuracy_ = -1;
    double timestamp_ = 0;
};

using CLLocationPtr = std::shared_ptr<CLLocation>;

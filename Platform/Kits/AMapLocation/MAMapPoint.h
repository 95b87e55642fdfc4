// Map points: coordinates projected (spherical Mercator) onto the kit's flat
// world of 2^28 x 2^28 points, and the metres between two of them.
#pragma once

#include "CoreLocation/CLLocation.h"

struct MAMapPoint {
    double x = 0;
    double y = 0;
};

inline constexpr double kMAMapWorldSize = 268435456.0;

MAMapPoint MAMapPointForCoordinate(CLLocationCoordinate2D coordinate);
CLLocationCoordinate2D MACoordinateForMapPoint(MAMapPoint point);
// The great-circle distance between the points' coordinates, in metres.
CLLocationDistance MAMetersBetweenMapPoints(MAMapPoint a, MAMapPoint b);

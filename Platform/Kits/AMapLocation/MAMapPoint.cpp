/*
 * Projects coordinates onto the flat map square and back, and measures distances from the
 * recovered coordinates.
 */
#include "Kits/AMapLocation/MAMapPoint.h"

#include <algorithm>
#include <cmath>

namespace {
// Here the projection reaches y = 0, and at the negative value the bottom edge; nearer the poles y
// would leave the square.
constexpr double kMaxLatitude = 85.0511287798066;
}

MAMapPoint MAMapPointForCoordinate(CLLocationCoordinate2D c) {
    const double lat = std::clamp(c.latitude, -kMaxLatitude, kMaxLatitude) * M_PI / 180.0;
    const double x = (c.longitude + 180.0) / 360.0 * kMAMapWorldSize;
    // Latitude 0 gives log(1) = 0, so y is half the world, 134217728; y grows southward.
    const double y = (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / M_PI) / 2.0 * kMAMapWorldSize;
    return {x, y};
}

CLLocationCoordinate2D MACoordinateForMapPoint(MAMapPoint p) {
    const double longitude = p.x / kMAMapWorldSize * 360.0 - 180.0;
    const double n = M_PI * (1.0 - 2.0 * p.y / kMAMapWorldSize);
    const double latitude = std::atan(std::sinh(n)) * 180.0 / M_PI;
    return {latitude, longitude};
}

CLLocationDistance MAMetersBetweenMapPoints(MAMapPoint a, MAMapPoint b) {
    const CLLocation from(MACoordinateForMapPoint(a), 0, 0, -1, 0);
    const CLLocation to(MACoordinateForMapPoint(b), 0, 0, -1, 0);
    return from.distanceFromLocation(to);
}

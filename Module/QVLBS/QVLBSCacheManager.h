// The member's last good fix, kept in the per-user storage under
// "kQVLBSLocationAndReGeocode" as {"location": [lat, lng], "regeocode":
// "<JSON text>"} so that a failed fix can fall back to it. No expiry: a newer
// fix replaces it.
#pragma once

#include <memory>

#include "CoreLocation/CLLocation.h"
#include "Kits/AMapLocation/AMapLocationReGeocode.h"

inline constexpr const char* kQVLBSLocationAndReGeocode = "kQVLBSLocationAndReGeocode";

class QVLBSCacheManager {
public:
    static std::shared_ptr<QVLBSCacheManager> sharedManager();

    // Replaces the entry; nothing for a nil location. A reverse geocode whose
    // JSON text comes out empty writes nothing.
    void saveLocationAndAMapLocationReGeocode(const CLLocationPtr& location, const AMapLocationReGeocodePtr& regeocode);
    // A point at the stored latitude and longitude, or nil unless the entry
    // holds exactly two numbers under "location".
    CLLocationPtr readLocation() const;
    // The stored reverse geocode, or nil unless "regeocode" is a non-empty
    // string holding one.
    AMapLocationReGeocodePtr readAMapLocationReGeocode() const;
};

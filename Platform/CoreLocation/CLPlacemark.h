// A reverse-geocoded place: the names of the region a coordinate lies in.
#pragma once

#include <memory>
#include <string>

#include "CoreLocation/CLLocation.h"

struct CLPlacemark {
    std::string name;                   // e.g. a building or street address
    std::string country;                // "中国"
    std::string ISOcountryCode;         // "CN"
    std::string administrativeArea;     // province, e.g. "上海市"
    std::string locality;               // city
    std::string subLocality;            // district
    std::string thoroughfare;           // street
    std::string subThoroughfare;        // street number
    CLLocationCoordinate2D coordinate;  // the point it was found for
};

using CLPlacemarkPtr = std::shared_ptr<const CLPlacemark>;

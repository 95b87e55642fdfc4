// Errors of the location services.
#pragma once

#include <string>

inline const std::string kCLErrorDomain = "kCLErrorDomain";

enum CLError : long {
    kCLErrorLocationUnknown = 0,  // no fix yet; the services keep trying
    kCLErrorDenied = 1,           // the app may not use location, or the services are off
    kCLErrorNetwork = 2,
    kCLErrorGeocodeFoundNoResult = 8,
    kCLErrorGeocodeCanceled = 10,
};

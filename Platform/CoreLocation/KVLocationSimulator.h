// The steering of the location services: where the device is, what the person
// answered to the permission question, whether the services are on, and what
// place a coordinate reverse-geocodes to.
//
// The start state comes from KV_LOCATION when it is set (what `make run` and
// test programs use):
//   "lat,lng[,province[,city[,district]]]"  authorised, a fix at that point;
//                                          with a province, a place in "中国"
//   "denied" / "restricted" / "off"         no permission / services off
//   "nofix"                                 authorised, but no fix comes
//   "ask"                                   not determined; asking grants
// Without it: not determined, asking grants "when in use", and the fix is
// central Shanghai (31.2304, 121.4737) in 上海市 / 上海市 / 黄浦区.
//
// Delegate answers are timed on KVClock and delivered on the main queue.
#pragma once

#include <optional>
#include <string>

#include "CoreLocation/CLLocationManager.h"
#include "CoreLocation/CLPlacemark.h"

class KVLocationSimulator {
public:
    KVLocationSimulator() = delete;

    // Back to the start state (above); forgets the request count.
    static void reset();
    // Applies one KV_LOCATION-style setting; false (and no change) when it
    // cannot be read.
    static bool configure(const std::string& setting);
    // Whether configure would take the setting (nothing changes).
    static bool isValidSetting(const std::string& setting);

    static void setServicesEnabled(bool enabled);
    // Managers hear of the change.
    static void setAuthorizationStatus(CLAuthorizationStatus status);
    // What the person answers when asked (not determined keeps them undecided).
    static void setAuthorizationAnswer(CLAuthorizationStatus answer);
    static void setAccuracyAuthorization(CLAccuracyAuthorization accuracy);
    // nullopt: no fix comes. Updating managers get the new position.
    static void setFix(std::optional<CLLocationCoordinate2D> coordinate, CLLocationAccuracy accuracy = 65);
    // The place every coordinate geocodes to; nullopt: geocoding finds nothing.
    static void setPlacemark(std::optional<CLPlacemark> placemark);
    // Seconds of KVClock time before a fix and before a geocode answer.
    static void setFixDelay(double seconds);
    static void setGeocodeDelay(double seconds);

    // --- read by the platform classes and by tests
    static bool servicesEnabled();
    static CLAuthorizationStatus authorizationStatus();
    static CLAuthorizationStatus authorizationAnswer();
    static CLAccuracyAuthorization accuracyAuthorization();
    static std::optional<CLLocationCoordinate2D> fix();
    static CLLocationAccuracy fixAccuracy();
    static CLPlacemarkPtr placemarkFor(CLLocationCoordinate2D coordinate);
    static double fixDelay();
    static double geocodeDelay();
    // How often the person was asked for permission.
    static int authorizationRequests();

    // Managers register while they update or wait for an answer.
    static void addManager(const std::shared_ptr<CLLocationManager>& manager);
    static void removeManager(const CLLocationManager* manager);
    static void recordAuthorizationRequest();
};

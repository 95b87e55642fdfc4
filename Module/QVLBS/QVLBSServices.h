// The app's one location service.
//
// It takes one fix with its reverse geocode on request, remembers the last
// fix (and copies it into the "QV-Lat" / "QV-Lng" headers every server call
// carries), keeps the member's last good fix so a failed fix can fall back
// to it, measures distances, reports the permission state, and hands a point
// to an installed map app.
//
// Reports of location faults go to the app log (info, "QVLBS") and the crash
// kit. They describe the fix and the place without coordinates or street:
// a member's whereabouts stay out of logs.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CoreLocation/CLLocation.h"
#include "CoreLocation/CLLocationManager.h"
#include "Foundation/NSError.h"
#include "Kits/AMapLocation/AMapLocationManager.h"
#include "Kits/AMapLocation/AMapLocationReGeocode.h"
#include "Runtime/Runtime.h"

// One map app: its URL scheme and display name.
using QVThirdMap = std::pair<std::string, std::string>;

// Callback codes of the map-opening operations.
enum QVOpenMapResult : long {
    QVOpenMapRefused = 1,
    QVOpenMapNoneInstalled = 2,
    QVOpenMapOpened = 3,
};

using QVLBSLocationCompletion = std::function<void(const CLLocationPtr& location,
                                                   const AMapLocationReGeocodePtr& regeocode, const NSErrorPtr& error)>;

class QVLBSServices : public NSObject, public AMapLocationManagerDelegate {
    OBJC_CLASS(QVLBSServices, NSObject)
public:
    // Made once; its creation makes the kit's privacy calls.
    static std::shared_ptr<QVLBSServices> sharedServices();

    std::string amapApiKey() const { return amapApiKey_; }
    // Also the API key of the kit's shared services.
    void setAmapApiKey(const std::string& key);

    // Made on first use: this service as delegate, 1 km accuracy, 5 s for
    // the fix and 5 s for the reverse geocode.
    std::shared_ptr<AMapLocationManager> locationManager();

    CLLocationPtr lastLocation() const { return lastLocation_; }
    // Stores the fix and sets the location headers ("%lf"; 0 for nil).
    void setLastLocation(const CLLocationPtr& location);
    AMapLocationReGeocodePtr lastRegeocode() const { return lastRegeocode_; }

    // The three map apps, in the order they are tried.
    const std::vector<QVThirdMap>& availableThirdMaps();

    // One fix with reverse geocode; answers what the kit's request answered.
    // The completion (may be empty) is always called: a failed fix falls back
    // to the stored one, else gets no location and the kit's error.
    bool requestLocationWithCompletionBlock(QVLBSLocationCompletion completion);

    // Metres from lastLocation; 0 without one (or without `location`).
    double distanceBetweenCurrentLocationAndSpecificLocation(const CLLocationPtr& location) const;
    // Metres between the two; 0 when either is missing.
    static double distanceBetweenTwoLocationLocationTo(const CLLocationPtr& from, const CLLocationPtr& to);

    // -1 services off; 1 restricted, 2 denied, 3 always, 4 when in use;
    // 0 not determined (and anything else).
    static long locationAuthorizationStatus();

    // Asks the person first ("%@ 想要打开 %@"), then opens the first installed
    // map app at the point. Callback: 1 refused, 2 none installed, 3 opened.
    void open3rdPartyMapWithAlertWithLatitude(double latitude, double longitude, const std::string& title,
                                              const std::string& address, std::function<void(long)> callBack);
    // The same without asking.
    void open3rdPartyMapWithLatitude(double latitude, double longitude, const std::string& title,
                                     const std::string& address, std::function<void(long)> callBack);
    // GCJ-02 to BD-09, the coordinate system of the second map app.
    static CLLocationCoordinate2D BD09FromGCJ02(CLLocationCoordinate2D coordinate);
    static void updatePrivacy();
    // Logs the message (info, "QVLBS") and reports an error whose domain is
    // the message, with the kit error's code (0 without) and user info.
    void buglyReportError(const NSErrorPtr& error, const std::string& message);
    // The first map app whose scheme the application can open.
    std::optional<QVThirdMap> canOpenMap();
    void innter_open3rdPartyMapWithMap(const std::string& scheme, double latitude, double longitude,
                                       const std::string& title, const std::string& address);

    // AMapLocationManagerDelegate: asks for permission at all times.
    void amapLocationManagerDoRequireLocationAuth(AMapLocationManager& manager,
                                                  const std::shared_ptr<CLLocationManager>& locationManager) override;

private:
    void handleAnswer(const CLLocationPtr& location, const AMapLocationReGeocodePtr& regeocode,
                      const NSErrorPtr& error, const QVLBSLocationCompletion& completion);
    std::string amapApiKey_;
    std::shared_ptr<AMapLocationManager> locationManager_;
    CLLocationPtr lastLocation_;
    AMapLocationReGeocodePtr lastRegeocode_;
    std::vector<QVThirdMap> availableThirdMaps_;
};

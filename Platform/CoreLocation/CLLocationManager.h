// The platform's location manager: authorisation, and fixes while updating.
//
// Answers come from KVLocationSimulator. Every delegate call is made on the
// main queue; a manager that is stopped (or released) before an answer is due
// gets none.
#pragma once

#include <memory>
#include <vector>

#include "CoreLocation/CLLocation.h"
#include "Foundation/NSError.h"
#include "Runtime/Runtime.h"

enum CLAuthorizationStatus : int {
    kCLAuthorizationStatusNotDetermined = 0,
    kCLAuthorizationStatusRestricted = 1,
    kCLAuthorizationStatusDenied = 2,
    kCLAuthorizationStatusAuthorizedAlways = 3,
    kCLAuthorizationStatusAuthorizedWhenInUse = 4,
};

enum CLAccuracyAuthorization : long {
    CLAccuracyAuthorizationFullAccuracy = 0,
    CLAccuracyAuthorizationReducedAccuracy = 1,
};

class CLLocationManager;

// Every method is optional.
class CLLocationManagerDelegate {
public:
    virtual ~CLLocationManagerDelegate() = default;
    virtual void locationManagerDidUpdateLocations(CLLocationManager&, const std::vector<CLLocationPtr>&) {}
    // kCLErrorLocationUnknown: no fix for now (updating goes on);
    // kCLErrorDenied: location may not be used (updating stops).
    virtual void locationManagerDidFailWithError(CLLocationManager&, const NSErrorPtr&) {}
    virtual void locationManagerDidChangeAuthorization(CLLocationManager&) {}
};

class CLLocationManager : public NSObject {
    OBJC_CLASS(CLLocationManager, NSObject)
public:
    CLLocationManager() = default;
    ~CLLocationManager() override;

    static bool locationServicesEnabled();
    static CLAuthorizationStatus authorizationStatus();
    CLAccuracyAuthorization accuracyAuthorization() const;

    std::shared_ptr<CLLocationManagerDelegate> delegate() const { return delegate_.lock(); }
    // The manager hears of authorisation changes from then on.
    void setDelegate(const std::shared_ptr<CLLocationManagerDelegate>& delegate);
    CLLocationAccuracy desiredAccuracy() const { return desiredAccuracy_; }
    void setDesiredAccuracy(CLLocationAccuracy accuracy) { desiredAccuracy_ = accuracy; }

    // While the status is not determined (and the services are on), the
    // person is asked: the status becomes the simulator's answer and every
    // manager's delegate hears of the change. Otherwise nothing happens.
    void requestWhenInUseAuthorization();
    void requestAlwaysAuthorization();

    // Delivers a fix after the simulator's fix delay, and again whenever the
    // simulated position changes; without a fix, kCLErrorLocationUnknown. A
    // start while the status is not determined waits for the answer.
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool kvIsUpdating() const { return updating_; }

    // Called by the simulator (any thread): the status or position changed.
    void kvSimulatorChanged(bool authorizationChanged);

private:
    void registerOnce();
    void scheduleDelivery(double delay);
    void deliver(uint64_t generation);
    std::weak_ptr<CLLocationManagerDelegate> delegate_;
    CLLocationAccuracy desiredAccuracy_ = kCLLocationAccuracyBest;
    bool updating_ = false;
    bool registered_ = false;
    uint64_t generation_ = 0;
};

/*
 * Turns the simulator's state into delegate calls on the main queue. Starting to update schedules
 * a delayed delivery, which reads status and fix when it fires, not when it was scheduled. A
 * change in the simulator comes back through kvSimulatorChanged and schedules a fresh delivery
 * while the manager is updating. Each delivery carries a generation number and only the newest may
 * report, so rescheduling drops the ones still pending.
 */
#include "CoreLocation/CLLocationManager.h"

#include "CoreLocation/CLError.h"
#include "CoreLocation/KVLocationSimulator.h"
#include "Dispatch/Dispatch.h"
#include "Dispatch/KVClock.h"

OBJC_REGISTER(CLLocationManager);

CLLocationManager::~CLLocationManager() {
    if (registered_) KVLocationSimulator::removeManager(this);
}

bool CLLocationManager::locationServicesEnabled() { return KVLocationSimulator::servicesEnabled(); }

CLAuthorizationStatus CLLocationManager::authorizationStatus() { return KVLocationSimulator::authorizationStatus(); }

CLAccuracyAuthorization CLLocationManager::accuracyAuthorization() const {
    return KVLocationSimulator::accuracyAuthorization();
}

void CLLocationManager::registerOnce() {
    if (registered_) return;
    registered_ = true;
    // shared_from_this needs an owning shared_ptr, so a manager must be held by one before its
    // delegate is set or it is asked to start.
    KVLocationSimulator::addManager(std::static_pointer_cast<CLLocationManager>(shared_from_this()));
}

void CLLocationManager::setDelegate(const std::shared_ptr<CLLocationManagerDelegate>& delegate) {
    delegate_ = delegate;
    registerOnce();
}

void CLLocationManager::requestWhenInUseAuthorization() {
    registerOnce();
    KVLocationSimulator::recordAuthorizationRequest();
    if (!KVLocationSimulator::servicesEnabled()) return;
    if (KVLocationSimulator::authorizationStatus() != kCLAuthorizationStatusNotDetermined) return;
    const auto answer = KVLocationSimulator::authorizationAnswer();
    // This notifies every registered manager, which is why registerOnce comes first: the notice
    // restarts a delivery that gave up while the status was not determined.
    if (answer != kCLAuthorizationStatusNotDetermined) KVLocationSimulator::setAuthorizationStatus(answer);
}

void CLLocationManager::requestAlwaysAuthorization() { requestWhenInUseAuthorization(); }

void CLLocationManager::startUpdatingLocation() {
    registerOnce();
    updating_ = true;
    scheduleDelivery(KVLocationSimulator::fixDelay());
}

void CLLocationManager::stopUpdatingLocation() {
    updating_ = false;
    ++generation_;
}

void CLLocationManager::scheduleDelivery(double delay) {
    // A start makes this 1; a position change before the delay is over makes it 2. The block
    // holding 1 then returns early in deliver, and only the one holding 2 reports.
    const uint64_t generation = ++generation_;
    std::weak_ptr<NSObject> weakSelf = shared_from_this();
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, int64_t(delay * NSEC_PER_SEC)), dispatch_get_main_queue(),
                   [weakSelf, generation] {
                       if (auto self = std::static_pointer_cast<CLLocationManager>(weakSelf.lock())) {
                           self->deliver(generation);
                       }
                   });
}

void CLLocationManager::deliver(uint64_t generation) {
    if (!updating_ || generation != generation_) return;
    auto delegate = delegate_.lock();
    const auto status = KVLocationSimulator::authorizationStatus();
    if (!KVLocationSimulator::servicesEnabled() || status == kCLAuthorizationStatusDenied ||
        status == kCLAuthorizationStatusRestricted) {
        // Cleared before the delegate is called, so a delegate that starts updating again from
        // inside the callback is not switched off afterwards.
        updating_ = false;
        if (delegate) delegate->locationManagerDidFailWithError(*this, NSError::errorWithDomain(kCLErrorDomain, kCLErrorDenied));
        return;
    }
    if (status == kCLAuthorizationStatusNotDetermined) return;  // an answer to the question restarts delivery
    if (auto fix = KVLocationSimulator::fix()) {
        auto location = std::make_shared<CLLocation>(*fix, 0, KVLocationSimulator::fixAccuracy(), -1, KVClock::wallNow());
        if (delegate) delegate->locationManagerDidUpdateLocations(*this, {location});
    } else if (delegate) {
        delegate->locationManagerDidFailWithError(*this, NSError::errorWithDomain(kCLErrorDomain, kCLErrorLocationUnknown));
    }
}

void CLLocationManager::kvSimulatorChanged(bool authorizationChanged) {
    std::weak_ptr<NSObject> weakSelf = shared_from_this();
    // The caller may be on any thread; the hop keeps updating_ and generation_ on the main queue.
    dispatch_async(dispatch_get_main_queue(), [weakSelf, authorizationChanged] {
        auto self = std::static_pointer_cast<CLLocationManager>(weakSelf.lock());
        if (!self) return;
        if (authorizationChanged) {
            if (auto delegate = self->delegate_.lock()) delegate->locationManagerDidChangeAuthorization(*self);
        }
        // Tested after the delegate call, so a delegate that stops updating in the callback gets
        // no further delivery.
        if (self->updating_) self->scheduleDelivery(KVLocationSimulator::fixDelay());
    });
}

/*
 * Holds one process-wide state of the location services behind a single mutex and tells the
 * registered managers when it changes. Setting strings, from the environment or from configure, go
 * through apply, which edits a copy that is then stored whole. Changes to services, status or fix
 * are written under the lock and announced after it is released; the other setters only store a
 * value for the next read. Managers are held weakly, so being listed does not keep one alive.
 */
#include "CoreLocation/KVLocationSimulator.h"

#include <cstdlib>
#include <mutex>
#include <sstream>
#include <vector>

namespace {

struct State {
    bool enabled = true;
    CLAuthorizationStatus status = kCLAuthorizationStatusNotDetermined;
    CLAuthorizationStatus answer = kCLAuthorizationStatusAuthorizedWhenInUse;
    CLAccuracyAuthorization accuracy = CLAccuracyAuthorizationFullAccuracy;
    std::optional<CLLocationCoordinate2D> fix;
    CLLocationAccuracy fixAccuracy = 65;
    std::optional<CLPlacemark> placemark;
    double fixDelay = 0.3;
    double geocodeDelay = 0.2;
    int requests = 0;
};

std::mutex& mutex() {
    // Never deleted, like the state and the list below, so a manager destroyed late in process
    // exit can still take the lock and remove itself.
    static auto* m = new std::mutex;
    return *m;
}
State& state() {
    static auto* s = new State;
    return *s;
}
std::vector<std::weak_ptr<CLLocationManager>>& managers() {
    static auto* list = new std::vector<std::weak_ptr<CLLocationManager>>;
    return *list;
}

CLPlacemark placeIn(const std::string& province, const std::string& city, const std::string& district) {
    CLPlacemark place;
    place.country = "中国";
    place.ISOcountryCode = "CN";
    place.administrativeArea = province;
    // Without a city the province stands in for it: "31.2,121.5,上海市" gives 上海市 as the locality
    // too.
    place.locality = city.empty() ? province : city;
    place.subLocality = district;
    place.name = place.administrativeArea + place.locality + district;
    return place;
}

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    // An empty part between commas is kept, but one after a final comma is not: "31,121," yields
    // two parts, so it counts as having no province.
    for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
    return parts;
}

bool parseDouble(const std::string& text, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    // The whole text must be used up, so "31.2x" fails. Empty text needs its own test, because
    // strtod then stops at the terminator just as it does after a full number.
    return !text.empty() && end && *end == '\0';
}

// The start state, without KV_LOCATION.
State defaults() {
    State s;
    s.fix = CLLocationCoordinate2D{31.2304, 121.4737};
    s.placemark = placeIn("上海市", "上海市", "黄浦区");
    return s;
}

// Changes only the fields a setting speaks of and leaves the rest of s alone: "denied", for
// example, keeps the fix already there.
bool apply(State& s, const std::string& setting) {
    if (setting == "denied") {
        s.status = kCLAuthorizationStatusDenied;
    } else if (setting == "restricted") {
        s.status = kCLAuthorizationStatusRestricted;
    } else if (setting == "off") {
        s.enabled = false;
    } else if (setting == "nofix") {
        // The status has to be an authorised one, or a delivery would end at the permission checks
        // and not report the unknown location.
        s.status = kCLAuthorizationStatusAuthorizedWhenInUse;
        s.fix.reset();
    } else if (setting == "ask") {
        s.status = kCLAuthorizationStatusNotDetermined;
    } else {
        const auto parts = split(setting);
        double lat = 0, lng = 0;
        // Both numbers are parsed into locals and checked before s is touched, so a refused
        // setting leaves s as it was.
        if (parts.size() < 2 || !parseDouble(parts[0], lat) || !parseDouble(parts[1], lng)) return false;
        const CLLocationCoordinate2D c{lat, lng};
        if (!CLLocationCoordinate2DIsValid(c)) return false;
        s.status = kCLAuthorizationStatusAuthorizedWhenInUse;
        s.fix = c;
        if (parts.size() >= 3) {
            s.placemark = placeIn(parts[2], parts.size() >= 4 ? parts[3] : "", parts.size() >= 5 ? parts[4] : "");
        } else {
            // A bare coordinate drops the old place, so that the new point is not geocoded to the
            // previous one's names.
            s.placemark.reset();
        }
    }
    return true;
}

// Tells the registered managers (outside the lock).
void notify(bool authorizationChanged) {
    // Strong references keep the managers alive through the calls. The vector outlives the lock
    // because dropping a last reference runs the manager's destructor, which takes the same
    // non-recursive mutex.
    std::vector<std::shared_ptr<CLLocationManager>> live;
    {
        std::lock_guard lock(mutex());
        for (auto& weak : managers()) {
            if (auto m = weak.lock()) live.push_back(std::move(m));
        }
    }
    for (auto& m : live) m->kvSimulatorChanged(authorizationChanged);
}

}  // namespace

void KVLocationSimulator::reset() {
    std::lock_guard lock(mutex());
    State s = defaults();
    // A value apply refuses leaves the defaults in place. Registered managers stay listed and are
    // not told of the reset.
    if (const char* setting = std::getenv("KV_LOCATION"); setting && *setting) apply(s, setting);
    state() = s;
}

bool KVLocationSimulator::isValidSetting(const std::string& setting) {
    State s = defaults();
    return apply(s, setting);
}

bool KVLocationSimulator::configure(const std::string& setting) {
    bool changed = false;
    {
        std::lock_guard lock(mutex());
        State s = state();
        if (!apply(s, setting)) return false;
        state() = s;
        changed = true;
    }
    // Must follow the locked block, since notify locks the mutex again. Passing true covers a new
    // position as well: updating managers schedule a delivery either way.
    if (changed) notify(true);
    return true;
}

void KVLocationSimulator::setServicesEnabled(bool enabled) {
    {
        std::lock_guard lock(mutex());
        state().enabled = enabled;
    }
    notify(true);
}

void KVLocationSimulator::setAuthorizationStatus(CLAuthorizationStatus status) {
    {
        std::lock_guard lock(mutex());
        state().status = status;
    }
    // Sent even when the status is the one already set; there is no comparison with the old value.
    notify(true);
}

void KVLocationSimulator::setAuthorizationAnswer(CLAuthorizationStatus answer) {
    std::lock_guard lock(mutex());
    state().answer = answer;
}

void KVLocationSimulator::setAccuracyAuthorization(CLAccuracyAuthorization accuracy) {
    std::lock_guard lock(mutex());
    state().accuracy = accuracy;
}

void KVLocationSimulator::setFix(std::optional<CLLocationCoordinate2D> coordinate, CLLocationAccuracy accuracy) {
    {
        std::lock_guard lock(mutex());
        state().fix = coordinate;
        state().fixAccuracy = accuracy;
    }
    // False skips the authorisation callback; only managers that are updating react, with a new
    // delivery.
    notify(false);
}

void KVLocationSimulator::setPlacemark(std::optional<CLPlacemark> placemark) {
    std::lock_guard lock(mutex());
    state().placemark = std::move(placemark);
}

void KVLocationSimulator::setFixDelay(double seconds) {
    std::lock_guard lock(mutex());
    state().fixDelay = seconds;
}

void KVLocationSimulator::setGeocodeDelay(double seconds) {
    std::lock_guard lock(mutex());
    state().geocodeDelay = seconds;
}

// The value is copied out before the guard unlocks. Each reader locks on its own, so two reads in
// a row may straddle a change.
#define KV_READ(expr)                 \
    std::lock_guard lock(mutex()); \
    return state().expr

bool KVLocationSimulator::servicesEnabled() { KV_READ(enabled); }
CLAuthorizationStatus KVLocationSimulator::authorizationStatus() { KV_READ(status); }
CLAuthorizationStatus KVLocationSimulator::authorizationAnswer() { KV_READ(answer); }
CLAccuracyAuthorization KVLocationSimulator::accuracyAuthorization() { KV_READ(accuracy); }
std::optional<CLLocationCoordinate2D> KVLocationSimulator::fix() { KV_READ(fix); }
CLLocationAccuracy KVLocationSimulator::fixAccuracy() { KV_READ(fixAccuracy); }
double KVLocationSimulator::fixDelay() { KV_READ(fixDelay); }
double KVLocationSimulator::geocodeDelay() { KV_READ(geocodeDelay); }
int KVLocationSimulator::authorizationRequests() { KV_READ(requests); }
#undef KV_READ

CLPlacemarkPtr KVLocationSimulator::placemarkFor(CLLocationCoordinate2D coordinate) {
    std::lock_guard lock(mutex());
    if (!state().placemark) return nullptr;
    // A copy, so that stamping the coordinate alters neither the stored place nor placemarks
    // handed out earlier.
    auto place = std::make_shared<CLPlacemark>(*state().placemark);
    place->coordinate = coordinate;
    return place;
}

void KVLocationSimulator::recordAuthorizationRequest() {
    std::lock_guard lock(mutex());
    ++state().requests;
}

void KVLocationSimulator::addManager(const std::shared_ptr<CLLocationManager>& manager) {
    std::lock_guard lock(mutex());
    auto& list = managers();
    // Drops expired entries only; a manager added twice would be listed and told twice, which its
    // own registered_ flag prevents.
    std::erase_if(list, [](const std::weak_ptr<CLLocationManager>& w) { return w.expired(); });
    list.push_back(manager);
}

void KVLocationSimulator::removeManager(const CLLocationManager* manager) {
    std::lock_guard lock(mutex());
    std::erase_if(managers(), [manager](const std::weak_ptr<CLLocationManager>& w) {
        auto m = w.lock();
        // When called from a manager's destructor its weak pointer has already expired, so it is
        // the first test that removes it, along with any other expired entry.
        return !m || m.get() == manager;
    });
}

namespace {
// The start state is in place before anything asks.
const bool kStarted = (KVLocationSimulator::reset(), true);
}  // namespace

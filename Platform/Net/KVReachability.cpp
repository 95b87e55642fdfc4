/*
 * Keeps a reachability status in an atomic, so any thread may read or set it, and announces
 * changes on the main thread.
 */
#include "Net/KVReachability.h"

#include <cstdlib>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSNotificationCenter.h"

OBJC_REGISTER(KVReachability);

namespace {

// An unset variable, "wifi" and any unrecognised text all end in Wi-Fi.
KVReachabilityStatus initialStatus() {
    const char* setting = std::getenv("KV_REACHABILITY");
    std::string value = setting ? setting : "";
    if (value == "none") return KVReachabilityStatus::NotReachable;
    if (value == "wwan") return KVReachabilityStatus::ReachableViaWWAN;
    if (value == "unknown") return KVReachabilityStatus::Unknown;
    return KVReachabilityStatus::ReachableViaWiFi;
}

}  // namespace

KVReachability::KVReachability() : status_(initialStatus()) {}

std::shared_ptr<KVReachability> KVReachability::sharedReachability() {
    static const auto reachability = std::make_shared<KVReachability>();
    return reachability;
}

bool KVReachability::isReachable() const {
    auto s = status();
    return s == KVReachabilityStatus::ReachableViaWiFi || s == KVReachabilityStatus::ReachableViaWWAN;
}

void KVReachability::setStatus(KVReachabilityStatus status) {
    // The exchange stores and compares in one step, so when two threads set the same new status
    // only one of them posts.
    if (status_.exchange(status) == status) return;
    auto self = self_as<KVReachability>();
    // The status is captured by value: a queued notification reports its own change even if
    // another has followed.
    auto post = [self, status] {
        NSNotificationCenter::defaultCenter()->postNotificationName(KVReachabilityDidChangeNotification, self,
                                                                    {{KVReachabilityStatusKey, status}});
    };
    if (KVIsMainThread()) {
        post();
    } else {
        dispatch_async(dispatch_get_main_queue(), post);
    }
}

// The device's network reachability. This machine is always on its network,
// so the state is a setting: reachable through Wi-Fi unless the environment
// variable KV_REACHABILITY ("none", "wifi", "wwan" or "unknown") or a call of
// setStatus() says otherwise. While the status is NotReachable, URL session
// tasks fail at once with NSURLErrorNotConnectedToInternet (Unknown lets them
// try).
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "Runtime/Runtime.h"

enum class KVReachabilityStatus : long {
    Unknown = -1,
    NotReachable = 0,
    ReachableViaWWAN = 1,
    ReachableViaWiFi = 2,
};

// Posted on the main thread when the status changes; the user info holds the
// new status under KVReachabilityStatusKey as a KVReachabilityStatus.
inline const std::string KVReachabilityDidChangeNotification = "KVReachabilityDidChangeNotification";
inline const std::string KVReachabilityStatusKey = "KVReachabilityStatusKey";

class KVReachability : public NSObject {
    OBJC_CLASS(KVReachability, NSObject)
public:
    static std::shared_ptr<KVReachability> sharedReachability();
    // The values KV_REACHABILITY takes.
    static bool isValidSetting(const std::string& value) {
        return value == "none" || value == "wifi" || value == "wwan" || value == "unknown";
    }

    KVReachabilityStatus status() const { return status_.load(); }
    // True for the two reachable states.
    bool isReachable() const;
    bool isReachableViaWiFi() const { return status() == KVReachabilityStatus::ReachableViaWiFi; }
    bool isReachableViaWWAN() const { return status() == KVReachabilityStatus::ReachableViaWWAN; }

    // Changes the state (tests, device settings). A change posts
    // KVReachabilityDidChangeNotification on the main thread: at once when
    // called there, else through the main queue.
    void setStatus(KVReachabilityStatus status);

    KVReachability();

private:
    std::atomic<KVReachabilityStatus> status_;
};

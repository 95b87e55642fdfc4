// The app's network service: registered in QVMediator under
// "QVNetServiceProtocol" at launch, it fills the session headers of the
// logged-in user and reacts to the server codes that concern the whole app
// (forced upgrade, forced logout) before the caller sees the failure.
//
// The member session and the upgrade check live in modules built on top of
// this one, so they reach it the other way round: each installs its part
// here (setUserSessionHooks, setForcedUpgradeHook), typically from a
// load-time registration in its own library. A part not installed is
// skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "QVNetworking/QVBaseRequest.h"
#include "QVNetworking/QVNetBaseModel.h"
#include "QVNetworking/QVServerCodes.h"
#include "Runtime/Runtime.h"

// What the service needs of the member session (+[QVUserManager currentUser]
// and +[QVUserManager logout]).
struct QVNetUserSessionHooks {
    std::function<std::string()> currentUserToken;  // "" when nobody is logged in
    std::function<long()> currentUserTag;           // 0 when nobody is logged in
    std::function<void()> logout;                   // callable from any thread
};

// The forced-upgrade check (-[JQVersionCheck check:] with a JQVersionModel
// made from the envelope's data). Called on the main queue with the
// envelope's `data` as it came (maybe not an object: then the check runs
// without a version model).
using QVNetForcedUpgradeHook = std::function<void(const nlohmann::json& data)>;

class QVNetworkingConfig : public NSObject {
    OBJC_CLASS(QVNetworkingConfig, NSObject)
public:
    // The shared instance; creating it starts the reachability monitoring
    // that QVNetConfig::currentNetworkType reads.
    static std::shared_ptr<QVNetworkingConfig> instance();

    // The launch hook: registers the shared instance under
    // "QVNetServiceProtocol", sets "QV-Token" when the user has one, and
    // sets "QV-User-Tag" ("%ld", "0" when nobody is logged in).
    static void apply();

    // The interceptor (the protocol's one method; also in the runtime table
    // under "requestIntercept:httpCode:response:"). Looks only at the
    // envelope's code: kQVNetForcedUpgradeCode (4820) schedules the upgrade
    // check on the main queue, kQVNetForcedLogoutCode and
    // kQVNetForcedLogoutCode2 (4011, 4012) log the user out on the calling
    // thread; both answer true. Anything else, or no envelope, answers false.
    bool requestIntercept(const std::shared_ptr<QVBaseRequest>& request, int64_t httpCode,
                          const std::shared_ptr<QVNetBaseModel>& response);

    static void setUserSessionHooks(QVNetUserSessionHooks hooks);
    static void setForcedUpgradeHook(QVNetForcedUpgradeHook hook);

    QVNetworkingConfig();
};

/*
 * Connects the session and upgrade hooks to the network layer. The hooks sit in one process-wide
 * store behind a mutex; the setters fill it, and apply and requestIntercept read it, so a hook
 * takes effect only if it is installed before the moment of reading. apply takes the token and tag
 * once per call, while the interceptor looks up its hook for each matching code.
 */
#include "QVNetworking/QVNetworkingConfig.h"

#include <mutex>

#include "Dispatch/Dispatch.h"
#include "QVNetworking/QVMediator.h"
#include "QVNetworking/QVNetConfig.h"

OBJC_REGISTER(QVNetworkingConfig, [](objc::Class* cls) {
    cls->addProtocol(kQVNetServiceProtocol);
    cls->addMethod(kQVRequestInterceptSelector, &QVNetworkingConfig::requestIntercept);
});

namespace {

struct Hooks {
    std::mutex mutex;
    QVNetUserSessionHooks session;
    QVNetForcedUpgradeHook upgrade;
};
Hooks& hooks() {
    // Built on first use, so a load-time registration in another library can install hooks
    // whatever the order of static initialization.
    static Hooks h;
    return h;
}

QVNetUserSessionHooks sessionHooks() {
    // Returns a copy so that callers run the hooks after the lock is released; a hook that called
    // a setter under this non-recursive mutex would deadlock.
    std::lock_guard guard(hooks().mutex);
    return hooks().session;
}

}  // namespace

QVNetworkingConfig::QVNetworkingConfig() {
    QVNetConfig::startMonitoringReachability();
}

std::shared_ptr<QVNetworkingConfig> QVNetworkingConfig::instance() {
    static const std::shared_ptr<QVNetworkingConfig> shared = std::make_shared<QVNetworkingConfig>();
    return shared;
}

void QVNetworkingConfig::apply() {
    QVMediator::sharedInstance()->registerService(instance(), kQVNetServiceProtocol);
    const QVNetUserSessionHooks session = sessionHooks();
    auto config = QVNetConfig::sharedInstance();
    const std::string token = session.currentUserToken ? session.currentUserToken() : std::string();
    if (!token.empty()) config->setBaseHeadersObject(token, kQVHeaderToken);
    const long tag = session.currentUserTag ? session.currentUserTag() : 0;
    config->setBaseHeadersObject(std::to_string(tag), kQVHeaderUserTag);
}

bool QVNetworkingConfig::requestIntercept(const std::shared_ptr<QVBaseRequest>&, int64_t,
                                          const std::shared_ptr<QVNetBaseModel>& response) {
    const int32_t code = response ? response->code() : 0;
    if (code == kQVNetForcedUpgradeCode) {
        nlohmann::json data = response->data();
        dispatch_async(dispatch_get_main_queue(), [data = std::move(data)] {
            QVNetForcedUpgradeHook hook;
            {
                // The hook is read when the block runs, not when it is queued, so one installed in
                // between still counts.
                std::lock_guard guard(hooks().mutex);
                hook = hooks().upgrade;
            }
            if (hook) hook(data);
        });
        return true;
    }
    if (code == kQVNetForcedLogoutCode || code == kQVNetForcedLogoutCode2) {
        if (auto logout = sessionHooks().logout) logout();
        return true;
    }
    return false;
}

void QVNetworkingConfig::setUserSessionHooks(QVNetUserSessionHooks session) {
    // Replaces the whole set: a member left empty here drops the hook installed before.
    std::lock_guard guard(hooks().mutex);
    hooks().session = std::move(session);
}

void QVNetworkingConfig::setForcedUpgradeHook(QVNetForcedUpgradeHook hook) {
    std::lock_guard guard(hooks().mutex);
    hooks().upgrade = std::move(hook);
}

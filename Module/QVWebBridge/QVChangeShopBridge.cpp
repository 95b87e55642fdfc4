/*
 * Hands a page's shop-change request to a replaceable keeper function, then opens the native
 * screen. The keeper is process-wide state behind one mutex, and the reply function it receives
 * may run after the handler has returned.
 */
#include "QVWebBridge/QVChangeShopBridge.h"

#include <mutex>

#include "Foundation/NSLog.h"
#include "JQRouter/JQRouter.h"
#include "QVWebBridge/QVWebBridgeReply.h"

OBJC_REGISTER(QVChangeShopBridge, [](objc::Class* cls) { JQ_NATIVE_HANDLER(cls, QVChangeShopBridge, changeShop); });

namespace {

std::mutex& keeperMutex() {
    static std::mutex mutex;
    return mutex;
}

QVChangeShopBridge::PendingChangeKeeper& keeperStorage() {
    // Allocated once and not deleted, so it stays valid while static objects are destroyed at
    // exit.
    static auto* keeper = new QVChangeShopBridge::PendingChangeKeeper;
    return *keeper;
}

}  // namespace

void QVChangeShopBridge::setPendingChangeKeeper(PendingChangeKeeper keeper) {
    std::lock_guard lock(keeperMutex());
    keeperStorage() = std::move(keeper);
}

void QVChangeShopBridge::changeShop(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback) {
    if (!data.is_object()) return QVBridgeAnswer(callback, QVBridgeReply(500, "没有入参！"));
    // Copied under the lock but called after its release: a keeper that called
    // setPendingChangeKeeper would otherwise deadlock.
    PendingChangeKeeper keeper;
    {
        std::lock_guard lock(keeperMutex());
        keeper = keeperStorage();
    }
    if (keeper) {
        keeper(data, [callback](const nlohmann::json& reply) { QVBridgeAnswer(callback, reply); });
    } else {
        NSLog("QVChangeShopBridge: no keeper for the pending shop change; the page will not be answered");
    }
    // A fixed address: nothing the page sent goes into it.
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://changeshop");
}

/*
 * Gives a module access to its bridge and links native notifications to its event methods. The
 * accessors go from the weakly held bridge to its context or service and on to the views and
 * controllers, and give null, or 0 for the bridge type, once the bridge is gone. For events,
 * registerEvent maps an event name to a notification name, and addEventListener observes that
 * notification and sends it on to the module's method for the event.
 */
#include "NRPC/JQNativeModule.h"

#include "NRPC/JQNativeBridgeContext.h"
#include "NRPC/JQNativeBridgeProtocol.h"
#include "NRPC/JQNativeBridgeService.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"

OBJC_REGISTER(JQNativeModule, [](objc::Class* cls) {
    // -1 has all bits set, so the manager's bitwise test passes for any bridge type but 0.
    cls->addClassMethod("supportedServices", objc::IMP::of<int64_t(), objc::Class*>([](objc::Class*) -> int64_t { return -1; }));
});

JQNativeModule::~JQNativeModule() {
    if (observerToken_) NSNotificationCenter::defaultCenter()->removeObserver(observerToken_);
}

void JQNativeModule::initWithBridge(const std::weak_ptr<JQNativeBridgeProtocol>& bridge) {
    bridge_ = bridge;
    // Events must be registered after this call, since it empties the map.
    eventMap_.clear();
}

int64_t JQNativeModule::supportedServicesOfClass(objc::Class* cls) {
    // 0 shares no bit with any bridge type, so such a class is never admitted.
    if (!cls || !cls->respondsToSelector("supportedServices")) return 0;
    return objc::sendClass<int64_t()>(cls, "supportedServices");
}

std::shared_ptr<JQNativeBridgeContext> JQNativeModule::context() const {
    auto bridge = bridge_.lock();
    return bridge ? bridge->nativeBridgeContext() : nullptr;
}

std::shared_ptr<JQNativeBridgeService> JQNativeModule::service() const {
    auto bridge = bridge_.lock();
    return bridge ? bridge->nativeBridgeService() : nullptr;
}

std::shared_ptr<UIViewController> JQNativeModule::viewController() const {
    auto ctx = context();
    return ctx ? ctx->viewController() : nullptr;
}

std::shared_ptr<UINavigationController> JQNativeModule::navigationController() const {
    auto ctx = context();
    return ctx ? ctx->navigationController() : nullptr;
}

std::shared_ptr<UIView> JQNativeModule::view() const {
    auto ctx = context();
    return ctx ? ctx->containerView() : nullptr;
}

std::shared_ptr<UINavigationItem> JQNativeModule::navigationItem() const {
    auto controller = viewController();
    return controller ? controller->navigationItem() : nullptr;
}

std::shared_ptr<UINavigationBar> JQNativeModule::navigationBar() const {
    auto navigation = navigationController();
    return navigation ? navigation->navigationBar() : nullptr;
}

int64_t JQNativeModule::bridgeType() const {
    auto ctx = context();
    return ctx ? ctx->bridgeType() : 0;
}

void JQNativeModule::registerEvent(const std::string& eventName, const std::string& notificationName) {
    eventMap_[eventName] = notificationName;
}

void JQNativeModule::addEventListener(const std::string& eventName) {
    auto it = eventMap_.find(eventName);
    // An event without a notification name is ignored, with no error to the caller.
    if (it == eventMap_.end() || it->second.empty()) return;
    if (!observerToken_) observerToken_ = std::make_shared<NSObject>();
    // Held weakly so that the observer does not keep the module alive; a notification that comes
    // after its end does nothing.
    std::weak_ptr<NSObject> weakSelf = weak_from_this();
    SEL selector = eventName + kJQNativeEventSuffix;
    // Each call adds an observer without looking for an earlier one. JQNativeModuleEvent therefore
    // calls down here only while it counts no listener for the event.
    NSNotificationCenter::defaultCenter()->addObserver(
        observerToken_,
        [weakSelf, selector](const NSNotification& notification) {
            if (auto self = weakSelf.lock()) objc::send<JQNativeBridgeEventSignature>(self.get(), selector, notification);
        },
        it->second, nullptr);
}

void JQNativeModule::removeEventListener(const std::string& eventName) {
    auto it = eventMap_.find(eventName);
    if (it == eventMap_.end() || it->second.empty() || !observerToken_) return;
    // Removal goes by token and notification name; the token is kept for later subscriptions.
    NSNotificationCenter::defaultCenter()->removeObserver(observerToken_, it->second, nullptr);
}

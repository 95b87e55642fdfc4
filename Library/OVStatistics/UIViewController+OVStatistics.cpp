/*
 * Hooks controller appearance into the statistics recorder and keeps per-controller data in
 * associated objects. Loading the library registers the page identity methods and replaces the
 * appearance method; from then on an appearing controller runs the earlier implementation first
 * and ovs_viewDidAppear second. That step hands the recorder the controller and a callback that
 * sends the view event. The identity is read through a runtime message, which ends in
 * storedPageScheme unless a class overrides it. One mutex guards the three associated slots.
 */
#include "OVStatistics/UIViewController+OVStatistics.h"

#include <mutex>

#include "LWHook/LWHook.h"
#include "OVStatistics/OVStatistics.h"
#include "OVStatistics/Util/NSString+OVS.h"
#include "UIKit/UIViewController.h"

namespace {

char pageSchemeKey;
char hasStatisticsKey;
char ovssourceKey;

// The mutex is allocated and never freed, so it can be used during static initialization and still
// exists while other static objects are being destroyed at exit.
std::mutex& vcSlotMutex() {
    static std::mutex* const mutex = new std::mutex;
    return *mutex;
}

// The category's "pageScheme": the stored identity, made on first use.
OVSPageSchemePtr storedPageScheme(UIViewController& controller) {
    // The lock spans the lookup and the store, so two threads asking at once get the same identity
    // instead of each making one.
    std::lock_guard lock(vcSlotMutex());
    const std::any stored = controller.associatedObject(&pageSchemeKey);
    // A stored null pointer counts as absent, just like an empty slot, and leads to a new
    // identity.
    if (const auto* scheme = std::any_cast<OVSPageSchemePtr>(&stored); scheme && *scheme) return *scheme;
    std::string text;
    // A controller that does not answer "schemeUrl" still gets an identity, made from an empty
    // text. The text is read only here, so a later change of it does not alter an identity already
    // stored.
    if (controller.respondsToSelector("schemeUrl")) text = objc::send<OVSSchemeUrlSig>(&controller, "schemeUrl");
    auto scheme = OVSPageScheme::create(text, controller.self_as<UIViewController>());
    controller.setAssociatedObject(&pageSchemeKey, scheme);
    return scheme;
}

// Gives UIViewController the runtime methods of the identity, so that a
// subclass can answer "pageScheme" itself and still reach this one.
void addPageSchemeMethods() {
    static std::once_flag once;
    std::call_once(once, [] {
        objc::Class* cls = UIViewController::class_();
        cls->addInstanceMethod("pageScheme", objc::IMP::of<OVSPageSchemeSig>([](NSObject* self) {
                                   return storedPageScheme(*static_cast<UIViewController*>(self));
                               }));
        cls->addInstanceMethod("setPageScheme:", objc::IMP::of<OVSSetPageSchemeSig>(
                                                     [](NSObject* self, const std::shared_ptr<OVSPageScheme>& scheme) {
                                                         ovs_setPageScheme(*static_cast<UIViewController*>(self), scheme);
                                                     }));
        objc::registerProtocol(OVStatisticsVCProtocol, {"NSObject"});
    });
}

}  // namespace

OVSPageSchemePtr ovs_pageScheme(UIViewController& controller) {
    // The methods must be registered before the message is sent, as this function may be called
    // before the load step below has run.
    addPageSchemeMethods();
    return objc::send<OVSPageSchemeSig>(&controller, "pageScheme");
}

void ovs_setPageScheme(UIViewController& controller, const OVSPageSchemePtr& scheme) {
    std::lock_guard lock(vcSlotMutex());
    // A null scheme empties the slot, so the next read through storedPageScheme creates a fresh
    // identity.
    controller.setAssociatedObject(&pageSchemeKey, scheme ? std::any(scheme) : std::any());
}

// The slot holds a shared pointer to the JSON value, so changes made through the returned
// reference are seen by later calls. The lock covers finding or creating the slot, not what the
// caller then does with the reference.
nlohmann::json& ovs_hasStatistics(UIViewController& controller) {
    std::lock_guard lock(vcSlotMutex());
    std::any stored = controller.associatedObject(&hasStatisticsKey);
    if (auto* slot = std::any_cast<std::shared_ptr<nlohmann::json>>(&stored)) return **slot;
    auto slot = std::make_shared<nlohmann::json>(nlohmann::json::object());
    controller.setAssociatedObject(&hasStatisticsKey, slot);
    return *slot;
}

std::shared_ptr<void> ovs_ovssource(UIViewController& controller) {
    std::lock_guard lock(vcSlotMutex());
    const std::any stored = controller.associatedObject(&ovssourceKey);
    // The cast succeeds only for exactly this pointer type, which is why the setter takes and
    // stores a shared_ptr<void> whatever the object is.
    const auto* source = std::any_cast<std::shared_ptr<void>>(&stored);
    return source ? *source : nullptr;
}

void ovs_setOvssource(UIViewController& controller, std::shared_ptr<void> source) {
    std::lock_guard lock(vcSlotMutex());
    controller.setAssociatedObject(&ovssourceKey, source ? std::any(std::move(source)) : std::any());
}

void ovs_viewDidAppear(UIViewController& controller) {
    if (!controller.respondsToSelector("schemeUrl")) return;
    const std::string scheme = objc::send<OVSSchemeUrlSig>(&controller, "schemeUrl");
    if (scheme.empty()) return;
    auto shared = controller.self_as<UIViewController>();
    // The callback holds the controller weakly, so keeping the callback does not keep the screen
    // alive; if the screen is gone when it runs, nothing is recorded.
    std::weak_ptr<UIViewController> weak = shared;
    OVStatistics::sharedInstance()->ovsviewDidAppear(shared, [weak] {
        auto screen = weak.lock();
        if (!screen) return;
        // A controller with its own launch report replaces the default event. Otherwise the scheme
        // is read again at this moment, and a host of "home" is recorded as "view_home"; a text
        // without a host records nothing.
        if (screen->respondsToSelector("statisticsViewLaunch")) {
            objc::send<OVSStatisticsViewLaunchSig>(screen.get(), "statisticsViewLaunch");
            return;
        }
        const std::string text = objc::send<OVSSchemeUrlSig>(screen.get(), "schemeUrl");
        const std::string host = ovs_schemeHost(text);
        if (!host.empty()) OVStatistics::sharedInstance()->recordEvent("view_" + host);
    });
}

void UIViewController_OVStatisticsLoad() {
    addPageSchemeMethods();
    // Tried at load time and again when the recorder is made: this library's
    // load-time code may run before the controller class has its methods.
    static std::mutex mutex;
    static bool done = false;
    std::lock_guard lock(mutex);
    if (done) return;
    {
        objc::IMP platform;
        // The replacement has to exist before the implementation it replaces is known. It
        // therefore reads that one through this shared holder, which is filled once the swap has
        // succeeded.
        auto holder = std::make_shared<objc::IMP>();
        const objc::IMP body = objc::IMP::of<UIViewControllerAppearanceSig>([holder](NSObject* self, bool animated) {
            if (const auto* own = holder->target<UIViewControllerAppearanceSig>()) (*own)(self, animated);
            if (auto* controller = dynamic_cast<UIViewController*>(self)) ovs_viewDidAppear(*controller);
        });
        if (LWReplaceMethodImplementation(UIViewController::class_(), false, "viewDidAppear:", body, &platform)) {
            *holder = platform;
            // Keeps the replaced implementation reachable under a name of its own. The flag after
            // it is set only on success, so a failed attempt leaves the next call free to try
            // again.
            UIViewController::class_()->addInstanceMethod("ovs_viewDidAppear:", platform);
            done = true;
        }
    }
}

namespace {

// The swap happens when the library loads, before any screen is shown.
const bool installed = (UIViewController_OVStatisticsLoad(), true);

}  // namespace

/*
 * Registers and removes key-value observations, keeping two sets of books and the platform's
 * registration in step. lw_addObserver records the pair with the target's and the observer's
 * managers and then calls addObserver, which wraps the delivery in a block; lw_removeObserver goes
 * through the same stations in the same order. The platform functions keep a list of tokens
 * attached to the target, since the runtime removes by token while callers name an observer, a key
 * path and a context.
 */
#include "LWCommonUtility/NSObject+LWKVO.h"

#include <algorithm>

#include "Foundation/NSLog.h"
#include "LWCommonUtility/LWObservationBooks.h"

namespace {

const char kPlatformRegistrationsKey = 0;

struct PlatformRegistration {
    // Compared by address only and not dereferenced here; it does not keep the observer alive.
    const NSObject* observer;
    std::string keyPath;
    void* context;
    NSObject::ObservationToken token;
};
using PlatformRegistrations = std::vector<PlatformRegistration>;

}  // namespace

namespace lw_kvo_platform {

void addObserver(NSObject& target, const id& observer, const std::string& keyPath, uint64_t options, void* context) {
    // The block must not own the observer, or the observer could not be destroyed, and so end its
    // observations, while the target lived.
    std::weak_ptr<NSObject> weakObserver = observer;
    const auto token = target.addObserverForKeyPath(
        keyPath, [weakObserver, keyPath, options, context](NSObject& object, const objc::KeyValueChange& change) {
            id receiver = weakObserver.lock();
            if (!receiver || !receiver->respondsToSelector(kLWObserveValueSelector)) return;
            // The change arrives const, so a copy is made from which the values the options did
            // not ask for can be removed.
            objc::KeyValueChange delivered = change;
            if (!(options & NSKeyValueObservingOptionOld)) delivered.oldValue.reset();
            if (!(options & NSKeyValueObservingOptionNew)) delivered.newValue.reset();
            objc::send<LWObserveValueSignature>(receiver.get(), kLWObserveValueSelector, keyPath, &object, delivered,
                                                context);
        });
    auto registrations = lw_kvo_detail::attached<PlatformRegistrations>(target, &kPlatformRegistrationsKey, true);
    registrations->push_back({observer.get(), keyPath, context, token});
}

bool removeObserver(NSObject& target, const NSObject* observer, const std::string& keyPath, void* context) {
    auto registrations = lw_kvo_detail::attached<PlatformRegistrations>(target, &kPlatformRegistrationsKey, false);
    if (!registrations) return false;
    auto it = std::find_if(registrations->rbegin(), registrations->rend(), [&](const PlatformRegistration& r) {
        return r.observer == observer && r.keyPath == keyPath && r.context == context;
    });
    if (it == registrations->rend()) return false;
    target.removeObserver(it->token);
    // A reverse iterator's base lies one past its element, so it is advanced once first: for a
    // match at index 2, next(it) stands at 1 and its base at 2.
    registrations->erase(std::next(it).base());
    return true;
}

}  // namespace lw_kvo_platform

// ------------------------------------------------------------------ front end

void lw_addObserver(NSObject& target, const id& observer, const std::optional<std::string>& keyPath,
                    uint64_t options, void* context) {
    if (!observer || !keyPath) {
        NSLog("Observer or keyPath can not be nil");
        return;
    }
    auto targetBooks = LWObserverInfosManager::of(target, true);
    auto observerBooks = LWTargetInfosManager::of(*observer, true);
    // Both books must accept before the platform is told, so that a live registration has records
    // through which either destructor can find it.
    if (!targetBooks->addInformationWithObserver(observer.get(), &target, *keyPath, options, context)) return;
    if (!observerBooks->addInformationWithTarget(&target, observer.get(), *keyPath, options, context)) return;
    lw_kvo_platform::addObserver(target, observer, *keyPath, options, context);
}

void lw_removeObserver(NSObject& target, const id& observer, const std::optional<std::string>& keyPath,
                       void* context) {
    if (!observer) return;
    // Looked up without creating: when either side has no books there is nothing to remove, and
    // the call returns without a log line.
    auto targetBooks = LWObserverInfosManager::of(target, false);
    auto observerBooks = LWTargetInfosManager::of(*observer, false);
    if (!targetBooks || !observerBooks) return;
    if (!keyPath) {
        // A nil key path names no observation; the books say so as for any
        // unknown one.
        if (targetBooks->target != &target) NSLog("Parameter target is wrong!");
        else lw_kvo_detail::logNotRegistered(&target);
        return;
    }
    if (!targetBooks->removeInformationWithObserver(observer.get(), &target, *keyPath, context)) return;
    if (!observerBooks->removeInformationWithTarget(&target, observer.get(), *keyPath, context)) return;
    lw_kvo_platform::removeObserver(target, observer.get(), *keyPath, context);
}

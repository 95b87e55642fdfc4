#include "LWCommonUtility/NSObject+LWKVO.h"

#include <algorithm>

#include "Foundation/NSLog.h"

OBJC_REGISTER(LWObserverInformation);
OBJC_REGISTER(LWObserverInfosManager);
OBJC_REGISTER(LWTargetInfosManager);

namespace {

const char kObserverInfosManagerKey = 0;
const char kTargetInfosManagerKey = 0;
const char kPlatformRegistrationsKey = 0;

void logNotRegistered(const NSObject* target) {
    NSLog("Warning: Observer is not register for the keyPath of target<%lx>",
          static_cast<unsigned long>(reinterpret_cast<uintptr_t>(target)));
}

// Finds the first record that matches without options; drops it.
bool dropFirstMatching(std::vector<LWObserverInformationPtr>& infos, const LWObserverInformation& probe) {
    auto it = std::find_if(infos.begin(), infos.end(),
                           [&](const LWObserverInformationPtr& info) { return info->isEqualWithoutOptions(probe); });
    if (it == infos.end()) return false;
    infos.erase(it);
    return true;
}

// Drops the first record equal in all five fields, unregistering it from
// the platform first unless its target is being destroyed (its observations
// go with it, and it must not be touched any more).
bool removeEqual(std::vector<LWObserverInformationPtr>& infos, const LWObserverInformation& information,
                 bool targetAlive) {
    auto it = std::find_if(infos.begin(), infos.end(),
                           [&](const LWObserverInformationPtr& info) { return info->isEqual(&information); });
    if (it == infos.end()) {
        logNotRegistered(information.target);
        return false;
    }
    const LWObserverInformationPtr record = *it;
    if (targetAlive && record->target) {
        lw_kvo_platform::removeObserver(*record->target, record->observer, record->keyPath, record->context);
    }
    infos.erase(std::find(infos.begin(), infos.end(), record));
    return true;
}

bool appendUnlessEqual(std::vector<LWObserverInformationPtr>& infos, const LWObserverInformationPtr& information) {
    const bool present = std::any_of(infos.begin(), infos.end(), [&](const LWObserverInformationPtr& info) {
        return info->isEqual(information.get());
    });
    if (present) {
        NSLog("Warning: Already has a same observe Information, you cannot register again");
        return false;
    }
    infos.push_back(information);
    return true;
}

template <class Manager>
std::shared_ptr<Manager> attached(NSObject& object, const void* key, bool create) {
    const std::any value = object.associatedObject(key);
    if (const auto* manager = std::any_cast<std::shared_ptr<Manager>>(&value)) return *manager;
    if (!create) return nullptr;
    auto manager = std::make_shared<Manager>();
    object.setAssociatedObject(key, manager, objc::AssociationPolicy::RetainNonatomic);
    return manager;
}

// ------------------------------------------------------------------ the platform's registrations

struct PlatformRegistration {
    const NSObject* observer;
    std::string keyPath;
    void* context;
    NSObject::ObservationToken token;
};
using PlatformRegistrations = std::vector<PlatformRegistration>;

}  // namespace

namespace lw_kvo_platform {

void addObserver(NSObject& target, const id& observer, const std::string& keyPath, uint64_t options, void* context) {
    std::weak_ptr<NSObject> weakObserver = observer;
    const auto token = target.addObserverForKeyPath(
        keyPath, [weakObserver, keyPath, options, context](NSObject& object, const objc::KeyValueChange& change) {
            id receiver = weakObserver.lock();
            if (!receiver || !receiver->respondsToSelector(kLWObserveValueSelector)) return;
            objc::KeyValueChange delivered = change;
            if (!(options & NSKeyValueObservingOptionOld)) delivered.oldValue.reset();
            if (!(options & NSKeyValueObservingOptionNew)) delivered.newValue.reset();
            objc::send<LWObserveValueSignature>(receiver.get(), kLWObserveValueSelector, keyPath, &object, delivered,
                                                context);
        });
    auto registrations = attached<PlatformRegistrations>(target, &kPlatformRegistrationsKey, true);
    registrations->push_back({observer.get(), keyPath, context, token});
}

bool removeObserver(NSObject& target, const NSObject* observer, const std::string& keyPath, void* context) {
    auto registrations = attached<PlatformRegistrations>(target, &kPlatformRegistrationsKey, false);
    if (!registrations) return false;
    auto it = std::find_if(registrations->rbegin(), registrations->rend(), [&](const PlatformRegistration& r) {
        return r.observer == observer && r.keyPath == keyPath && r.context == context;
    });
    if (it == registrations->rend()) return false;
    target.removeObserver(it->token);
    registrations->erase(std::next(it).base());
    return true;
}

}  // namespace lw_kvo_platform

// ------------------------------------------------------------------ records

bool LWObserverInformation::isEqual(const NSObject* other) const {
    const auto* info = dynamic_cast<const LWObserverInformation*>(other);
    if (!info) return other == this;
    return isEqualWithoutOptions(*info) && options == info->options;
}

bool LWObserverInformation::isEqualWithoutOptions(const LWObserverInformation& other) const {
    return observer == other.observer && target == other.target && keyPath == other.keyPath &&
           context == other.context;
}

// ------------------------------------------------------------------ observed side

std::shared_ptr<LWObserverInfosManager> LWObserverInfosManager::of(NSObject& object, bool create) {
    return attached<LWObserverInfosManager>(object, &kObserverInfosManagerKey, create);
}

LWObserverInfosManager::~LWObserverInfosManager() {
    // The observed object is being destroyed: its observers' books forget
    // it. A record whose observer is the object itself has no other side.
    for (const auto& record : infos) {
        if (!record->observer || record->observer == target) continue;
        if (auto other = LWTargetInfosManager::of(*record->observer, false)) {
            removeEqual(other->infos, *record, /*targetAlive=*/false);
        }
    }
    infos.clear();
    target = nullptr;
}

bool LWObserverInfosManager::addInformationWithObserver(NSObject* observerObject, NSObject* targetObject,
                                                        const std::string& keyPath, uint64_t options, void* context) {
    if (!targetObject || (target && target != targetObject)) {
        NSLog("Parameter target is wrong!");
        return false;
    }
    target = targetObject;
    infos.push_back(std::make_shared<LWObserverInformation>(observerObject, targetObject, keyPath, options, context));
    return true;
}

bool LWObserverInfosManager::removeInformationWithObserver(NSObject* observerObject, NSObject* targetObject,
                                                           const std::string& keyPath, void* context) {
    if (!target || target != targetObject) {
        NSLog("Parameter target is wrong!");
        return false;
    }
    if (!dropFirstMatching(infos, LWObserverInformation(observerObject, targetObject, keyPath, 0, context))) {
        logNotRegistered(targetObject);
        return false;
    }
    return true;
}

bool LWObserverInfosManager::removeInformation(const LWObserverInformation& information) {
    return removeEqual(infos, information, /*targetAlive=*/true);
}

bool LWObserverInfosManager::canAddNewInformation(const LWObserverInformationPtr& information) {
    return information && appendUnlessEqual(infos, information);
}

// ------------------------------------------------------------------ observer side

std::shared_ptr<LWTargetInfosManager> LWTargetInfosManager::of(NSObject& object, bool create) {
    return attached<LWTargetInfosManager>(object, &kTargetInfosManagerKey, create);
}

LWTargetInfosManager::~LWTargetInfosManager() {
    // The observer is being destroyed: each target unregisters it.
    for (const auto& record : infos) {
        if (!record->target || record->target == observer) continue;
        if (auto other = LWObserverInfosManager::of(*record->target, false)) other->removeInformation(*record);
    }
    infos.clear();
    observer = nullptr;
}

bool LWTargetInfosManager::addInformationWithTarget(NSObject* targetObject, NSObject* observerObject,
                                                    const std::string& keyPath, uint64_t options, void* context) {
    if (!observerObject || (observer && observer != observerObject)) {
        NSLog("Parameter observer is wrong!");
        return false;
    }
    observer = observerObject;
    infos.push_back(std::make_shared<LWObserverInformation>(observerObject, targetObject, keyPath, options, context));
    return true;
}

bool LWTargetInfosManager::removeInformationWithTarget(NSObject* targetObject, NSObject* observerObject,
                                                       const std::string& keyPath, void* context) {
    if (!observer || observer != observerObject) {
        NSLog("Parameter observer is wrong!");
        return false;
    }
    if (!dropFirstMatching(infos, LWObserverInformation(observerObject, targetObject, keyPath, 0, context))) {
        logNotRegistered(targetObject);
        return false;
    }
    return true;
}

bool LWTargetInfosManager::removeInformation(const LWObserverInformation& information) {
    return removeEqual(infos, information, /*targetAlive=*/true);
}

bool LWTargetInfosManager::canAddNewInformation(const LWObserverInformationPtr& information) {
    return information && appendUnlessEqual(infos, information);
}

// ------------------------------------------------------------------ front end

void lw_addObserver(NSObject& target, const id& observer, const std::optional<std::string>& keyPath,
                    uint64_t options, void* context) {
    if (!observer || !keyPath) {
        NSLog("Observer or keyPath can not be nil");
        return;
    }
    auto targetBooks = LWObserverInfosManager::of(target, true);
    auto observerBooks = LWTargetInfosManager::of(*observer, true);
    if (!targetBooks->addInformationWithObserver(observer.get(), &target, *keyPath, options, context)) return;
    if (!observerBooks->addInformationWithTarget(&target, observer.get(), *keyPath, options, context)) return;
    lw_kvo_platform::addObserver(target, observer, *keyPath, options, context);
}

void lw_removeObserver(NSObject& target, const id& observer, const std::optional<std::string>& keyPath,
                       void* context) {
    if (!observer) return;
    auto targetBooks = LWObserverInfosManager::of(target, false);
    auto observerBooks = LWTargetInfosManager::of(*observer, false);
    if (!targetBooks || !observerBooks) return;
    if (!keyPath) {
        // A nil key path names no observation; the books say so as for any
        // unknown one.
        if (targetBooks->target != &target) NSLog("Parameter target is wrong!");
        else logNotRegistered(&target);
        return;
    }
    if (!targetBooks->removeInformationWithObserver(observer.get(), &target, *keyPath, context)) return;
    if (!observerBooks->removeInformationWithTarget(&target, observer.get(), *keyPath, context)) return;
    lw_kvo_platform::removeObserver(target, observer.get(), *keyPath, context);
}

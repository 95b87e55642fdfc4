/*
 * Keeps the list of observations made on one object and takes it apart when that object goes. The
 * first successful add binds the manager to its object; later adds and removes must name the same
 * one or they are logged and refused. On destruction it goes through its records and deletes their
 * twins from the observers' LWTargetInfosManager.
 */
#include "LWCommonUtility/LWObserverInfosManager.h"

#include "Foundation/NSLog.h"
#include "LWCommonUtility/LWObservationBooks.h"
#include "LWCommonUtility/LWTargetInfosManager.h"

OBJC_REGISTER(LWObserverInfosManager);

using namespace lw_kvo_detail;

namespace {

// Only the address matters: it is the key under which of() attaches the manager.
const char kObserverInfosManagerKey = 0;

}  // namespace

std::shared_ptr<LWObserverInfosManager> LWObserverInfosManager::of(NSObject& object, bool create) {
    return attached<LWObserverInfosManager>(object, &kObserverInfosManagerKey, create);
}

LWObserverInfosManager::~LWObserverInfosManager() {
    // The observed object is being destroyed: its observers' books forget
    // it. A record whose observer is the object itself has no other side.
    for (const auto& record : infos) {
        if (!record->observer || record->observer == target) continue;
        if (auto other = LWTargetInfosManager::of(*record->observer, false)) {
            // The twin list is edited directly, because other->removeInformation would pass
            // targetAlive as true while the target is on its way out.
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
    // No check for an equal record is made, so registering twice leaves two records;
    // canAddNewInformation is the variant that refuses duplicates.
    infos.push_back(std::make_shared<LWObserverInformation>(observerObject, targetObject, keyPath, options, context));
    return true;
}

bool LWObserverInfosManager::removeInformationWithObserver(NSObject* observerObject, NSObject* targetObject,
                                                           const std::string& keyPath, void* context) {
    if (!target || target != targetObject) {
        NSLog("Parameter target is wrong!");
        return false;
    }
    // The caller does not supply options on removal, so the probe carries 0 there.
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

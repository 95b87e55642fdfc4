/*
 * Keeps the list of observations one object has made on others, the mirror image of
 * LWObserverInfosManager. The first successful add binds the manager to its observer, and calls
 * naming another observer are logged and refused. When the observer is destroyed, the records lead
 * to the targets whose registrations have to end.
 */
#include "LWCommonUtility/LWTargetInfosManager.h"

#include "Foundation/NSLog.h"
#include "LWCommonUtility/LWObservationBooks.h"
#include "LWCommonUtility/LWObserverInfosManager.h"

OBJC_REGISTER(LWTargetInfosManager);

using namespace lw_kvo_detail;

namespace {

const char kTargetInfosManagerKey = 0;

}  // namespace

std::shared_ptr<LWTargetInfosManager> LWTargetInfosManager::of(NSObject& object, bool create) {
    return attached<LWTargetInfosManager>(object, &kTargetInfosManagerKey, create);
}

LWTargetInfosManager::~LWTargetInfosManager() {
    // The observer is being destroyed: each target unregisters it.
    for (const auto& record : infos) {
        // An object that observes itself loses both managers together, so no surviving partner
        // needs updating.
        if (!record->target || record->target == observer) continue;
        // The target lives on here, so its removeInformation is used, which also ends the platform
        // registration. Passing false avoids attaching new books to a target that has none.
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
    // In spite of the name this adds the record; a null one is refused before the list is touched.
    return information && appendUnlessEqual(infos, information);
}

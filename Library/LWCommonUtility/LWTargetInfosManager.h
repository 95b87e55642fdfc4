/*
 * Declares the observer's half of the observation books: who observes, and one record per
 * observation made, which the destructor uses to unregister from its targets.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "LWCommonUtility/LWObserverInformation.h"
#include "Runtime/Runtime.h"

// The books of an observer.
class LWTargetInfosManager : public NSObject {
    OBJC_CLASS(LWTargetInfosManager, NSObject)
public:
    ~LWTargetInfosManager() override;

    // Null until the first add, after which a different observer is refused.
    NSObject* observer = nullptr;
    std::vector<LWObserverInformationPtr> infos;

    bool addInformationWithTarget(NSObject* target, NSObject* observer, const std::string& keyPath, uint64_t options,
                                  void* context);
    // Drops the record only; lw_removeObserver ends the platform registration afterwards.
    bool removeInformationWithTarget(NSObject* target, NSObject* observer, const std::string& keyPath, void* context);
    bool removeInformation(const LWObserverInformation& information);
    bool canAddNewInformation(const LWObserverInformationPtr& information);

    static std::shared_ptr<LWTargetInfosManager> of(NSObject& object, bool create);
};

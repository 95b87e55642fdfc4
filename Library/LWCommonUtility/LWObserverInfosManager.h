#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "LWCommonUtility/LWObserverInformation.h"
#include "Runtime/Runtime.h"

// The books of an observed object.
class LWObserverInfosManager : public NSObject {
    OBJC_CLASS(LWObserverInfosManager, NSObject)
public:
    ~LWObserverInfosManager() override;

    NSObject* target = nullptr;
    std::vector<LWObserverInformationPtr> infos;

    bool addInformationWithObserver(NSObject* observer, NSObject* target, const std::string& keyPath,
                                    uint64_t options, void* context);
    bool removeInformationWithObserver(NSObject* observer, NSObject* target, const std::string& keyPath,
                                       void* context);
    // Unregisters the record from the platform and drops it.
    bool removeInformation(const LWObserverInformation& information);
    // Appends the record unless an equal one is there.
    bool canAddNewInformation(const LWObserverInformationPtr& information);

    // The manager attached to an object, optionally made and attached.
    static std::shared_ptr<LWObserverInfosManager> of(NSObject& object, bool create);
};

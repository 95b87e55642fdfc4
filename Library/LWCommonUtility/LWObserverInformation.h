#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Runtime/Runtime.h"

// One observation. Observer and target are not retained.
class LWObserverInformation : public NSObject {
    OBJC_CLASS(LWObserverInformation, NSObject)
public:
    LWObserverInformation() = default;
    LWObserverInformation(NSObject* observer, NSObject* target, std::string keyPath, uint64_t options, void* context)
        : observer(observer), target(target), keyPath(std::move(keyPath)), options(options), context(context) {}

    NSObject* observer = nullptr;
    NSObject* target = nullptr;
    std::string keyPath;
    uint64_t options = 0;
    void* context = nullptr;

    // Another record: same observer, target, key path, options and context.
    // Any other object: identity.
    bool isEqual(const NSObject* other) const;
    bool isEqualWithoutOptions(const LWObserverInformation& other) const;
};

using LWObserverInformationPtr = std::shared_ptr<LWObserverInformation>;

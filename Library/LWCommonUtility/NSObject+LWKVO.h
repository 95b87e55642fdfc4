// Key-value observation that keeps its own books on both sides and undoes
// itself when either side is destroyed, so an observation never outlives its
// observer or its target.
//
// Every registration is recorded twice: in the observed object's
// LWObserverInfosManager and in the observer's LWTargetInfosManager, each
// attached to its object (associated, destroyed with it). The platform's
// observation delivers changes to the observer as the message
// "observeValueForKeyPath:ofObject:change:context:" (LWObserveValueSignature)
// when the observer's class answers it.
//
// Messages of this front end go to the console (NSLog). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LWCommonUtility/LWObserverInfosManager.h"
#include "LWCommonUtility/LWObserverInformation.h"
#include "LWCommonUtility/LWTargetInfosManager.h"
#include "Runtime/Runtime.h"

enum : uint64_t {
    NSKeyValueObservingOptionNew = 0x01,
    NSKeyValueObservingOptionOld = 0x02,
    NSKeyValueObservingOptionInitial = 0x04,
    NSKeyValueObservingOptionPrior = 0x08,
};

inline const SEL kLWObserveValueSelector = "observeValueForKeyPath:ofObject:change:context:";
using LWObserveValueSignature = void(const std::string& keyPath, NSObject* object, const objc::KeyValueChange& change,
                                     void* context);

// Records the observation on both sides, then registers it with the
// platform. A missing observer or key path is logged and nothing happens.
void lw_addObserver(NSObject& target, const id& observer, const std::optional<std::string>& keyPath,
                    uint64_t options, void* context);
// Drops the records on both sides, then unregisters it with the platform;
// an observation the books do not hold is logged and left alone.
void lw_removeObserver(NSObject& target, const id& observer, const std::optional<std::string>& keyPath,
                       void* context);

// The platform's own registration (addObserver:forKeyPath:options:context:
// and removeObserver:forKeyPath:context:), which the front end drives. It
// rides on the runtime's property observation; the change handed to the
// observer carries the old and new values its options asked for (the
// initial and prior notifications are not offered).
namespace lw_kvo_platform {
void addObserver(NSObject& target, const id& observer, const std::string& keyPath, uint64_t options, void* context);
// Removes the most recent matching registration; false when there is none.
bool removeObserver(NSObject& target, const NSObject* observer, const std::string& keyPath, void* context);
}  // namespace lw_kvo_platform

// What the two sides' books share: finding, dropping and appending records,
// and the books attached to an object. Used inside this library only.
#pragma once

#include <any>
#include <memory>
#include <vector>

#include "LWCommonUtility/LWObserverInformation.h"
#include "Runtime/Runtime.h"

namespace lw_kvo_detail {

// Logs that no observation of the target matches.
void logNotRegistered(const NSObject* target);

// Finds the first record that matches without options; drops it.
bool dropFirstMatching(std::vector<LWObserverInformationPtr>& infos, const LWObserverInformation& probe);

// Drops the first record equal in all five fields, unregistering it from
// the platform first unless its target is being destroyed (its observations
// go with it, and it must not be touched any more).
bool removeEqual(std::vector<LWObserverInformationPtr>& infos, const LWObserverInformation& information,
                 bool targetAlive);

// Appends the record unless an equal one is there (which is logged).
bool appendUnlessEqual(std::vector<LWObserverInformationPtr>& infos, const LWObserverInformationPtr& information);

// The object's value of that kind under key, optionally made and attached.
template <class Value>
std::shared_ptr<Value> attached(NSObject& object, const void* key, bool create) {
    const std::any value = object.associatedObject(key);
    if (const auto* held = std::any_cast<std::shared_ptr<Value>>(&value)) return *held;
    if (!create) return nullptr;
    auto made = std::make_shared<Value>();
    object.setAssociatedObject(key, made, objc::AssociationPolicy::RetainNonatomic);
    return made;
}

}  // namespace lw_kvo_detail

/*
 * List operations on observation records, used to keep the books in step with platform
 * registrations. Removal and appending compare all five fields, while dropFirstMatching ignores
 * the options. No lock is taken here, so callers must serialise access to a list.
 */
#include "LWCommonUtility/LWObservationBooks.h"

#include <algorithm>

#include "Foundation/NSLog.h"
#include "LWCommonUtility/NSObject+LWKVO.h"

namespace lw_kvo_detail {

void logNotRegistered(const NSObject* target) {
    NSLog("Warning: Observer is not register for the keyPath of target<%lx>",
          static_cast<unsigned long>(reinterpret_cast<uintptr_t>(target)));
}

bool dropFirstMatching(std::vector<LWObserverInformationPtr>& infos, const LWObserverInformation& probe) {
    // Only the record goes; unlike removeEqual, nothing is unregistered from the platform. If two
    // records differ only in options, the earlier one is dropped.
    auto it = std::find_if(infos.begin(), infos.end(),
                           [&](const LWObserverInformationPtr& info) { return info->isEqualWithoutOptions(probe); });
    if (it == infos.end()) return false;
    infos.erase(it);
    return true;
}

bool removeEqual(std::vector<LWObserverInformationPtr>& infos, const LWObserverInformation& information,
                 bool targetAlive) {
    auto it = std::find_if(infos.begin(), infos.end(),
                           [&](const LWObserverInformationPtr& info) { return info->isEqual(&information); });
    if (it == infos.end()) {
        logNotRegistered(information.target);
        return false;
    }
    // A strong copy keeps the record and its key path alive through the platform call, even if the
    // list lets go of it.
    const LWObserverInformationPtr record = *it;
    if (targetAlive && record->target) {
        lw_kvo_platform::removeObserver(*record->target, record->observer, record->keyPath, record->context);
    }
    // Looked up again by pointer, since a change to the list during removeObserver would
    // invalidate the earlier iterator.
    infos.erase(std::find(infos.begin(), infos.end(), record));
    return true;
}

bool appendUnlessEqual(std::vector<LWObserverInformationPtr>& infos, const LWObserverInformationPtr& information) {
    // Options count here, so the same observation with different options is appended as a second
    // record.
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

}  // namespace lw_kvo_detail

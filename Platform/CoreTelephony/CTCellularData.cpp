/*
 * Keeps one restriction state for the device and reports it to the notifiers of live objects.
 * Setting a notifier or changing the state queues a report that carries the state and the
 * notifier's generation, and the report runs only if that generation is still current. The device
 * mutex and an object's mutex are never held together, and neither is held while a notifier runs.
 */
#include "CoreTelephony/CTCellularData.h"

#include <algorithm>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "Foundation/KVPermissionSetting.h"

OBJC_REGISTER(CTCellularData);

namespace {

CTCellularDataRestrictedState startState() {
    const auto setting = KVPermissionSetting("cellular");
    if (!setting) return kCTCellularDataRestrictedStateUnknown;
    if (*setting == "restricted") return kCTCellularDataRestricted;
    if (*setting == "notrestricted") return kCTCellularDataNotRestricted;
    // Any other text, a misspelling included, counts as unknown.
    return kCTCellularDataRestrictedStateUnknown;
}

struct DeviceState {
    std::mutex mutex;
    CTCellularDataRestrictedState state = startState();
    std::vector<std::weak_ptr<CTCellularData>> objects;
};

DeviceState& device() {
    static auto* d = new DeviceState;  // reached by reports still queued at exit
    return *d;
}

}  // namespace

std::shared_ptr<CTCellularData> CTCellularData::create() {
    auto made = std::make_shared<CTCellularData>();
    std::lock_guard lock(device().mutex);
    auto& objects = device().objects;
    objects.erase(std::remove_if(objects.begin(), objects.end(), [](const auto& w) { return w.expired(); }),
                  objects.end());
    // Only objects made here are listed; one constructed directly would get its first report but
    // hear of no later change.
    objects.push_back(made);
    return made;
}

CTCellularData::~CTCellularData() = default;

CTCellularDataRestrictedState CTCellularData::restrictedState() const {
    std::lock_guard lock(device().mutex);
    return device().state;
}

CellularDataRestrictionDidUpdateNotifier CTCellularData::cellularDataRestrictionDidUpdateNotifier() const {
    std::lock_guard lock(mutex_);
    return notifier_;
}

void CTCellularData::setCellularDataRestrictionDidUpdateNotifier(CellularDataRestrictionDidUpdateNotifier notifier) {
    unsigned long generation;
    {
        std::lock_guard lock(mutex_);
        notifier_ = std::move(notifier);
        // Raised on clearing too, which outdates reports still queued. With A set as 1 and B as 2,
        // a late report holding 1 returns without calling B.
        generation = ++generation_;
        if (!notifier_) return;
    }
    scheduleReport(restrictedState(), generation);
}

void CTCellularData::scheduleReport(CTCellularDataRestrictedState state, unsigned long generation) {
    std::weak_ptr<CTCellularData> weak = std::static_pointer_cast<CTCellularData>(shared_from_this());
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [weak, state, generation] {
        if (auto self = weak.lock()) self->report(state, generation);
    });
}

void CTCellularData::report(CTCellularDataRestrictedState state, unsigned long generation) {
    CellularDataRestrictionDidUpdateNotifier notifier;
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_ || !notifier_) return;
        // A copy: the notifier may clear itself while it runs.
        notifier = notifier_;
    }
    // Called with mutex_ released, because a notifier that sets or clears itself takes that mutex.
    notifier(state);
}

void CTCellularData::kvSetRestrictedState(CTCellularDataRestrictedState state) {
    std::vector<std::shared_ptr<CTCellularData>> live;
    {
        std::lock_guard lock(device().mutex);
        // Setting the same state again reports nothing.
        if (device().state == state) return;
        device().state = state;
        for (const auto& weak : device().objects)
            if (auto object = weak.lock()) live.push_back(std::move(object));
    }
    for (const auto& object : live) {
        unsigned long generation;
        {
            std::lock_guard lock(object->mutex_);
            if (!object->notifier_) continue;
            // Read but not raised, so a first report still queued stays valid and the notifier may
            // run for both.
            generation = object->generation_;
        }
        object->scheduleReport(state, generation);
    }
}

void CTCellularData::kvReset() {
    std::lock_guard lock(device().mutex);
    // Reads the setting again and stores the result without reporting it to any notifier.
    device().state = startState();
}

int CTCellularData::kvLiveCount() {
    std::lock_guard lock(device().mutex);
    return static_cast<int>(std::count_if(device().objects.begin(), device().objects.end(),
                                          [](const auto& w) { return !w.expired(); }));
}

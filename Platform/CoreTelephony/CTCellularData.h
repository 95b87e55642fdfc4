// Whether the member lets the app use cellular data. An object reports the
// device's restriction state to its notifier: once, shortly after the
// notifier is set, and again at every change, each time on a global queue
// as the system does. A destroyed object, or one whose notifier was
// cleared, reports nothing more.
//
// The device's state starts as KV_PERMISSIONS' "cellular" says
// (Foundation/KVPermissionSetting.h): "unknown", "restricted" or
// "notrestricted"; without it the state is still unknown, as it is on a
// device that has not yet told the app.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "Runtime/Runtime.h"

enum CTCellularDataRestrictedState : long {
    kCTCellularDataRestrictedStateUnknown = 0,
    kCTCellularDataRestricted = 1,
    kCTCellularDataNotRestricted = 2,
};

using CellularDataRestrictionDidUpdateNotifier = std::function<void(CTCellularDataRestrictedState state)>;

class CTCellularData : public NSObject {
    OBJC_CLASS(CTCellularData, NSObject)
public:
    // Made with std::make_shared, so that it can be told of changes.
    static std::shared_ptr<CTCellularData> create();
    ~CTCellularData() override;

    CTCellularDataRestrictedState restrictedState() const;

    CellularDataRestrictionDidUpdateNotifier cellularDataRestrictionDidUpdateNotifier() const;
    // Setting a notifier schedules its first report; an empty one stops them.
    void setCellularDataRestrictionDidUpdateNotifier(CellularDataRestrictionDidUpdateNotifier notifier);

    // Steering: the device's state; every live object with a notifier hears of a change.
    static void kvSetRestrictedState(CTCellularDataRestrictedState state);
    // Back to the start state above.
    static void kvReset();
    // How many objects exist (a test sees a dropped one go).
    static int kvLiveCount();

    CTCellularData() = default;

private:
    // Runs the notifier set at `generation` with the state, when it is still the one set.
    void report(CTCellularDataRestrictedState state, unsigned long generation);
    void scheduleReport(CTCellularDataRestrictedState state, unsigned long generation);

    mutable std::mutex mutex_;
    CellularDataRestrictionDidUpdateNotifier notifier_;
    unsigned long generation_ = 0;
};

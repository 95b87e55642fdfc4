// A repeating main-thread timer whose callback decides when it stops.
//
//   timer_ = OVJQRACTimer::rac_timerOnMainThreadWithInterval(1.0, [weak](double date) {
//       ...
//       return finished;  // true stops the ticks
//   });
//
// The first tick comes one interval after the start. Ticks end for good when
// the callback answers true, after invalidate(), or when the last reference
// to the returned object goes away: the owner keeps it alive.
#pragma once

#include <functional>
#include <memory>

#include "Dispatch/Dispatch.h"
#include "Runtime/Runtime.h"

class OVJQRACTimer : public NSObject {
    OBJC_CLASS(OVJQRACTimer, NSObject)
public:
    // Receives the tick's date (seconds since 1970); answers true to stop.
    using CallbackBlock = std::function<bool(double date)>;

    static std::shared_ptr<OVJQRACTimer> rac_timerOnMainThreadWithInterval(double interval, CallbackBlock callbackBlock);

    // Runs the callback now on the main thread (at once when called there,
    // else queued on the main queue) with the current date and keeps its
    // answer in terminate.
    void fire();
    // Stops the ticks from the next one on.
    void invalidate() { terminate_ = true; }

    const CallbackBlock& callbackBlock() const { return callbackBlock_; }
    bool terminate() const { return terminate_; }
    void setTerminate(bool terminate) { terminate_ = terminate; }

    OVJQRACTimer() = default;
    ~OVJQRACTimer() override;

private:
    void tick();
    CallbackBlock callbackBlock_;
    bool terminate_ = false;
    std::shared_ptr<NSTimer> timer_;
};

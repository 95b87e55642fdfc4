/*
 * Wraps a repeating NSTimer so that its callback's answer ends it. The factory schedules the
 * NSTimer on the main thread, each firing goes through tick, and a set terminate flag makes tick
 * drop the NSTimer.
 */
#include "QVCommon/OVJQRACTimer.h"

OBJC_REGISTER(OVJQRACTimer);

std::shared_ptr<OVJQRACTimer> OVJQRACTimer::rac_timerOnMainThreadWithInterval(double interval,
                                                                              CallbackBlock callbackBlock) {
    auto timer = std::make_shared<OVJQRACTimer>();
    timer->callbackBlock_ = std::move(callbackBlock);
    // Weak in both blocks, so neither the queued start nor the NSTimer keeps this object alive.
    std::weak_ptr<OVJQRACTimer> weakTimer = timer;
    auto start = [weakTimer, interval] {
        auto self = weakTimer.lock();
        // When the start was queued, the owner may have let go or invalidated by now; then no
        // NSTimer is made.
        if (!self || self->terminate_) return;
        self->timer_ = NSTimer::scheduledTimerWithTimeInterval(interval, true, [weakTimer](const std::shared_ptr<NSTimer>& t) {
            auto owner = weakTimer.lock();
            if (!owner) {
                t->invalidate();
                return;
            }
            owner->tick();
        });
    };
    if (KVIsMainThread())
        start();
    else
        dispatch_async(dispatch_get_main_queue(), start);
    return timer;
}

OVJQRACTimer::~OVJQRACTimer() {
    // The run loop holds a scheduled timer by itself, so releasing the reference alone would not
    // stop it.
    if (timer_) timer_->invalidate();
}

void OVJQRACTimer::tick() {
    if (!terminate_ && callbackBlock_) {
        // The block may drop the owner's reference; keep this object to the end.
        auto keepAlive = shared_from_this();
        if (callbackBlock_(KVClock::wallNow())) terminate_ = true;
    }
    // Also reached when invalidate() set the flag between ticks: the callback is skipped and the
    // NSTimer ends here.
    if (terminate_ && timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

void OVJQRACTimer::fire() {
    std::weak_ptr<NSObject> weakSelf = shared_from_this();
    auto run = [weakSelf] {
        auto self = std::static_pointer_cast<OVJQRACTimer>(weakSelf.lock());
        if (!self || !self->callbackBlock_) return;
        self->terminate_ = self->callbackBlock_(KVClock::wallNow());
        if (self->terminate_ && self->timer_) {
            self->timer_->invalidate();
            self->timer_.reset();
        }
    };
    if (KVIsMainThread())
        run();
    else
        dispatch_async(dispatch_get_main_queue(), run);
}

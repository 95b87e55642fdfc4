#include "Dispatch/NSTimer.h"

#include <algorithm>
#include <cmath>

#include "Dispatch/DispatchRuntime.h"

using kv::dispatch::runtime;

struct NSTimer::Impl {
    Impl(double interval, bool repeats, Block block)
        : interval(interval), repeats(repeats), block(std::make_shared<const Block>(std::move(block))) {}

    const double interval;
    const bool repeats;

    // Guarded by `mutex`.
    mutable std::mutex mutex;
    std::shared_ptr<const Block> block;  // shared so that a running block survives invalidate()
    bool valid = true;
    uint64_t armedId = 0;
    double armedAt = 0;       // monotonic time of the next firing
    uint64_t generation = 0;  // a firing of an earlier arming (moved by setFireDate) is dropped
};

namespace {

void fireScheduled(const std::shared_ptr<NSTimer>& timer, NSTimer::Impl& impl, double scheduled, uint64_t generation);

// Called with impl.mutex held. The scheduler holds the timer until it fires
// or is invalidated: that is what keeps a scheduled timer alive.
void armLocked(const std::shared_ptr<NSTimer>& timer, NSTimer::Impl& impl, double when) {
    impl.armedAt = when;
    const uint64_t generation = ++impl.generation;
    impl.armedId = runtime().scheduler.add(when, [timer, &impl, generation](double scheduled) {
        runtime().loop.post([timer, &impl, scheduled, generation] { fireScheduled(timer, impl, scheduled, generation); });
    });
}

void fireScheduled(const std::shared_ptr<NSTimer>& timer, NSTimer::Impl& impl, double scheduled, uint64_t generation) {
    std::shared_ptr<const NSTimer::Block> block;
    {
        std::lock_guard lock(impl.mutex);
        if (!impl.valid || generation != impl.generation) return;
        impl.armedId = 0;
        if (impl.repeats) {
            // Reschedule from the planned fire time; firings missed while the
            // loop was busy or the clock jumped are skipped, not bunched.
            const double now = KVClock::monotonicNow();
            double next = scheduled + impl.interval;
            if (next <= now) next = scheduled + impl.interval * (std::floor((now - scheduled) / impl.interval) + 1);
            armLocked(timer, impl, next);
        }
        block = impl.block;
    }
    if (*block) (*block)(timer);
    if (!impl.repeats) timer->invalidate();
}

}  // namespace

NSTimer::NSTimer(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
NSTimer::~NSTimer() = default;

std::shared_ptr<NSTimer> NSTimer::scheduledTimerWithTimeInterval(double interval, bool repeats, Block block) {
    // As on the platform, a non-positive interval becomes 0.1 ms.
    if (!(interval > 0)) interval = 0.0001;
    auto timer = std::make_shared<NSTimer>(std::make_shared<Impl>(interval, repeats, std::move(block)));
    std::lock_guard lock(timer->impl_->mutex);
    armLocked(timer, *timer->impl_, KVClock::monotonicNow() + interval);
    return timer;
}

void NSTimer::invalidate() {
    std::shared_ptr<const Block> block;
    uint64_t armed;
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->valid) return;
        impl_->valid = false;
        armed = impl_->armedId;
        impl_->armedId = 0;
        block.swap(impl_->block);
    }
    // Drops the scheduler's reference to this timer; the caller still holds one.
    runtime().scheduler.cancel(armed);
}

bool NSTimer::isValid() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->valid;
}

double NSTimer::timeInterval() const {
    return impl_->repeats ? impl_->interval : 0.0;
}

double NSTimer::fireDate() const {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->valid) return 0;
    return KVClock::wallNow() + (impl_->armedAt - KVClock::monotonicNow());
}

void NSTimer::setFireDate(double date) {
    uint64_t former;
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->valid) return;
        former = impl_->armedId;
        const double now = KVClock::monotonicNow();
        armLocked(shared_from_this(), *impl_, std::max(now, now + (date - KVClock::wallNow())));
    }
    runtime().scheduler.cancel(former);
}

void NSTimer::fire() {
    std::shared_ptr<const Block> block;
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->valid) return;
        block = impl_->block;
    }
    auto self = shared_from_this();
    if (*block) (*block)(self);
    if (!impl_->repeats) invalidate();
}

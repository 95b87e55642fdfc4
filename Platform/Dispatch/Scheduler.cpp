#include "Dispatch/Scheduler.h"

#include <algorithm>
#include <chrono>

#include "Dispatch/KVClock.h"

namespace kv::dispatch {

namespace {

// The point of the thread's wait for a deadline on the monotonic clock. The
// wait itself runs on steady_clock, which stands still while the machine is
// suspended and the monotonic (boot-time) clock does not, so a wait lasts at
// most a second: a deadline that passed during a suspend is met within a
// second of the resume, not after the whole time that was left before it.
std::chrono::steady_clock::time_point waitPoint(double deadline) {
    using namespace std::chrono;
    const double left = std::clamp(deadline - KVClock::monotonicNow(), 0.0, 1.0);
    return steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(left));
}

}  // namespace

uint64_t Scheduler::add(double deadline, Action action) {
    uint64_t id;
    bool earliest;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return 0;
        id = nextId_++;
        auto it = items_.emplace(Key{deadline, id}, std::move(action)).first;
        earliest = it == items_.begin();
        if (!thread_.joinable()) thread_ = std::thread([this] { threadMain(); });
    }
    if (earliest) changed_.notify_all();
    return id;
}

bool Scheduler::cancel(uint64_t id) {
    if (id == 0) return false;
    Action dropped;
    {
        std::lock_guard lock(mutex_);
        auto it =
            std::find_if(items_.begin(), items_.end(), [id](const auto& entry) { return entry.first.second == id; });
        if (it == items_.end()) return false;
        dropped = std::move(it->second);
        items_.erase(it);
    }
    return true;  // `dropped` is released here, outside the lock
}

void Scheduler::releaseDue() {
    std::lock_guard releasing(releaseMutex_);
    const double now = KVClock::monotonicNow();
    for (;;) {
        Action action;
        double when;
        {
            std::lock_guard lock(mutex_);
            if (items_.empty() || items_.begin()->first.first > now) return;
            when = items_.begin()->first.first;
            action = std::move(items_.begin()->second);
            items_.erase(items_.begin());
        }
        action(when);
    }
}

bool Scheduler::hasDue() const {
    const double now = KVClock::monotonicNow();
    std::lock_guard lock(mutex_);
    return !items_.empty() && items_.begin()->first.first <= now;
}

double Scheduler::nextDeadline() const {
    std::lock_guard lock(mutex_);
    return items_.empty() ? -1.0 : items_.begin()->first.first;
}

void Scheduler::rebase(double delta) {
    {
        std::lock_guard lock(mutex_);
        std::map<Key, Action> shifted;
        for (auto& [key, action] : items_) shifted.emplace(Key{key.first + delta, key.second}, std::move(action));
        items_.swap(shifted);
    }
    changed_.notify_all();
}

void Scheduler::clockChanged() {
    { std::lock_guard lock(mutex_); }  // a waiter between its check and its wait sees the change
    changed_.notify_all();
}

void Scheduler::threadMain() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (items_.empty() || KVClock::isManual()) {
            // With the manual clock, advance() releases due work itself.
            changed_.wait(lock);
            continue;
        }
        const double next = items_.begin()->first.first;
        if (next > KVClock::monotonicNow()) {
            changed_.wait_until(lock, waitPoint(next));
            continue;
        }
        lock.unlock();
        releaseDue();
        lock.lock();
    }
}

void Scheduler::shutdown() {
    std::map<Key, Action> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(items_);
    }
    changed_.notify_all();
    dropped.clear();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace kv::dispatch

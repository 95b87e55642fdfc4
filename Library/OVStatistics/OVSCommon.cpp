/*
 * Keeps the session-wide state of the recorder behind one mutex: clock-derived stamps, the page
 * pair, the event counter, the controllers already shown and the pending awake event. Page changes
 * enter through setLocpage, which shifts the current page into frompage for later readers. Awake
 * handling runs from startHandleAwakeWithEvent through an awakeState snapshot to the take
 * functions, which recheck the node before claiming a need. The mutex is not recursive, so code
 * holding it must not call another locking member.
 */
#include "OVStatistics/OVSCommon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Dispatch/KVClock.h"
#include "OVStatistics/OVSAdditionalLogger.h"
#include "OVStatistics/OVSConfig.h"
#include "UIKit/UIViewController.h"

OVSCommon& OVSCommon::sharedInstance() {
    // Never deleted, so threads still running during process exit can go on using it.
    static OVSCommon* const instance = new OVSCommon();
    return *instance;
}

OVSCommon::OVSCommon() : sessionStart_(KVClock::wallNow()) {}

double OVSCommon::uniqueTimestamp() {
    std::lock_guard lock(mutex_);
    const auto now = static_cast<int64_t>(std::floor(KVClock::wallNow() * 1000));
    // Two calls at clock 5000 ms give 5000 and 5001. If the clock is then set back to 4000, the
    // next call gives 5002, so order survives clock changes.
    if (lastTimestamp_ < now) {
        lastTimestamp_ = now;
    } else {
        ++lastTimestamp_;
    }
    return static_cast<double>(lastTimestamp_);
}

std::string OVSCommon::sessionid() {
    std::lock_guard lock(mutex_);
    const double now = KVClock::wallNow();
    // The window is measured from the start, not from the last use, and is checked only here. With
    // a start of 1000 s, a call at 2799 s keeps the session and one at 2800 s begins a new one.
    if (now - sessionStart_ >= 1800) sessionStart_ = now;
    // "%.0f" of the start in milliseconds, made once per session.
    if (sessionStartText_.first != sessionStart_) {
        char millis[32];
        std::snprintf(millis, sizeof millis, "%.0f", sessionStart_ * 1000);
        sessionStartText_ = {sessionStart_, millis};
    }
    // The config's lock is taken while mutex_ is held, so config code must not call back into this
    // object under its own lock. Without a uuid the id is just the milliseconds.
    return OVSConfig::sharedInstance().uuid().value_or("") + sessionStartText_.second;
}

void OVSCommon::setLocpage(const OVSPageSchemePtr& page) {
    std::string from, to;
    {
        std::lock_guard lock(mutex_);
        frompage_ = locpage_;
        locpage_ = page;
        // The texts are built under the lock, but logging waits until it is released, so the log
        // sink cannot hold up or re-enter this state.
        from = frompage_ ? frompage_->description() : "(null)";
        to = locpage_ ? locpage_->description() : "(null)";
    }
    OVSLog(3, "[OVStatistics] frompage:%s, localpage:%s", from.c_str(), to.c_str());
}

OVSPageSchemePtr OVSCommon::locpage() const {
    std::lock_guard lock(mutex_);
    return locpage_;
}

OVSPageSchemePtr OVSCommon::frompage() const {
    std::lock_guard lock(mutex_);
    return frompage_;
}

void OVSCommon::setFrompage(const OVSPageSchemePtr& page) {
    std::lock_guard lock(mutex_);
    frompage_ = page;
}

nlohmann::json OVSCommon::freshmanFlag() const {
    std::lock_guard lock(mutex_);
    // Null, strings and booleans all read as 0.
    return freshmanFlag_.is_number() ? freshmanFlag_ : nlohmann::json(0);
}

void OVSCommon::setFreshmanFlag(nlohmann::json flag) {
    std::lock_guard lock(mutex_);
    freshmanFlag_ = std::move(flag);
}

void OVSCommon::startHandleAwakeWithEvent(const OVSJqPositionModelPtr& node) {
    std::lock_guard lock(mutex_);
    needHandleAwakeMark_ = true;
    needHandleAwakeJpmList_ = true;
    awakeEventModel_ = node;
}

void OVSCommon::endHandleAwake() {
    // Locals are destroyed in reverse order, so being declared before the lock makes this
    // reference go after the unlock.
    OVSJqPositionModelPtr released;  // let go of outside the lock
    std::lock_guard lock(mutex_);
    needHandleAwakeMark_ = false;
    needHandleAwakeJpmList_ = false;
    released.swap(awakeEventModel_);
}

bool OVSCommon::needHandleAwakeJpmList() const {
    std::lock_guard lock(mutex_);
    return needHandleAwakeJpmList_;
}

bool OVSCommon::needHandleAwakeMark() const {
    std::lock_guard lock(mutex_);
    return needHandleAwakeMark_;
}

OVSJqPositionModelPtr OVSCommon::awakeEventModel() const {
    std::lock_guard lock(mutex_);
    return awakeEventModel_;
}

OVSCommon::AwakeState OVSCommon::awakeState() const {
    std::lock_guard lock(mutex_);
    return {needHandleAwakeJpmList_, needHandleAwakeMark_, awakeEventModel_};
}

bool OVSCommon::takeAwakeJpmList(const OVSJqPositionModelPtr& node) {
    std::lock_guard lock(mutex_);
    // Nodes are compared by pointer, so an equal-looking node from a reopened handling does not
    // match. The mark's need is separate and stays pending.
    if (!needHandleAwakeJpmList_ || !node || awakeEventModel_ != node) return false;
    needHandleAwakeJpmList_ = false;
    return true;
}

bool OVSCommon::takeAwakeMark(const OVSJqPositionModelPtr& node) {
    std::lock_guard lock(mutex_);
    if (!needHandleAwakeMark_ || !node || awakeEventModel_ != node) return false;
    needHandleAwakeMark_ = false;
    return true;
}

int64_t OVSCommon::takeEventSequence() {
    std::lock_guard lock(mutex_);
    return eventSequence_++;
}

int64_t OVSCommon::eventSequence() const {
    std::lock_guard lock(mutex_);
    return eventSequence_;
}

bool OVSCommon::hasAppeared(const UIViewController* controller) {
    std::lock_guard lock(mutex_);
    // Dropping dead entries keeps the list to live controllers, and a new controller at a reused
    // address is not taken for an old one.
    std::erase_if(appeared_, [](const auto& weak) { return weak.expired(); });
    return std::any_of(appeared_.begin(), appeared_.end(),
                       [&](const auto& weak) { return weak.lock().get() == controller; });
}

void OVSCommon::markAppeared(const std::shared_ptr<UIViewController>& controller) {
    std::lock_guard lock(mutex_);
    appeared_.push_back(controller);
}

void OVSCommon::resetForTesting() {
    std::lock_guard lock(mutex_);
    // lastTimestamp_ is left alone, so timestamps keep rising across test cases.
    sessionStart_ = KVClock::wallNow();
    eventSequence_ = 1;
    frompage_ = locpage_ = nullptr;
    freshmanFlag_ = nullptr;
    appeared_.clear();
    panBackCanceled = false;
    jpmTmp = nullptr;
    skipMarkEventName.reset();
    awakeEventModel_ = nullptr;
    needHandleAwakeJpmList_ = needHandleAwakeMark_ = false;
}

/*
 * Gives the current time from a weakly held delegate when it supplies one, else from the
 * platform's wall clock.
 */
#include "LWNetworking/Cache/LWHTTPDate.h"

#include "Dispatch/KVClock.h"

LWHTTPDate& LWHTTPDate::sharedInstance() {
    static LWHTTPDate* instance = new LWHTTPDate();
    return *instance;
}

void LWHTTPDate::setDelegate(const std::shared_ptr<LWHTTPDateDelegate>& delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
}

std::shared_ptr<LWHTTPDateDelegate> LWHTTPDate::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

double LWHTTPDate::now() const {
    // The lock is already released when the delegate runs, so it may call back here.
    if (auto target = delegate())
        if (auto time = target->lwGetCurrentTime()) return *time;
    return KVClock::wallNow();
}

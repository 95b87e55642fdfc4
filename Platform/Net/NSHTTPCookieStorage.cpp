/*
 * Keeps cookies in one vector guarded by a mutex, and hands out copies so that callers never hold
 * references into it. Reads first drop what has expired, and storing replaces a cookie of equal
 * identity in place. A sequence number given at first storage survives replacement and breaks ties
 * when cookies are sorted for a request.
 */
#include "Net/NSHTTPCookieStorage.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "Dispatch/Dispatch.h"  // KVClock

OBJC_REGISTER(NSHTTPCookieStorage);

namespace {

// Shared by every jar in the process, hence atomic: each jar's own mutex would not protect it.
std::atomic<uint64_t> gCookieSequence{1};

}  // namespace

std::shared_ptr<NSHTTPCookieStorage> NSHTTPCookieStorage::sharedHTTPCookieStorage() {
    static const auto storage = std::make_shared<NSHTTPCookieStorage>();
    return storage;
}

// The caller must hold mutex_. It can be const because cookies_ is mutable, which lets the reading
// methods prune.
void NSHTTPCookieStorage::pruneLocked(double now) const {
    std::erase_if(cookies_, [now](const NSHTTPCookie& c) { return c.isExpired(now); });
}

std::vector<NSHTTPCookie> NSHTTPCookieStorage::cookies() const {
    std::lock_guard lock(mutex_);
    pruneLocked(KVClock::wallNow());
    return cookies_;
}

std::vector<NSHTTPCookie> NSHTTPCookieStorage::cookiesForURL(const NSURL& url) const {
    double now = KVClock::wallNow();
    std::vector<NSHTTPCookie> result;
    {
        std::lock_guard lock(mutex_);
        pruneLocked(now);
        for (const auto& c : cookies_) {
            if (c.matchesURL(url, now)) result.push_back(c);
        }
    }
    // Sorts copies, so the lock is no longer needed. A cookie for "/docs" precedes one for "/",
    // and equal lengths fall back to age.
    std::stable_sort(result.begin(), result.end(), [](const NSHTTPCookie& a, const NSHTTPCookie& b) {
        if (a.path().size() != b.path().size()) return a.path().size() > b.path().size();
        return a.sequence_ < b.sequence_;
    });
    return result;
}

void NSHTTPCookieStorage::setCookie(const NSHTTPCookie& cookie) {
    double now = KVClock::wallNow();
    std::lock_guard lock(mutex_);
    auto it = std::find(cookies_.begin(), cookies_.end(), cookie);
    // This is how a server deletes a cookie: an expired one removes its twin and is not stored
    // itself.
    if (cookie.isExpired(now)) {
        if (it != cookies_.end()) cookies_.erase(it);
        return;
    }
    NSHTTPCookie stored = cookie;
    if (it != cookies_.end()) {
        stored.sequence_ = it->sequence_;  // a replaced cookie keeps its place
        *it = std::move(stored);
    } else {
        stored.sequence_ = gCookieSequence.fetch_add(1);
        cookies_.push_back(std::move(stored));
    }
}

void NSHTTPCookieStorage::setCookies(const std::vector<NSHTTPCookie>& cookies, const NSURL& url,
                                     const std::shared_ptr<NSURL>&) {
    for (const auto& c : cookies) {
        // setCookie takes the mutex for each cookie, so it must not be held here; another thread
        // may see the batch partly stored.
        if (c.coversHost(url)) setCookie(c);
    }
}

void NSHTTPCookieStorage::deleteCookie(const NSHTTPCookie& cookie) {
    std::lock_guard lock(mutex_);
    // Matches by name, domain and path, so a copy with an outdated value still deletes the stored
    // cookie.
    std::erase(cookies_, cookie);
}

void NSHTTPCookieStorage::removeAllCookies() {
    std::lock_guard lock(mutex_);
    cookies_.clear();
}

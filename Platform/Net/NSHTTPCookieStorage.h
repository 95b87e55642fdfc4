#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "Foundation/NSURL.h"
#include "Net/NSHTTPCookie.h"
#include "Runtime/Runtime.h"

// The cookie jar. Thread-safe. Expiry is judged on KVClock's wall time, so a
// test moves cookies past their expiry by advancing the clock.
class NSHTTPCookieStorage : public NSObject {
    OBJC_CLASS(NSHTTPCookieStorage, NSObject)
public:
    // The process's jar, used by the default session configuration.
    static std::shared_ptr<NSHTTPCookieStorage> sharedHTTPCookieStorage();

    // Unexpired cookies in the order they were stored.
    std::vector<NSHTTPCookie> cookies() const;
    // The cookies to send to url: domain, path, secure flag and expiry
    // checked; longer paths first, then older cookies first.
    std::vector<NSHTTPCookie> cookiesForURL(const NSURL& url) const;
    // Stores or replaces (same name, domain and path); an expired cookie
    // removes its stored twin instead.
    void setCookie(const NSHTTPCookie& cookie);
    // Stores the cookies received from url; one whose domain does not cover
    // url's host is refused. (Every cookie is accepted, as under the
    // platform's default policy, so mainDocumentURL is not consulted.)
    void setCookies(const std::vector<NSHTTPCookie>& cookies, const NSURL& url,
                    const std::shared_ptr<NSURL>& mainDocumentURL = nullptr);
    void deleteCookie(const NSHTTPCookie& cookie);
    // Removes every cookie.
    void removeAllCookies();

private:
    mutable std::mutex mutex_;
    mutable std::vector<NSHTTPCookie> cookies_;
    void pruneLocked(double now) const;
};

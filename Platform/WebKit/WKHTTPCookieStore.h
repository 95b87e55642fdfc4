// The cookies of one website data store, as the pages of its web views see
// and send them. Completions run on the main thread, later (never inside the
// call).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Net/NSHTTPCookie.h"
#include "Runtime/NSObject.h"

class WKWebsiteDataStore;

class WKHTTPCookieStore : public NSObject {
    OBJC_CLASS(WKHTTPCookieStore, NSObject)
public:
    explicit WKHTTPCookieStore(std::weak_ptr<WKWebsiteDataStore> dataStore) : dataStore_(std::move(dataStore)) {}

    void getAllCookies(std::function<void(const std::vector<NSHTTPCookie>& cookies)> completionHandler);
    // Adds or replaces (same name, domain and path) the cookie.
    void setCookie(const NSHTTPCookie& cookie, std::function<void()> completionHandler);
    void deleteCookie(const NSHTTPCookie& cookie, std::function<void()> completionHandler);

private:
    std::weak_ptr<WKWebsiteDataStore> dataStore_;
};

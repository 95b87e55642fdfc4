/*
 * Builds the two ready-made configurations, which differ only in cache and cookie storage: the
 * default one takes the shared objects, the ephemeral one makes new ones on each call.
 */
#include "Net/NSURLSessionConfiguration.h"

std::shared_ptr<NSURLSessionConfiguration> NSURLSessionConfiguration::defaultSessionConfiguration() {
    auto c = std::make_shared<NSURLSessionConfiguration>();
    c->urlCache_ = NSURLCache::sharedURLCache();
    c->cookieStorage_ = NSHTTPCookieStorage::sharedHTTPCookieStorage();
    return c;
}

std::shared_ptr<NSURLSessionConfiguration> NSURLSessionConfiguration::ephemeralSessionConfiguration() {
    auto c = std::make_shared<NSURLSessionConfiguration>();
    // 4 * 1024 * 1024 = 4,194,304 bytes in memory, 0 on disk.
    c->urlCache_ = std::make_shared<NSURLCache>(4u * 1024 * 1024, 0, "");
    c->cookieStorage_ = std::make_shared<NSHTTPCookieStorage>();
    return c;
}

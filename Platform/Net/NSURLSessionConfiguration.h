#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Foundation/NSData.h"
#include "Net/KVHTTPHeaders.h"
#include "Net/NSHTTPCookieStorage.h"
#include "Net/NSURLCache.h"
#include "Net/NSURLRequest.h"

// Session settings. A session copies its configuration when it is made, so
// later changes to the object do not reach existing sessions.
class NSURLSessionConfiguration {
public:
    // Shared cookie storage and shared URL cache.
    static std::shared_ptr<NSURLSessionConfiguration> defaultSessionConfiguration();
    // A private in-memory cookie storage and a private in-memory URL cache:
    // nothing is shared with other sessions or written to disk.
    static std::shared_ptr<NSURLSessionConfiguration> ephemeralSessionConfiguration();

    // Headers added to every request that does not set the same field itself.
    const HTTPHeaderFields& HTTPAdditionalHeaders() const { return additionalHeaders_; }
    void setHTTPAdditionalHeaders(HTTPHeaderFields headers) { additionalHeaders_ = std::move(headers); }
    // Used for requests whose own timeout was never given (60 s by default).
    double timeoutIntervalForRequest() const { return timeoutForRequest_; }
    void setTimeoutIntervalForRequest(double seconds) { timeoutForRequest_ = seconds; }
    // Used for requests whose own policy is NSURLRequestUseProtocolCachePolicy.
    NSURLRequestCachePolicy requestCachePolicy() const { return cachePolicy_; }
    void setRequestCachePolicy(NSURLRequestCachePolicy policy) { cachePolicy_ = policy; }
    // nullptr: no caching.
    const std::shared_ptr<NSURLCache>& URLCache() const { return urlCache_; }
    void setURLCache(std::shared_ptr<NSURLCache> cache) { urlCache_ = std::move(cache); }
    // nullptr: no cookies.
    const std::shared_ptr<NSHTTPCookieStorage>& HTTPCookieStorage() const { return cookieStorage_; }
    void setHTTPCookieStorage(std::shared_ptr<NSHTTPCookieStorage> storage) { cookieStorage_ = std::move(storage); }
    // Whether requests carry the storage's cookies and responses' cookies are stored.
    bool HTTPShouldSetCookies() const { return shouldSetCookies_; }
    void setHTTPShouldSetCookies(bool set) { shouldSetCookies_ = set; }

    // The most body bytes a response may bring, counted after content
    // decoding (so a small compressed body cannot inflate past it); 0: no
    // limit. A task whose response grows beyond it stops receiving and fails
    // with NSURLErrorDataLengthExceedsMaximum. A request may set its own. The
    // default leaves ample room over the app's largest answers (JSON
    // envelopes and images of a few hundred kilobytes).
    static constexpr int64_t kDefaultMaximumResponseBodyBytes = 16 * 1024 * 1024;
    int64_t maximumResponseBodyBytes() const { return maxBodyBytes_; }
    void setMaximumResponseBodyBytes(int64_t bytes) { maxBodyBytes_ = bytes < 0 ? 0 : bytes; }

    // Server trust. nullopt (the default): the system's trust store with
    // host-name checking. A list of DER certificates: those certificates are
    // the only trust anchors (the system store is not consulted, and a
    // pinned certificate need not be a root), the server's chain must lead
    // to one of them and its name must match the host. An empty list trusts
    // nothing. This stands in for the platform's server-trust challenge
    // answered with a pinning policy: a refused server fails the task with
    // NSURLErrorCancelled, the underlying error being
    // NSURLErrorServerCertificateUntrusted.
    const std::optional<std::vector<NSData>>& pinnedCertificates() const { return pinnedCertificates_; }
    void setPinnedCertificates(std::optional<std::vector<NSData>> certificates) {
        pinnedCertificates_ = std::move(certificates);
    }

private:
    HTTPHeaderFields additionalHeaders_;
    double timeoutForRequest_ = 60.0;
    NSURLRequestCachePolicy cachePolicy_ = NSURLRequestUseProtocolCachePolicy;
    std::shared_ptr<NSURLCache> urlCache_;
    std::shared_ptr<NSHTTPCookieStorage> cookieStorage_;
    bool shouldSetCookies_ = true;
    int64_t maxBodyBytes_ = kDefaultMaximumResponseBodyBytes;
    std::optional<std::vector<NSData>> pinnedCertificates_;
};

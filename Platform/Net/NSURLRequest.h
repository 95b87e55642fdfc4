// URL requests: what to load and how. Requests are values; the mutable
// subclass only adds setters, so passing one where a request is expected
// copies it as it stands.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Net/KVHTTPHeaders.h"
#include "Foundation/NSData.h"
#include "Foundation/NSInputStream.h"
#include "Foundation/NSURL.h"

enum NSURLRequestCachePolicy : unsigned long {
    NSURLRequestUseProtocolCachePolicy = 0,
    NSURLRequestReloadIgnoringLocalCacheData = 1,
    NSURLRequestReturnCacheDataElseLoad = 2,
    NSURLRequestReturnCacheDataDontLoad = 3,
    NSURLRequestReloadIgnoringLocalAndRemoteCacheData = 4,
    NSURLRequestReloadRevalidatingCacheData = 5,
};
inline constexpr NSURLRequestCachePolicy NSURLRequestReloadIgnoringCacheData = NSURLRequestReloadIgnoringLocalCacheData;

class NSURLRequest {
public:
    static constexpr double kDefaultTimeoutInterval = 60.0;

    NSURLRequest() = default;
    explicit NSURLRequest(std::shared_ptr<NSURL> url) : url_(std::move(url)) {}
    // requestWithURL:cachePolicy:timeoutInterval: (the timeout counts as given).
    NSURLRequest(std::shared_ptr<NSURL> url, NSURLRequestCachePolicy cachePolicy, double timeoutInterval)
        : url_(std::move(url)), timeoutInterval_(timeoutInterval), explicitTimeout_(true), cachePolicy_(cachePolicy) {}
    static NSURLRequest requestWithURL(std::shared_ptr<NSURL> url) { return NSURLRequest(std::move(url)); }

    const std::shared_ptr<NSURL>& URL() const { return url_; }
    // "GET" unless set.
    const std::string& HTTPMethod() const { return method_; }
    const HTTPHeaderFields& allHTTPHeaderFields() const { return headers_; }
    std::optional<std::string> valueForHTTPHeaderField(const std::string& field) const;
    const std::optional<NSData>& HTTPBody() const { return body_; }
    // A body read while it is sent (nullptr: none). A request has a body or a
    // body stream, never both: setting one clears the other. Copies of the
    // request share the stream; a session sends a fresh copy of it
    // (NSInputStream::copyUnopened) where the stream can make one.
    const std::shared_ptr<NSInputStream>& HTTPBodyStream() const { return bodyStream_; }
    // Seconds the whole load may take.
    double timeoutInterval() const { return timeoutInterval_; }
    // False until a timeout is given (in the initializer or by the setter):
    // a session then uses its configuration's timeoutIntervalForRequest.
    bool hasExplicitTimeout() const { return explicitTimeout_; }
    NSURLRequestCachePolicy cachePolicy() const { return cachePolicy_; }
    // Whether the session's cookie storage adds cookies to the request and
    // takes cookies from its responses (true by default).
    bool HTTPShouldHandleCookies() const { return shouldHandleCookies_; }
    // Whether the URL cache may keep the answer although it belongs to one
    // user (the request carries credentials, or the answer is marked
    // private): false by default. Such answers are kept in memory only.
    bool cachesCredentialedResponse() const { return cachesCredentialedResponse_; }
    // The most body bytes (after content decoding) this request may receive;
    // nullopt: the session configuration's maximumResponseBodyBytes.
    std::optional<int64_t> maximumResponseBodyBytes() const { return maxBodyBytes_; }

protected:
    std::shared_ptr<NSURL> url_;
    std::string method_ = "GET";
    HTTPHeaderFields headers_;
    std::optional<NSData> body_;
    std::shared_ptr<NSInputStream> bodyStream_;
    double timeoutInterval_ = kDefaultTimeoutInterval;
    bool explicitTimeout_ = false;
    NSURLRequestCachePolicy cachePolicy_ = NSURLRequestUseProtocolCachePolicy;
    bool shouldHandleCookies_ = true;
    bool cachesCredentialedResponse_ = false;
    std::optional<int64_t> maxBodyBytes_;
};

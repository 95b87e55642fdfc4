/*
 * Adds setters to a request by writing the fields it inherits from NSURLRequest. It has no state
 * of its own, so it can be built from another request and then changed. Most setters just assign,
 * but body and body stream displace each other, and setting a timeout also records that it was
 * chosen.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Foundation/NSData.h"
#include "Net/KVHTTPHeaders.h"
#include "Net/NSURLRequest.h"

class NSMutableURLRequest : public NSURLRequest {
public:
    using NSURLRequest::NSURLRequest;
    NSMutableURLRequest(const NSURLRequest& request) : NSURLRequest(request) {}  // mutableCopy
    static NSMutableURLRequest requestWithURL(std::shared_ptr<NSURL> url) {
        return NSMutableURLRequest(std::move(url));
    }

    void setURL(std::shared_ptr<NSURL> url) { url_ = std::move(url); }
    void setHTTPMethod(std::string method) { method_ = std::move(method); }
    // Replaces the field (whatever case it was stored with); nullopt removes it.
    void setValue(const std::optional<std::string>& value, const std::string& field);
    // Appends to an existing field with ",", as the platform does.
    void addValue(const std::string& value, const std::string& field);
    // Replaces the whole set; fields set earlier are gone unless the new map contains them.
    void setAllHTTPHeaderFields(HTTPHeaderFields fields) { headers_ = std::move(fields); }
    void setHTTPBody(std::optional<NSData> body) {
        body_ = std::move(body);
        // A request has one body source at most. Clearing the body with nullopt leaves a stream in
        // place, and the stream setter mirrors this.
        if (body_) bodyStream_ = nullptr;
    }
    void setHTTPBodyStream(std::shared_ptr<NSInputStream> stream) {
        bodyStream_ = std::move(stream);
        if (bodyStream_) body_ = std::nullopt;
    }
    void setTimeoutInterval(double seconds) {
        timeoutInterval_ = seconds;
        // Marks the timeout as set by the caller, which the number alone could not show.
        explicitTimeout_ = true;
    }
    void setCachePolicy(NSURLRequestCachePolicy policy) { cachePolicy_ = policy; }
    void setHTTPShouldHandleCookies(bool handle) { shouldHandleCookies_ = handle; }
    void setCachesCredentialedResponse(bool caches) { cachesCredentialedResponse_ = caches; }
    void setMaximumResponseBodyBytes(std::optional<int64_t> bytes) { maxBodyBytes_ = bytes; }
};

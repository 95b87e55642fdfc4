// What every inner HTTP operation offers the wrapper (PXHTTPRequestOperation):
// start and cancel, completion with the body or the error, the state of the
// transfer, and the settings forwarded to its session manager.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "LWNetworking/Cache/NSURLRequest+LWCache.h"
#include "Net/NSHTTPURLResponse.h"
#include "Runtime/NSObject.h"

// A user name and password for the server of one base URL. It answers that
// server's Basic challenge (a 401 naming the Basic scheme) and nothing else:
// only over HTTPS, only to the base URL's scheme, host and port, never to
// another host a request was redirected to.
struct LWURLCredential {
    std::string user;
    std::string password;
};

// Whether url is at base's origin (scheme, host and port, the scheme's
// default port when none is written; compared without regard to case) and
// both are HTTPS: the only place a credential set for base may go.
bool lw_credentialMaySendTo(const NSURL& url, const NSURL& base);

class PXHTTPRequestOperationProtocol : public NSObject {
public:
    using Success = std::function<void(const std::optional<NSData>& responseObject)>;
    using Failure = std::function<void(const NSErrorPtr& error)>;

    virtual void start() = 0;
    virtual void cancel() = 0;
    // Completes without a transfer: success with the current data, or failure
    // with the current error.
    virtual void finishWithoutStarting() = 0;
    virtual void setHTTPCompletionBlockWithSuccess(Success success, Failure failure) = 0;
    virtual bool isCancelled() const = 0;
    virtual bool isFinished() const = 0;
    virtual const LWURLRequestPtr& request() const = 0;
    virtual NSErrorPtr error() const = 0;
    virtual std::optional<NSData> responseData() const = 0;
    virtual std::optional<std::string> responseString() = 0;
    virtual std::shared_ptr<NSHTTPURLResponse> response() const = 0;

    virtual dispatch_queue_t completionQueue() const = 0;
    virtual void setCompletionQueue(dispatch_queue_t queue) = 0;
    // A group each completion is part of; an operation without one of its
    // own answers none and ignores the setting.
    virtual dispatch_group_t completionGroup() const { return nullptr; }
    virtual void setCompletionGroup(dispatch_group_t) {}
    virtual std::optional<LWURLCredential> credential() const = 0;
    virtual void setCredential(std::optional<LWURLCredential> credential) = 0;
    virtual std::set<long> acceptableStatusCodes() const = 0;
    virtual void setAcceptableStatusCodes(std::set<long> codes) = 0;
    virtual std::optional<std::set<std::string>> acceptableContentTypes() const = 0;
    virtual void setAcceptableContentTypes(std::optional<std::set<std::string>> types) = 0;

    // Names of the notifications an instance posts (object: itself).
    virtual std::string httpRequestStartNotification() const = 0;
    virtual std::string httpRequestEndNotification() const = 0;
};

using PXHTTPRequestOperationProtocolPtr = std::shared_ptr<PXHTTPRequestOperationProtocol>;

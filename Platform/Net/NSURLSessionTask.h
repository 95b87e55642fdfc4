// A task of a URL session: one request, its redirects and its response.
//
// Redirects are followed up to 16 hops. One that leaves the origin (another
// scheme, host or port) drops every credential field the request carries
// (NSURLCache::credentialHeaderFields(): Authorization, Proxy-Authorization,
// the caller's Cookie, the fields the app registers) and the session's
// additional fields of those names, for every later hop. A stored answer
// handed to the caller carries an Age field with its current age in whole
// seconds. A 304 to a request that sent no validators (the cache's or its
// own) fails with NSURLErrorBadServerResponse: it has no body to give.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Net/NSURLRequest.h"
#include "Net/NSURLResponse.h"
#include "Runtime/Runtime.h"

class NSURLSession;
class NSCachedURLResponse;

inline constexpr int64_t NSURLSessionTransferSizeUnknown = -1;

enum NSURLSessionTaskState : long {
    NSURLSessionTaskStateRunning = 0,
    NSURLSessionTaskStateSuspended = 1,
    NSURLSessionTaskStateCanceling = 2,
    NSURLSessionTaskStateCompleted = 3,
};

// data: the body (nullopt when the task failed); response: nullptr when no
// response arrived; error: empty on success (an HTTP error status is a
// success of the transfer).
using NSURLSessionCompletionHandler = std::function<void(
    const std::optional<NSData>& data, const std::shared_ptr<NSURLResponse>& response, const NSErrorPtr& error)>;

class NSURLSessionTask : public NSObject {
    OBJC_CLASS(NSURLSessionTask, NSObject)
public:
    ~NSURLSessionTask() override;

    // Starts a new task, or lets a suspended one go on where it stopped.
    // Calls on a running or completed task do nothing.
    void resume();
    // Holds a running task: a transfer under way sends and receives nothing
    // more until resume (its connection stays open, and the time it waits
    // does not count toward its time-out); one not begun yet begins held.
    // While suspended the task is no activity of the main run loop. Does
    // nothing on a task never resumed, or completed.
    void suspend();
    // Stops the task; its completion handler gets NSURLErrorCancelled (also
    // for a task never resumed). Nothing happens once it has completed.
    void cancel();

    NSURLSessionTaskState state() const;
    // Unique within its session, from 1 up.
    uint64_t taskIdentifier() const { return identifier_; }
    const NSURLRequest& originalRequest() const { return originalRequest_; }
    // The request being loaded (after redirects, the last one).
    NSURLRequest currentRequest() const;
    // nullptr until the task has completed with a response.
    std::shared_ptr<NSURLResponse> response() const;
    NSErrorPtr error() const;
    int64_t countOfBytesSent() const { return bytesSent_.load(); }
    // The body's length; NSURLSessionTransferSizeUnknown (-1) for a body
    // stream of no known length (sent chunked), until the transfer learns it.
    int64_t countOfBytesExpectedToSend() const;
    int64_t countOfBytesReceived() const { return bytesReceived_.load(); }

    const std::shared_ptr<NSURLSession>& session() const { return session_; }

    struct Private;
    NSURLSessionTask(std::shared_ptr<NSURLSession> session, uint64_t identifier, NSURLRequest request,
                     std::optional<NSData> uploadBody, NSURLSessionCompletionHandler completion);

private:
    friend struct Private;
    friend class NSURLSession;
    const std::shared_ptr<NSURLSession> session_;
    const uint64_t identifier_;
    const NSURLRequest originalRequest_;
    std::atomic<int64_t> bytesSent_{0};
    std::atomic<int64_t> bytesReceived_{0};
    std::atomic<int> delegateCallsQueued_{0};  // progress reports on their way to the delegate queue

    mutable std::mutex mutex_;
    NSURLSessionTaskState state_ = NSURLSessionTaskStateSuspended;
    NSURLRequest currentRequest_;
    std::shared_ptr<const NSData> body_;         // what goes out with the current request
    std::shared_ptr<NSInputStream> bodyStream_;  // or the stream it is read from
    std::atomic<int64_t> expectedToSend_{-1};    // as the transfer reports it
    std::shared_ptr<NSURLResponse> response_;
    NSErrorPtr error_;
    NSURLSessionCompletionHandler completion_;
    uint64_t transferId_ = 0;  // the engine's current transfer, 0 when none
    double requestDate_ = 0;   // wall time the current transfer began
    // The stored answer the current transfer asks the server about (its
    // validators went with it); nullptr when none.
    std::shared_ptr<const NSCachedURLResponse> validating_;
    int redirects_ = 0;
    // A redirect has left the origin: no credential field goes out any more.
    bool credentialsDropped_ = false;
    bool finished_ = false;
    bool everResumed_ = false;
    bool activityBegun_ = false;  // holds an activity of the main run loop
};

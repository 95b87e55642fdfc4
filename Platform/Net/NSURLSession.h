// URL sessions over libcurl: data and upload tasks over HTTP and HTTPS.
//
// Transfers run on one worker thread that drives every transfer of the
// process (a curl multi handle); resume() never blocks the caller. Each
// completion handler runs on the session's delegate queue. From resume()
// until its completion handler has returned, a task counts as an activity of
// the main run loop, so RunLoop::main().runUntilIdle() waits for it.
//
// Network time-outs are counted in real time by the transfer engine (the
// network is real even when a test runs KVClock by hand); cookie expiry and
// cache freshness follow KVClock's wall time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Net/KVHTTPHeaders.h"
#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Net/NSHTTPCookie.h"
#include "Net/NSOperationQueue.h"
#include "Net/NSURLCache.h"
#include "Net/NSURLError.h"
#include "Net/NSURLRequest.h"
#include "Net/NSURLResponse.h"
#include "Runtime/Runtime.h"

class NSURLSession;
class NSURLSessionTask;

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
    std::optional<std::vector<NSData>> pinnedCertificates_;
};

// The session's delegate. Every method has an empty default; calls come on
// the delegate queue.
class NSURLSessionDelegate {
public:
    virtual ~NSURLSessionDelegate() = default;
    // The session has ended after invalidateAndCancel() or
    // finishTasksAndInvalidate() (error is always empty here). The session
    // lets go of its delegate afterwards.
    virtual void didBecomeInvalidWithError(const std::shared_ptr<NSURLSession>& session, const NSErrorPtr& error) {}
    // Upload progress of a task's body.
    virtual void didSendBodyData(const std::shared_ptr<NSURLSession>& session,
                                 const std::shared_ptr<NSURLSessionTask>& task, int64_t bytesSent,
                                 int64_t totalBytesSent, int64_t totalBytesExpectedToSend) {}
    // A task has ended; called after its completion handler.
    virtual void didCompleteWithError(const std::shared_ptr<NSURLSession>& session,
                                      const std::shared_ptr<NSURLSessionTask>& task, const NSErrorPtr& error) {}
};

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

    // Starts a suspended task; later calls do nothing.
    void resume();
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

    mutable std::mutex mutex_;
    NSURLSessionTaskState state_ = NSURLSessionTaskStateSuspended;
    NSURLRequest currentRequest_;
    std::shared_ptr<const NSData> body_;  // what goes out with the current request
    std::shared_ptr<NSURLResponse> response_;
    NSErrorPtr error_;
    NSURLSessionCompletionHandler completion_;
    uint64_t transferId_ = 0;  // the engine's current transfer, 0 when none
    int redirects_ = 0;
    bool finished_ = false;
    bool activityBegun_ = false;
};

class NSURLSessionDataTask : public NSURLSessionTask {
    OBJC_CLASS(NSURLSessionDataTask, NSURLSessionTask)
public:
    using NSURLSessionTask::NSURLSessionTask;
};

class NSURLSessionUploadTask : public NSURLSessionDataTask {
    OBJC_CLASS(NSURLSessionUploadTask, NSURLSessionDataTask)
public:
    using NSURLSessionDataTask::NSURLSessionDataTask;
};

class NSURLSession : public NSObject {
    OBJC_CLASS(NSURLSession, NSObject)
public:
    // A session with the default configuration, no delegate.
    static std::shared_ptr<NSURLSession> sharedSession();
    // delegateQueue nullptr: a new serial queue of the session's own.
    static std::shared_ptr<NSURLSession> sessionWithConfiguration(
        const std::shared_ptr<NSURLSessionConfiguration>& configuration,
        std::shared_ptr<NSURLSessionDelegate> delegate = nullptr,
        std::shared_ptr<NSOperationQueue> delegateQueue = nullptr);

    // A copy of the session's configuration.
    std::shared_ptr<NSURLSessionConfiguration> configuration() const;
    const std::shared_ptr<NSOperationQueue>& delegateQueue() const { return delegateQueue_; }
    std::shared_ptr<NSURLSessionDelegate> delegate() const;

    // New tasks start suspended: call resume(). Making a task in an
    // invalidated session raises objc::NSException (NSGenericException), as
    // on the platform.
    std::shared_ptr<NSURLSessionDataTask> dataTaskWithRequest(const NSURLRequest& request,
                                                              NSURLSessionCompletionHandler completion = nullptr);
    std::shared_ptr<NSURLSessionDataTask> dataTaskWithURL(const std::shared_ptr<NSURL>& url,
                                                          NSURLSessionCompletionHandler completion = nullptr);
    // Sends bodyData as the request's body (any body of the request itself is ignored).
    std::shared_ptr<NSURLSessionUploadTask> uploadTaskWithRequest(const NSURLRequest& request, const NSData& bodyData,
                                                                  NSURLSessionCompletionHandler completion = nullptr);

    // Cancels every running task and invalidates the session.
    void invalidateAndCancel();
    // Lets running tasks finish, then invalidates the session.
    void finishTasksAndInvalidate();
    bool isInvalidated() const;

    // Tasks resumed and not yet completed.
    size_t runningTaskCount() const;

    struct Private;
    NSURLSession(std::shared_ptr<NSURLSessionConfiguration> configuration,
                 std::shared_ptr<NSURLSessionDelegate> delegate, std::shared_ptr<NSOperationQueue> delegateQueue);
    ~NSURLSession() override;

private:
    friend struct NSURLSessionTask::Private;
    friend class NSURLSessionTask;
    const std::shared_ptr<const NSURLSessionConfiguration> configuration_;
    const std::shared_ptr<NSOperationQueue> delegateQueue_;

    mutable std::mutex mutex_;
    std::shared_ptr<NSURLSessionDelegate> delegate_;
    uint64_t nextIdentifier_ = 1;
    bool invalidated_ = false;
    bool invalidationReported_ = false;
    bool shared_ = false;  // the shared session ignores invalidation, as on the platform
    std::vector<std::weak_ptr<NSURLSessionTask>> running_;

    template <class Task>
    std::shared_ptr<Task> makeTask(const NSURLRequest& request, std::optional<NSData> body,
                                   NSURLSessionCompletionHandler completion);
    void taskStarted(const std::shared_ptr<NSURLSessionTask>& task);
    void taskEnded(const NSURLSessionTask* task);
    void reportInvalidationIfDone();
};

// URL sessions over libcurl: data and upload tasks over HTTP and HTTPS.
//
// Transfers run on one worker thread that drives every transfer of the
// process (a curl multi handle); resume() never blocks the caller. Each
// completion handler runs on the session's delegate queue. On a concurrent
// delegate queue with no barrier in the way it runs on the engine thread
// itself, as that queue's work (its label), with no thread woken to run it:
// handlers there must be short and must not wait for other transfers; work
// that takes long belongs on a serial queue (or is passed on). From resume()
// until its completion handler has returned, a task counts as an activity of
// the main run loop, so RunLoop::main().runUntilIdle() waits for it (except
// while it is suspended: then nothing happens to it until resume).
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

#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Net/KVHTTPHeaders.h"
#include "Net/NSHTTPCookie.h"
#include "Net/NSHTTPCookieStorage.h"
#include "Net/NSHTTPURLResponse.h"
#include "Net/NSMutableURLRequest.h"
#include "Net/NSOperationQueue.h"
#include "Net/NSURLCache.h"
#include "Net/NSURLError.h"
#include "Net/NSURLRequest.h"
#include "Net/NSURLResponse.h"
#include "Net/NSURLSessionConfiguration.h"
#include "Net/NSURLSessionDataTask.h"
#include "Net/NSURLSessionTask.h"
#include "Net/NSURLSessionUploadTask.h"
#include "Runtime/Runtime.h"

class NSURLSession;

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
    // Sends the file's bytes as the body, read from disk while they go out
    // (the request's own body is ignored). The file is opened when the task
    // sends; one that is gone by then fails the task with
    // NSURLErrorFileDoesNotExist and nothing is sent.
    std::shared_ptr<NSURLSessionUploadTask> uploadTaskWithRequestFromFile(
        const NSURLRequest& request, const NSURL& fileURL, NSURLSessionCompletionHandler completion = nullptr);
    // Sends the request's HTTPBodyStream, read while it goes out: its length
    // from the request's "Content-Length" or the stream's known length, else
    // chunked. Progress reaches the delegate's didSendBodyData as bytes leave.
    std::shared_ptr<NSURLSessionUploadTask> uploadTaskWithStreamedRequest(
        const NSURLRequest& request, NSURLSessionCompletionHandler completion = nullptr);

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

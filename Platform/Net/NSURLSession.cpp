/*
 * Creates sessions and their tasks, and tracks the running ones until the session can end. A task
 * is made by makeTask, joins running_ through taskStarted and leaves it through taskEnded.
 * Invalidation first blocks new tasks; once running_ is empty, the delegate is told, one time, on
 * the delegate queue. mutex_ guards the state that changes, and is released before calling code
 * that may need it again.
 */
#include "Net/NSURLSession.h"

#include <algorithm>

#include "Dispatch/Dispatch.h"

OBJC_REGISTER(NSURLSession);

// A null queue is replaced by a new one, so delegateQueue_ can be used without a null check.
NSURLSession::NSURLSession(std::shared_ptr<NSURLSessionConfiguration> configuration,
                           std::shared_ptr<NSURLSessionDelegate> delegate,
                           std::shared_ptr<NSOperationQueue> delegateQueue)
    : configuration_(std::move(configuration)),
      delegateQueue_(delegateQueue ? std::move(delegateQueue) : std::make_shared<NSOperationQueue>()),
      delegate_(std::move(delegate)) {}

NSURLSession::~NSURLSession() = default;

std::shared_ptr<NSURLSession> NSURLSession::sharedSession() {
    // A function-local static is initialized once even when threads race here. shared_ is set
    // before the session is handed out, so it needs no lock.
    static const std::shared_ptr<NSURLSession> session = [] {
        auto s = sessionWithConfiguration(NSURLSessionConfiguration::defaultSessionConfiguration());
        s->shared_ = true;
        return s;
    }();
    return session;
}

std::shared_ptr<NSURLSession> NSURLSession::sessionWithConfiguration(
    const std::shared_ptr<NSURLSessionConfiguration>& configuration, std::shared_ptr<NSURLSessionDelegate> delegate,
    std::shared_ptr<NSOperationQueue> delegateQueue) {
    // The copy is shallow: later setter calls on the caller's object do not reach the session, but
    // the cache and cookie storage are shared pointers and stay the same objects.
    auto copy = configuration ? std::make_shared<NSURLSessionConfiguration>(*configuration)
                              : NSURLSessionConfiguration::defaultSessionConfiguration();
    return std::make_shared<NSURLSession>(std::move(copy), std::move(delegate), std::move(delegateQueue));
}

// Needs no lock, since configuration_ is const and never reassigned.
std::shared_ptr<NSURLSessionConfiguration> NSURLSession::configuration() const {
    return std::make_shared<NSURLSessionConfiguration>(*configuration_);
}

// Locked because reportInvalidationIfDone moves the delegate out; after that this returns nullptr.
std::shared_ptr<NSURLSessionDelegate> NSURLSession::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_;
}

template <class Task>
std::shared_ptr<Task> NSURLSession::makeTask(const NSURLRequest& request, std::optional<NSData> body,
                                             NSURLSessionCompletionHandler completion) {
    uint64_t identifier;
    {
        // The invalidated check and the numbering share one lock, so a refused call uses up no
        // identifier. The first task gets 1 and leaves nextIdentifier_ at 2.
        std::lock_guard lock(mutex_);
        if (invalidated_) {
            throw objc::NSException("NSGenericException", "Task created in a session that has been invalidated");
        }
        identifier = nextIdentifier_++;
    }
    return std::make_shared<Task>(self_as<NSURLSession>(), identifier, request, std::move(body), std::move(completion));
}

std::shared_ptr<NSURLSessionDataTask> NSURLSession::dataTaskWithRequest(const NSURLRequest& request,
                                                                        NSURLSessionCompletionHandler completion) {
    return makeTask<NSURLSessionDataTask>(request, std::nullopt, std::move(completion));
}

std::shared_ptr<NSURLSessionDataTask> NSURLSession::dataTaskWithURL(const std::shared_ptr<NSURL>& url,
                                                                    NSURLSessionCompletionHandler completion) {
    return dataTaskWithRequest(NSURLRequest(url), std::move(completion));
}

std::shared_ptr<NSURLSessionUploadTask> NSURLSession::uploadTaskWithRequest(const NSURLRequest& request,
                                                                            const NSData& bodyData,
                                                                            NSURLSessionCompletionHandler completion) {
    return makeTask<NSURLSessionUploadTask>(request, bodyData, std::move(completion));
}

std::shared_ptr<NSURLSessionUploadTask> NSURLSession::uploadTaskWithRequestFromFile(
    const NSURLRequest& request, const NSURL& fileURL, NSURLSessionCompletionHandler completion) {
    auto task = makeTask<NSURLSessionUploadTask>(request, std::nullopt, std::move(completion));
    // The body is swapped for the file stream before the task is returned, so the caller never
    // holds a task still set to send the request's own body.
    std::lock_guard lock(task->mutex_);
    task->body_ = nullptr;
    // A URL that names no file gets a stream that fails when it is opened.
    task->bodyStream_ = NSInputStream::inputStreamWithFileAtPath(fileURL.isFileURL() ? fileURL.path() : "");
    return task;
}

std::shared_ptr<NSURLSessionUploadTask> NSURLSession::uploadTaskWithStreamedRequest(
    const NSURLRequest& request, NSURLSessionCompletionHandler completion) {
    // nullopt means no separate body is given, leaving the request's own stream as the source.
    return makeTask<NSURLSessionUploadTask>(request, std::nullopt, std::move(completion));
}

void NSURLSession::taskStarted(const std::shared_ptr<NSURLSessionTask>& task) {
    std::lock_guard lock(mutex_);
    // The list holds weak pointers, so being listed does not keep a task alive.
    running_.push_back(task);
}

void NSURLSession::taskEnded(const NSURLSessionTask* task) {
    {
        std::lock_guard lock(mutex_);
        // Also drops entries whose task is already gone, which would otherwise keep running_ from
        // becoming empty.
        std::erase_if(running_, [task](const std::weak_ptr<NSURLSessionTask>& w) {
            auto t = w.lock();
            return !t || t.get() == task;
        });
    }
    // Called after the lock is released, because it takes the same non-recursive mutex. The last
    // task to end in an invalidated session triggers the report here.
    reportInvalidationIfDone();
}

size_t NSURLSession::runningTaskCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(
        std::count_if(running_.begin(), running_.end(), [](const auto& w) { return !w.expired(); }));
}

bool NSURLSession::isInvalidated() const {
    std::lock_guard lock(mutex_);
    return invalidated_;
}

void NSURLSession::reportInvalidationIfDone() {
    std::shared_ptr<NSURLSessionDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        // Reached from both invalidation methods and from each task's end; invalidationReported_
        // lets just one of those calls through, even if they race.
        if (!invalidated_ || invalidationReported_ || !running_.empty()) return;
        invalidationReported_ = true;
        delegate = std::move(delegate_);  // the session lets go of its delegate once it has told it
    }
    if (!delegate) return;
    // Begun before the block is queued, so the main run loop does not look idle while the report
    // waits. The block ends the activity after the delegate returns, and its captures keep session
    // and delegate alive until then.
    RunLoop::main().beginActivity();
    auto self = self_as<NSURLSession>();
    delegateQueue_->addOperationWithBlock([self, delegate] {
        delegate->didBecomeInvalidWithError(self, nullptr);
        RunLoop::main().endActivity();
    });
}

void NSURLSession::finishTasksAndInvalidate() {
    {
        std::lock_guard lock(mutex_);
        if (shared_) return;
        invalidated_ = true;
    }
    // Reports at once if nothing is running; otherwise taskEnded does so later.
    reportInvalidationIfDone();
}

void NSURLSession::invalidateAndCancel() {
    std::vector<std::shared_ptr<NSURLSessionTask>> tasks;
    {
        std::lock_guard lock(mutex_);
        if (shared_) return;
        invalidated_ = true;
        // Strong references are gathered under the lock and cancelled outside it: a cancel that
        // led to taskEnded would otherwise lock mutex_ twice and change running_ during the loop.
        for (const auto& w : running_) {
            if (auto t = w.lock()) tasks.push_back(t);
        }
    }
    for (const auto& t : tasks) t->cancel();
    reportInvalidationIfDone();
}

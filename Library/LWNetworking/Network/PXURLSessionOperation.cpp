/*
 * Carries one HTTP request through a session manager of its own. start() leads to send(), which
 * builds the request for the wire, and sendWire() makes the task; its completion either sends a
 * second, authenticated transfer or goes to onCompleteTask(), which stores the result, posts the
 * end notification and queues the caller's handler. lock_ guards the state that start, pause,
 * resume, cancel and the completion share, and it is released before tasks are resumed, suspended
 * or cancelled and before handlers run. Handlers belong in place before start().
 */
#include "LWNetworking/Network/PXURLSessionOperation.h"

#include <cstdlib>

#include "Foundation/NSData+Base64.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSString.h"
#include "LWNetworking/Core/LWNAdditionalLogger.h"
#include "LWNetworking/Core/LWNetworkingConfig.h"
#include "Net/KVHTTPHeaders.h"
#include "Net/NSURLError.h"

namespace {

// An absent value and one that is not a string both come back as nullopt.
std::optional<std::string> stringValue(const LWURLRequest& request, const char* key) {
    auto found = request.tracingValues.find(key);
    if (found == request.tracingValues.end() || !found->second.is_string()) return std::nullopt;
    return found->second.get<std::string>();
}

// A challenge of the Basic scheme among the answer's WWW-Authenticate fields.
bool challengesBasic(const NSHTTPURLResponse& response) {
    for (const std::string& value : response.valuesForHTTPHeaderField("WWW-Authenticate")) {
        const std::string text = NSStringLowercase(value);
        // Accepts "basic" only as a separate word: it is found in "Negotiate, Basic realm=x", but
        // not in realm="basic", where a quote stands before it. The search goes on after a
        // rejected hit, since a later one may still be the scheme.
        for (size_t at = text.find("basic"); at != std::string::npos; at = text.find("basic", at + 1)) {
            const bool starts = at == 0 || text[at - 1] == ' ' || text[at - 1] == ',';
            const bool ends = at + 5 == text.size() || text[at + 5] == ' ' || text[at + 5] == ',';
            if (starts && ends) return true;
        }
    }
    return false;
}

// The block holds its own copies of the name and the object, so both last until the main queue
// gets to it.
void postOnMain(const std::string& name, const id& object) {
    dispatch_async(dispatch_get_main_queue(),
                   [name, object] { NSNotificationCenter::defaultCenter()->postNotificationName(name, object); });
}

}  // namespace

// The same origin is not enough: with a plain http base the scheme test fails, so the credential
// is never sent unencrypted.
bool lw_credentialMaySendTo(const NSURL& url, const NSURL& base) {
    return KVEqualsIgnoringCase(url.scheme(), "https") && !url.host().empty() && KVIsSameOrigin(url, base);
}

std::shared_ptr<PXURLSessionOperation> PXURLSessionOperation::create(LWURLRequestPtr request,
                                                                     std::shared_ptr<NSURL> baseURL) {
    return std::make_shared<PXURLSessionOperation>(std::move(request), std::move(baseURL));
}

PXURLSessionOperation::PXURLSessionOperation(LWURLRequestPtr request, std::shared_ptr<NSURL> baseURL)
    : request_(request ? std::move(request) : std::make_shared<LWURLRequest>()),
      sessionManager_([&] {
          auto configuration = NSURLSessionConfiguration::defaultSessionConfiguration();
          configuration->setURLCache(nullptr);  // this transport's answers never go to the system cache
          return std::make_shared<LWHTTPSessionManager>(std::move(baseURL), configuration);
      }()) {}

PXURLSessionOperation::~PXURLSessionOperation() { sessionManager_->invalidateSessionCancelingTasks(); }

// With hasSSLPinning set, the policy already in place stays and the new one is ignored.
void PXURLSessionOperation::setSecurityPolicy(std::shared_ptr<const LWSecurityPolicy> policy) {
    if (hasSSLPinning) return;
    sessionManager_->securityPolicy = std::move(policy);
}

bool PXURLSessionOperation::isMultiPartRequest(const NSURLRequest& request) {
    const auto type = request.valueForHTTPHeaderField("Content-Type");
    // rfind from position 0 is a prefix test. It is exact, including letter case and the single
    // space before "boundary".
    return type && type->rfind("multipart/form-data; boundary=", 0) == 0;
}

NSURLRequest PXURLSessionOperation::customRequestWithOriginalRequest(const LWURLRequest& request) const {
    // Works on a copy, so the headers added here never show up in request_. Cache fields come
    // after the request's own and replace those of the same name.
    NSMutableURLRequest wire = request;
    for (const auto& [field, value] : request.lw_httpCahceHeader()) wire.setValue(value, field);

    const auto& config = LWNetworkingConfig::sharedInstance();
    const auto traceID = stringValue(request, "tb_traceID");
    // The span and flags headers go out only along with a non-empty trace ID, and each only if the
    // configuration names a header for it.
    if (traceID && !traceID->empty()) {
        if (config.tribuneHttpHeaderTraceKey) wire.setValue(*traceID, *config.tribuneHttpHeaderTraceKey);
        if (config.tribuneHttpHeaderSpanKey)
            wire.setValue(std::to_string(request.tracingInteger("tb_spanID")), *config.tribuneHttpHeaderSpanKey);
        if (auto flags = stringValue(request, "tb_flags"); flags && config.tribuneHttpHeaderFlagKey)
            wire.setValue(*flags, *config.tribuneHttpHeaderFlagKey);
    }
    return wire;
}

// Returns the request to send again with a Basic credential, or nullopt when the answer should be
// reported as it is.
std::optional<NSURLRequest> PXURLSessionOperation::authenticatedRetry(const NSURLRequest& sent,
                                                                      const std::shared_ptr<NSURLResponse>& response) {
    auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
    if (!http || http->statusCode() != 401 || !http->URL() || !challengesBasic(*http)) return std::nullopt;
    std::lock_guard lock(lock_);
    const auto& base = sessionManager_->baseURL();
    // Once per operation, never after a cancel, never over a request that
    // brings its own authorization; and only when the challenge comes from
    // the base URL's origin: the answer's URL is where the request ended up,
    // so a redirect to another host never earns the credential.
    if (!credential_ || authenticated_ || isInitiativeCancel_ || !base ||
        sent.valueForHTTPHeaderField("Authorization") || !lw_credentialMaySendTo(*http->URL(), *base))
        return std::nullopt;
    // Set before the body stream is copied, so a stream that cannot be copied also uses up the one
    // attempt.
    authenticated_ = true;
    NSMutableURLRequest retry = sent;
    // Goes straight to the address that issued the challenge, which after a redirect within the
    // origin is not the one first asked.
    retry.setURL(http->URL());
    if (sent.HTTPBodyStream()) {
        // The first transfer read the stream: the retry reads it again from the start.
        auto again = sent.HTTPBodyStream()->copyUnopened();
        if (!again) return std::nullopt;
        retry.setHTTPBodyStream(std::move(again));
    }
    // Basic joins user and password with a colon before encoding: "a" and "b" make "a:b", sent as
    // "Basic YTpi". The receiver splits at the first colon, so the user name cannot contain one.
    const std::string pair = credential_->user + ":" + credential_->password;
    retry.setValue("Basic " + NSDataBase64EncodedString(pair.data(), pair.size()), "Authorization");
    return retry;
}

void PXURLSessionOperation::start() {
    {
        std::lock_guard lock(lock_);
        // A second start() does nothing.
        if (started_) return;
        started_ = true;
        // started_ is already true here, which is how resume() knows that a send is still owed.
        if (paused_) return;  // sent on resume
    }
    send();
}

void PXURLSessionOperation::pause() {
    std::shared_ptr<NSURLSessionTask> task;
    {
        std::lock_guard lock(lock_);
        // dataTask_ stays set after completion, so finished_ is what keeps a late pause from
        // reaching the old task.
        if (finished_) return;
        if (!dataTask_) {
            paused_ = true;  // held from its first byte on
            return;
        }
        task = dataTask_;
    }
    task->suspend();
}

void PXURLSessionOperation::resume() {
    bool sendNow = false;
    std::shared_ptr<NSURLSessionTask> task;
    {
        std::lock_guard lock(lock_);
        if (paused_) {
            paused_ = false;
            // An operation paused and resumed before start() only loses its hold; start() then
            // sends it as usual.
            sendNow = started_ && !dataTask_;
        }
        task = dataTask_;
    }
    if (sendNow)
        send();
    else if (task)
        task->resume();
}

std::shared_ptr<NSURLSessionTask> PXURLSessionOperation::dataTask() const {
    std::lock_guard lock(lock_);
    return dataTask_;
}

void PXURLSessionOperation::send() {
    if (isInitiativeCancel_) {
        // Cancelled before it was sent: nothing goes out, the caller hears why.
        onCompleteTask(nullptr, std::nullopt, KVURLError(NSURLErrorCancelled, request_->URL()));
        return;
    }
    // The wire request is built at this point and not in the constructor, so headers and tracing
    // values set on request_ up to now are included.
    sendWire(customRequestWithOriginalRequest(*request_), true);
}

// Makes and starts one transfer. `first` is false for the authenticated retry, which keeps no
// request for another round: a second 401 goes through validateResponse() and ends the operation.
void PXURLSessionOperation::sendWire(NSURLRequest request, bool first) {
    auto self = self_as<PXURLSessionOperation>();
    // Held once: the task is made from it, and it stays for a second transfer.
    const auto wire = std::make_shared<const NSURLRequest>(std::move(request));
    // Only an operation with a credential may answer a challenge: only it
    // keeps the request.
    std::shared_ptr<const NSURLRequest> kept;
    if (first && credential_) kept = wire;
    // The handler holds self, so the operation lives until its answer is handled even if the
    // caller has let go of it.
    auto completion = [self, kept = std::move(kept)](const std::optional<NSData>& data,
                                                     const std::shared_ptr<NSURLResponse>& response,
                                                     const NSErrorPtr& error) {
        if (!error && kept)
            if (auto retry = self->authenticatedRetry(*kept, response)) {
                self->sendWire(std::move(*retry), false);
                return;
            }
        // A transport error takes precedence; only without one does the response check decide
        // between success and failure.
        NSErrorPtr failure = error ? error : self->sessionManager_->validateResponse(response);
        self->onCompleteTask(response, data, failure);
    };
    auto session = sessionManager_->session();
    std::shared_ptr<NSURLSessionTask> task;
    // A multipart request is sent as a streamed upload task, everything else as a data task.
    if (isMultiPartRequest(*wire))
        task = session->uploadTaskWithStreamedRequest(*wire, completion);
    else
        task = session->dataTaskWithRequest(*wire, completion);
    bool hold, cancelled;
    {
        std::lock_guard lock(lock_);
        // Stored before the task is resumed, so a pause() or cancel() from another thread can find
        // it once the transfer runs.
        dataTask_ = task;
        hold = paused_;  // a pause that came while the task was being made
        paused_ = false;
        cancelled = isInitiativeCancel_;  // a cancel between the challenge and the retry
    }
    task->resume();
    // During a retry, a cancel() that came before the new task was stored reached only the
    // finished first task, so the new one has to be cancelled here.
    if (cancelled && !first)
        task->cancel();
    else if (hold)
        task->suspend();
    // The retry posts no second start notification. An operation cancelled before sending posts
    // the end notification without a start.
    if (first) postOnMain(httpRequestStartNotification(), self);
}

// The flag is set before the task is cancelled, so the completion that follows sees the cancel as
// the caller's. With no task yet only the flag is set, and send() reports the cancel once it runs.
void PXURLSessionOperation::cancel() {
    std::shared_ptr<NSURLSessionTask> task;
    {
        std::lock_guard lock(lock_);
        isInitiativeCancel_ = true;
        task = dataTask_;
    }
    if (task) task->cancel();
}

void PXURLSessionOperation::onCompleteTask(const std::shared_ptr<NSURLResponse>& response,
                                           const std::optional<NSData>& data, NSErrorPtr error) {
    bool cancelledByCaller;
    {
        std::lock_guard lock(lock_);
        // The whole result is stored before anything is announced, so observers and handlers can
        // read it through the accessors. response_ is null when the answer is not an HTTP one.
        error_ = error;
        response_ = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
        responseData_ = data;
        finished_ = true;
        cancelledByCaller = isInitiativeCancel_;
    }
    auto self = self_as<PXURLSessionOperation>();
    postOnMain(httpRequestEndNotification(), self);
    // Network diagnosis runs only for failures the caller did not cause by cancelling.
    if (error && !cancelledByCaller) {
        LWNetworkingConfig::sharedInstance().lw_startNetworkDiagnoseWithhost(
            request_->URL() ? request_->URL()->host() : "",
            request_->tracingValues.count("tb_traceID") ? std::any(request_->tracingValues.at("tb_traceID"))
                                                        : std::any(),
            request_->tracingInteger("tb_spanID"), nullptr, "", {}, [](const std::string& text, const std::any&) {
                if (!text.empty()) LWN_LOG(4, "%s", text.c_str());
            });
    }
    // The block holds self and looks at the handlers when it runs, not when it is queued. At most
    // one of the two is called.
    deliver([self, error, data] {
        if (error) {
            if (self->failure_) self->failure_(error);
        } else if (self->success_) {
            self->success_(data);
        }
    });
}

// Without a completion queue the handler runs on the main queue. With a completion group, the
// group does not become empty until the handler has returned.
void PXURLSessionOperation::deliver(const std::function<void()>& block) {
    dispatch_queue_t queue = sessionManager_->completionQueue ? sessionManager_->completionQueue
                                                              : dispatch_get_main_queue();
    if (auto group = sessionManager_->completionGroup)
        dispatch_group_async(group, queue, block);
    else
        dispatch_async(queue, block);
}

// Hands the stored result to a handler directly on the calling thread, without deliver() or
// notifications. With neither error nor data stored, the success handler gets nullopt. The values
// are copied first, so the handler runs without lock_ and may call the accessors.
void PXURLSessionOperation::finishWithoutStarting() {
    NSErrorPtr error;
    std::optional<NSData> data;
    {
        std::lock_guard lock(lock_);
        error = error_;
        data = responseData_;
    }
    if (error) {
        if (failure_) failure_(error);
    } else if (success_) {
        success_(data);
    }
}

// Replaces both handlers at once, without taking lock_; an empty one is skipped at delivery.
void PXURLSessionOperation::setHTTPCompletionBlockWithSuccess(Success success, Failure failure) {
    success_ = std::move(success);
    failure_ = std::move(failure);
}

bool PXURLSessionOperation::isExecuting() const {
    std::lock_guard lock(lock_);
    return dataTask_ && dataTask_->state() == NSURLSessionTaskStateRunning && !finished_;
}

bool PXURLSessionOperation::isPaused() const {
    std::lock_guard lock(lock_);
    // Covers both forms of a pause: held before a task exists, or a task that is suspended.
    return paused_ || (dataTask_ && dataTask_->state() == NSURLSessionTaskStateSuspended);
}

bool PXURLSessionOperation::isCancelled() const {
    std::lock_guard lock(lock_);
    // The flag alone is not enough while a task exists: the task must be cancelling or the
    // operation finished. Without a task the flag decides.
    return isInitiativeCancel_ &&
           (!dataTask_ || dataTask_->state() == NSURLSessionTaskStateCanceling || finished_);
}

bool PXURLSessionOperation::isFinished() const {
    std::lock_guard lock(lock_);
    return finished_;
}

NSErrorPtr PXURLSessionOperation::error() const {
    std::lock_guard lock(lock_);
    return error_;
}

std::optional<NSData> PXURLSessionOperation::responseData() const {
    std::lock_guard lock(lock_);
    return responseData_;
}

std::shared_ptr<NSHTTPURLResponse> PXURLSessionOperation::response() const {
    std::lock_guard lock(lock_);
    return response_;
}

// Worked out from the response's charset name once and then kept; a name that is missing or
// unknown counts as UTF-8. Before a response arrives the value stays unset, so a later call can
// still determine it.
NSStringEncoding PXURLSessionOperation::responseStringEncoding() {
    std::lock_guard lock(lock_);
    if (!responseStringEncoding_ && response_)
        responseStringEncoding_ =
            NSStringEncodingFromIANACharSetName(response_->textEncodingName()).value_or(NSUTF8StringEncoding);
    return responseStringEncoding_;
}

std::optional<std::string> PXURLSessionOperation::responseString() {
    std::lock_guard lock(lock_);
    // Needs both a response and data, otherwise the result is nullopt. The text is kept once made;
    // a conversion that gives nothing is tried again on the next call.
    if (!responseString_ && response_ && responseData_) {
        const NSStringEncoding encoding = responseStringEncoding();
        // UTF-8 bytes are copied as they are, without being validated; other encodings are
        // converted.
        if (encoding == NSUTF8StringEncoding)
            responseString_ = std::string(responseData_->begin(), responseData_->end());
        else
            responseString_ = NSStringFromDataInEncoding(*responseData_, encoding);
    }
    return responseString_;
}

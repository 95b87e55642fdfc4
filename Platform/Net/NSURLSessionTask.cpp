#include "Net/NSURLSessionTask.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSString.h"
#include "Net/KVCurlEngine.h"
#include "Net/KVHTTPCachePolicy.h"
#include "Net/KVReachability.h"
#include "Net/NSURLCache.h"
#include "Net/NSURLSession.h"

OBJC_REGISTER(NSURLSessionTask);

namespace {

// The platform stops after this many redirects.
constexpr int kMaxRedirects = 16;

const std::string kCurlErrorDomain = "KVCurlErrorDomain";

std::string urlWithoutFragment(const NSURL& url) {
    std::string s = url.absoluteString();
    if (auto hash = s.find('#'); hash != std::string::npos) s.erase(hash);
    return s;
}

std::string defaultUserAgent() {
    static const std::string agent = std::string(program_invocation_short_name) + " KVNet/1.0";
    return agent;
}

bool validHeader(const std::string& name, const std::string& value) {
    if (name.empty()) return false;
    for (unsigned char c : name) {
        if (c <= ' ' || c == ':' || c >= 0x7f) return false;
    }
    return value.find_first_of("\r\n") == std::string::npos && value.find('\0') == std::string::npos;
}

// Error of a finished transfer that did not produce a response.
NSErrorPtr errorForTransfer(const kvnet::TransferResult& r, const std::shared_ptr<NSURL>& url, bool pinned) {
    NSErrorPtr curlError =
        NSError::errorWithDomain(kCurlErrorDomain, r.curlCode, {{NSLocalizedDescriptionKey, r.curlMessage}});
    long code = NSURLErrorUnknown;
    switch (r.curlCode) {
        case CURLE_OPERATION_TIMEDOUT:
            code = NSURLErrorTimedOut;
            break;
        case CURLE_COULDNT_CONNECT:
            code = NSURLErrorCannotConnectToHost;
            break;
        case CURLE_COULDNT_RESOLVE_HOST:
            code = NSURLErrorCannotFindHost;
            break;
        case CURLE_UNSUPPORTED_PROTOCOL:
            code = NSURLErrorUnsupportedURL;
            break;
        case CURLE_URL_MALFORMAT:
            code = NSURLErrorBadURL;
            break;
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
            code = NSURLErrorNetworkConnectionLost;
            break;
        case CURLE_SSL_CONNECT_ERROR:
            code = NSURLErrorSecureConnectionFailed;
            break;
        case CURLE_BAD_CONTENT_ENCODING:
            code = NSURLErrorCannotDecodeContentData;
            break;
        case CURLE_WEIRD_SERVER_REPLY:
            code = NSURLErrorBadServerResponse;
            break;
        case CURLE_FILESIZE_EXCEEDED:
            code = NSURLErrorDataLengthExceedsMaximum;
            break;
        default:
            break;
    }
    if (r.curlCode == CURLE_READ_ERROR || r.curlCode == CURLE_SEND_FAIL_REWIND) {
        // The body could not be read: the stream's own error says why (a
        // file gone since the request was made names its path).
        const NSErrorPtr& why = r.bodyStreamError;
        long bodyCode = r.curlCode == CURLE_SEND_FAIL_REWIND ? NSURLErrorRequestBodyStreamExhausted
                        : why && why->domain == NSCocoaErrorDomain && why->code == NSFileReadNoSuchFileError
                            ? NSURLErrorFileDoesNotExist
                        : why && why->domain == NSCocoaErrorDomain && why->code == NSFileReadNoPermissionError
                            ? NSURLErrorNoPermissionsToReadFile
                            : NSURLErrorUnknown;
        return KVURLError(bodyCode, url, why ? why : curlError);
    }
    if (r.trustFailure) {
        NSErrorPtr untrusted = KVURLError(NSURLErrorServerCertificateUntrusted, url, curlError);
        // A pinning policy refuses the server by cancelling the trust
        // challenge, which the platform reports as a cancelled load.
        return pinned ? KVURLError(NSURLErrorCancelled, url, untrusted) : untrusted;
    }
    return KVURLError(code, url, curlError);
}

// The fields a request carries to decide its cache lookup: its own and the
// session's additional ones (a Vary may name either). Most sessions add
// none: the request itself is the view, and nothing is copied.
// credentialsDropped: the task's redirects have left the origin, and the
// session's credential fields no longer go with its requests.
class CacheView {
public:
    CacheView(const NSURLRequest& request, const NSURLSessionConfiguration& config, bool credentialsDropped)
        : request_(request) {
        if (config.HTTPAdditionalHeaders().empty()) return;
        NSMutableURLRequest view(request);
        for (const auto& [name, value] : config.HTTPAdditionalHeaders()) {
            if (credentialsDropped && NSURLCache::isCredentialHeaderField(name)) continue;
            if (!request.valueForHTTPHeaderField(name)) view.setValue(value, name);
        }
        merged_ = std::move(view);
    }
    const NSURLRequest& request() const { return merged_ ? *merged_ : request_; }

private:
    const NSURLRequest& request_;
    std::optional<NSURLRequest> merged_;
};

// A request that validates on its own (its caller keeps the answer it
// names) gets the server's answer as it is, 304 included.
bool carriesOwnValidators(const NSURLRequest& request) {
    for (const char* name : {"If-None-Match", "If-Modified-Since", "If-Match", "If-Unmodified-Since", "If-Range"}) {
        if (request.valueForHTTPHeaderField(name)) return true;
    }
    return false;
}

enum class CacheUse { Answer, Validate, Load };

// What a stored answer may do for a request under the HTTP rules: answer at
// once when fresh enough for the request's own directives (or stale within
// its max-stale, where the answer allows serving stale), else be validated.
CacheUse useUnderProtocolPolicy(const NSCachedURLResponse& cached, const kvhttpcache::CacheControl& asked) {
    auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(cached.response());
    if (!http) return CacheUse::Load;
    const auto answer = kvhttpcache::parseCacheControl(http->valuesForHTTPHeaderField("Cache-Control"));
    const double lifetime = cached.freshnessLifetime();
    const double age = cached.currentAge();
    if (answer.noCache || asked.noCache || (asked.maxAge && *asked.maxAge == 0)) return CacheUse::Validate;
    if (asked.maxAge && age > static_cast<double>(*asked.maxAge)) return CacheUse::Validate;
    const double left = lifetime - age;
    if (left > 0) {
        if (asked.minFresh && left < static_cast<double>(*asked.minFresh)) return CacheUse::Validate;
        return CacheUse::Answer;
    }
    if (answer.mustRevalidate || !std::isfinite(age)) return CacheUse::Validate;
    if (asked.maxStaleAny || (asked.maxStale && -left <= static_cast<double>(*asked.maxStale))) return CacheUse::Answer;
    return CacheUse::Validate;
}

// A Content-Length value; -1 when it is not a plain decimal number.
int64_t parseLength(const std::string& text) {
    if (text.empty() || text.size() > 18) return -1;
    int64_t length = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        length = length * 10 + (c - '0');
    }
    return length;
}

// An Age value: whole seconds, at most 2^31 (also for an age that cannot be
// told, which counts as older than any lifetime).
std::string ageFieldValue(double age) {
    const double limit = static_cast<double>(kvhttpcache::kDeltaSecondsInfinity);
    const double seconds = std::isfinite(age) ? std::clamp(std::floor(age), 0.0, limit) : limit;
    return std::to_string(static_cast<int64_t>(seconds));
}

bool isRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

struct NSURLSessionTask::Private {
    using Task = std::shared_ptr<NSURLSessionTask>;

    static const NSURLSessionConfiguration& config(const Task& task) { return *task->session_->configuration_; }

    static bool cookiesEnabled(const Task& task, const NSURLRequest& request) {
        const auto& c = config(task);
        return c.HTTPCookieStorage() && c.HTTPShouldSetCookies() && request.HTTPShouldHandleCookies();
    }

    static bool credentialsDropped(const Task& task) {
        std::lock_guard lock(task->mutex_);
        return task->credentialsDropped_;
    }

    static NSURLRequestCachePolicy cachePolicy(const Task& task, const NSURLRequest& request) {
        return request.cachePolicy() != NSURLRequestUseProtocolCachePolicy ? request.cachePolicy()
                                                                           : config(task).requestCachePolicy();
    }

    // Engine thread: answers from the cache when the policy allows, else
    // loads (with the stored answer's validators when it needs validating).
    static void start(const Task& task) {
        NSURLRequest request;
        {
            std::lock_guard lock(task->mutex_);
            if (task->finished_) return;
            request = task->currentRequest_;
        }
        const auto& cache = config(task).URLCache();
        const NSURLRequestCachePolicy policy = cachePolicy(task, request);
        const bool reads =
            cache && request.HTTPMethod() == "GET" && policy != NSURLRequestReloadIgnoringLocalCacheData &&
            policy != NSURLRequestReloadIgnoringLocalAndRemoteCacheData && !carriesOwnValidators(request);
        std::optional<CacheView> cacheView;
        std::shared_ptr<const NSCachedURLResponse> cached;
        if (reads) {
            cacheView.emplace(request, config(task), credentialsDropped(task));
            cached = cache->cachedResponseForRequest(cacheView->request());
        }
        if (!reads || policy == NSURLRequestReturnCacheDataElseLoad || policy == NSURLRequestReturnCacheDataDontLoad) {
            // The platform's cache-first policies take a stored answer of any
            // age; a request that does not read the cache has none.
            if (cached) {
                answerFromCache(task, request, cached->response(), cached->data(), cached->currentAge());
            } else if (policy == NSURLRequestReturnCacheDataDontLoad) {
                finish(task, std::nullopt, nullptr, KVURLError(NSURLErrorResourceUnavailable, request.URL()));
            } else {
                load(task, request);
            }
            return;
        }
        auto asked = kvhttpcache::requestDirectives(cacheView->request().allHTTPHeaderFields());
        if (policy == NSURLRequestReloadRevalidatingCacheData) asked.noCache = true;
        const CacheUse use = cached ? useUnderProtocolPolicy(*cached, asked) : CacheUse::Load;
        if (use == CacheUse::Answer) {
            answerFromCache(task, request, cached->response(), cached->data(), cached->currentAge());
            return;
        }
        if (asked.onlyIfCached) {
            // Nothing stored fits and the request may not reach the server.
            auto timeout =
                std::make_shared<NSHTTPURLResponse>(request.URL(), 504, "HTTP/1.1", NSHTTPURLResponse::HeaderLines{});
            finish(task, NSData(), timeout, nullptr);
            return;
        }
        if (use == CacheUse::Validate) {
            auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(cached->response());
            auto etag = http->valueForHTTPHeaderField("ETag");
            auto modified = http->valueForHTTPHeaderField("Last-Modified");
            if (etag || modified) {
                NSMutableURLRequest conditional(request);
                if (etag) conditional.setValue(*etag, "If-None-Match");
                if (modified) conditional.setValue(*modified, "If-Modified-Since");
                {
                    std::lock_guard lock(task->mutex_);
                    task->validating_ = cached;
                }
                load(task, conditional);
                return;
            }
        }
        load(task, request);
    }

    // A stored answer goes to the caller with an Age field giving its
    // current age (age: seconds), in place of any it was stored with; a
    // stored redirect is followed as a loaded one would be.
    static void answerFromCache(const Task& task, const NSURLRequest& request,
                                const std::shared_ptr<NSURLResponse>& response, const NSData& data, double age) {
        auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
        if (http && isRedirect(http->statusCode())) {
            if (auto target = redirectTarget(*http, request)) {
                redirect(task, request, *http, target);
                return;
            }
        }
        if (!http) {
            finish(task, data, response, nullptr);
            return;
        }
        NSHTTPURLResponse::HeaderLines lines = http->headerLines();
        std::erase_if(lines, [](const auto& line) { return KVEqualsIgnoringCase(line.first, "Age"); });
        lines.emplace_back("Age", ageFieldValue(age));
        finish(
            task, data,
            std::make_shared<NSHTTPURLResponse>(http->URL(), http->statusCode(), http->HTTPVersion(), std::move(lines)),
            nullptr);
    }

    static std::shared_ptr<NSURL> redirectTarget(const NSHTTPURLResponse& response, const NSURLRequest& request) {
        auto location = response.valueForHTTPHeaderField("Location");
        auto target = location ? NSURL::URLWithString(*location, request.URL()) : nullptr;
        std::string scheme = target ? NSStringLowercase(target->scheme()) : "";
        if (target && (scheme == "http" || scheme == "https") && !target->host().empty()) return target;
        return nullptr;
    }

    // A request that changes the resource on the server leaves its stored
    // GET (and those of the same-origin Location and Content-Location it
    // names) out of date: they are dropped once the server has said yes.
    static void invalidateAfterUnsafe(const Task& task, const NSURLRequest& request,
                                      const NSHTTPURLResponse& response) {
        const std::string& method = request.HTTPMethod();
        if (method == "GET" || method == "HEAD" || method == "OPTIONS" || method == "TRACE") return;
        if (response.statusCode() < 200 || response.statusCode() >= 400) return;
        const auto& cache = config(task).URLCache();
        if (!cache) return;
        cache->removeCachedResponseForRequest(NSURLRequest(request.URL()));
        for (const char* name : {"Location", "Content-Location"}) {
            auto value = response.valueForHTTPHeaderField(name);
            auto target = value ? NSURL::URLWithString(*value, request.URL()) : nullptr;
            if (target && KVIsSameOrigin(*target, *request.URL()))
                cache->removeCachedResponseForRequest(NSURLRequest(target));
        }
    }

    static kvnet::TransferRequest transferFor(const Task& task, const NSURLRequest& request,
                                              const std::shared_ptr<const NSData>& body,
                                              const std::shared_ptr<NSInputStream>& bodyStream) {
        const auto& c = config(task);
        kvnet::TransferRequest t;
        t.url = urlWithoutFragment(*request.URL());
        t.method = request.HTTPMethod().empty() ? "GET" : request.HTTPMethod();
        HTTPHeaderFields fields = request.allHTTPHeaderFields();
        const bool dropped = credentialsDropped(task);
        for (const auto& [name, value] : c.HTTPAdditionalHeaders()) {
            if (dropped && NSURLCache::isCredentialHeaderField(name)) continue;
            fields.emplace(name, value);
        }
        if (cookiesEnabled(task, request) && !fields.count("Cookie")) {
            auto cookies = c.HTTPCookieStorage()->cookiesForURL(*request.URL());
            for (auto& [name, value] : NSHTTPCookie::requestHeaderFieldsWithCookies(cookies))
                fields.emplace(name, value);
        }
        fields.emplace("User-Agent", defaultUserAgent());
        fields.emplace("Accept", "*/*");
        t.decodeContent = !fields.count("Accept-Encoding");
        const bool streamed = bodyStream && t.method != "GET" && t.method != "HEAD";
        for (const auto& [name, value] : fields) {
            if (!validHeader(name, value)) continue;  // a CR or LF would smuggle in fields of its own
            if (streamed && NSStringLowercase(name) == "content-length") {
                // The stream's length as the caller gives it; curl writes the
                // field itself from it (or sends the body chunked without it).
                t.bodyStreamLength = parseLength(value);
                continue;
            }
            t.headerLines.push_back(value.empty() ? name + ";" : name + ": " + value);
        }
        t.headerLines.push_back("Expect:");  // send bodies at once, as the platform does
        if (t.method != "GET" && t.method != "HEAD") {
            t.body = body;
            t.bodyStream = bodyStream;
        }
        double timeout = request.hasExplicitTimeout() ? request.timeoutInterval() : c.timeoutIntervalForRequest();
        t.timeoutMs = static_cast<long>(std::clamp(timeout, 0.001, 86400.0 * 365) * 1000.0);
        t.maxBodyBytes = request.maximumResponseBodyBytes().value_or(c.maximumResponseBodyBytes());
        t.pinnedCertificates = c.pinnedCertificates();
        return t;
    }

    // Engine thread (from start, or from loaded for a redirect): the transfer
    // cannot begin before its id is stored below.
    static void load(const Task& task, const NSURLRequest& request) {
        std::shared_ptr<const NSData> body;
        std::shared_ptr<NSInputStream> bodyStream;
        {
            std::lock_guard lock(task->mutex_);
            body = task->body_;
            bodyStream = task->bodyStream_;
            task->requestDate_ = KVClock::wallNow();
        }
        auto& engine = kvnet::CurlEngine::shared();
        uint64_t id = engine.start(
            transferFor(task, request, body, bodyStream),
            [task](int64_t sent, int64_t expected) { progressed(task, sent, expected); },
            [task](int64_t received) { task->bytesReceived_ = received; },
            [task, request](kvnet::TransferResult result) { loaded(task, request, std::move(result)); });
        std::lock_guard lock(task->mutex_);
        if (task->finished_) {
            engine.cancel(id);  // cancelled while the transfer was being queued
        } else {
            task->transferId_ = id;
            // Suspended meanwhile: held before curl sends a byte (this is
            // the engine thread, so it takes effect at once).
            if (task->state_ == NSURLSessionTaskStateSuspended) engine.setPaused(id, true);
        }
    }

    // Engine thread: brings the current transfer in line with the task's
    // state. Suspend and resume each queue one of these, so the last call
    // decides, whatever thread made it.
    static void applySuspension(const Task& task) {
        uint64_t transfer = 0;
        bool held = false;
        {
            std::lock_guard lock(task->mutex_);
            if (task->finished_) return;
            transfer = task->transferId_;
            held = task->state_ == NSURLSessionTaskStateSuspended;
        }
        // Unlocked: letting a transfer go on may hand it held-back bytes at once.
        if (transfer) kvnet::CurlEngine::shared().setPaused(transfer, held);
    }

    static void progressed(const Task& task, int64_t sent, int64_t expected) {
        if (expected > 0) task->expectedToSend_ = expected;
        int64_t before = task->bytesSent_.exchange(sent);
        auto delegate = task->session_->delegate();
        if (!delegate || sent <= before) return;
        auto session = task->session_;
        ++task->delegateCallsQueued_;
        task->session_->delegateQueue_->addOperationWithBlock([delegate, session, task, sent, before, expected] {
            delegate->didSendBodyData(session, task, sent - before, sent, expected);
            --task->delegateCallsQueued_;
        });
    }

    // Engine thread: a transfer has ended.
    static void loaded(const Task& task, const NSURLRequest& request, kvnet::TransferResult result) {
        {
            std::lock_guard lock(task->mutex_);
            if (task->finished_) return;
            task->transferId_ = 0;
        }
        const auto& c = config(task);
        if (result.curlCode != CURLE_OK) {
            finish(task, std::nullopt, nullptr,
                   errorForTransfer(result, request.URL(), c.pinnedCertificates().has_value()));
            return;
        }
        auto response = std::make_shared<NSHTTPURLResponse>(request.URL(), result.statusCode, result.httpVersion,
                                                            std::move(result.headers));
        if (cookiesEnabled(task, request)) {
            std::vector<NSHTTPCookie> cookies;
            for (const auto& line : response->valuesForHTTPHeaderField("Set-Cookie")) {
                if (auto cookie = NSHTTPCookie::cookieWithSetCookieHeader(line, *request.URL()))
                    cookies.push_back(*cookie);
            }
            if (!cookies.empty()) c.HTTPCookieStorage()->setCookies(cookies, *request.URL());
        }
        std::shared_ptr<const NSCachedURLResponse> validating;
        double requestDate = 0;
        // The request sent for the cache's view: the original one, without
        // the validators added for a stored answer.
        NSURLRequest validated;
        {
            std::lock_guard lock(task->mutex_);
            validating = std::move(task->validating_);
            requestDate = task->requestDate_;
            if (validating) validated = task->currentRequest_;
        }
        invalidateAfterUnsafe(task, request, *response);
        const auto& cache = c.URLCache();
        const NSURLRequest& original = validating ? validated : request;
        // The cache keeps answers to GET alone (it turns any other away before
        // looking at it): the cache's view of the request, which may copy it
        // whole, body included, is made for nothing else.
        std::optional<CacheView> cacheView;
        if (cache && original.HTTPMethod() == "GET") cacheView.emplace(original, c, credentialsDropped(task));
        if (validating && response->statusCode() == 304) {
            // Still good: the stored answer, its fields updated by the 304's,
            // counts as new and goes to the caller with its own status.
            auto old = std::dynamic_pointer_cast<NSHTTPURLResponse>(validating->response());
            NSHTTPURLResponse::HeaderLines lines =
                kvhttpcache::mergeNotModified(old->headerLines(), response->headerLines());
            std::erase_if(lines, [](const auto& line) {
                return KVEqualsIgnoringCase(line.first, "Set-Cookie") ||
                       KVEqualsIgnoringCase(line.first, "Set-Cookie2");
            });
            auto merged = std::make_shared<NSHTTPURLResponse>(request.URL(), old->statusCode(), old->HTTPVersion(),
                                                              std::move(lines));
            if (cacheView) cache->storeLoadedResponse(merged, validating->data(), cacheView->request(), requestDate);
            answerFromCache(task, original, merged, validating->data(),
                            kvhttpcache::correctedInitialAge(*merged, requestDate, KVClock::wallNow()));
            return;
        }
        if (response->statusCode() == 304 && !carriesOwnValidators(request)) {
            // Not modified, answering a request that asked nothing of the
            // kind (a validation sent to another place by a redirect, whose
            // new request carries no validators): there is no body to give
            // and no stored answer it speaks for.
            finish(task, std::nullopt, nullptr, KVURLError(NSURLErrorBadServerResponse, request.URL()));
            return;
        }
        if (cacheView) cache->storeLoadedResponse(response, result.body, cacheView->request(), requestDate);
        if (isRedirect(response->statusCode())) {
            if (auto target = redirectTarget(*response, original)) {
                redirect(task, original, *response, target);
                return;
            }
        }
        finish(task, std::move(result.body), response, nullptr);
    }

    static void redirect(const Task& task, const NSURLRequest& request, const NSHTTPURLResponse& response,
                         const std::shared_ptr<NSURL>& target) {
        NSMutableURLRequest next(request);
        next.setURL(target);
        // Credentials go only to the origin they were given for: a redirect
        // to another scheme, host or port drops every credential field (the
        // caller's Authorization, Proxy-Authorization and Cookie, those the
        // app registers, and the session's own), for the rest of the task.
        // Cookies from the cookie storage are chosen again for the target.
        const bool leaves = !request.URL() || !target || !KVIsSameOrigin(*request.URL(), *target);
        if (leaves) {
            for (const std::string& field : NSURLCache::credentialHeaderFields()) next.setValue(std::nullopt, field);
        }
        long status = response.statusCode();
        const std::string& method = request.HTTPMethod();
        bool toGET = (status == 303 && method != "HEAD") || ((status == 301 || status == 302) && method == "POST");
        if (toGET) {
            next.setHTTPMethod("GET");
            next.setHTTPBody(std::nullopt);
            next.setHTTPBodyStream(nullptr);
            next.setValue(std::nullopt, "Content-Type");
            next.setValue(std::nullopt, "Content-Length");
        }
        bool tooMany = false;
        {
            std::lock_guard lock(task->mutex_);
            if (task->finished_) return;
            tooMany = task->redirects_ >= kMaxRedirects;
            if (!tooMany) {
                ++task->redirects_;
                if (leaves) task->credentialsDropped_ = true;
                if (toGET) {
                    task->body_ = nullptr;
                    task->bodyStream_ = nullptr;
                }
                task->currentRequest_ = next;
            }
        }
        if (tooMany) {
            finish(task, std::nullopt, nullptr, KVURLError(NSURLErrorHTTPTooManyRedirects, request.URL()));
            return;
        }
        load(task, next);
    }

    // Records the outcome once and hands it to the delegate queue.
    static void finish(const Task& task, std::optional<NSData> data, std::shared_ptr<NSURLResponse> response,
                       NSErrorPtr error) {
        NSURLSessionCompletionHandler completion;
        {
            std::lock_guard lock(task->mutex_);
            if (task->finished_) return;
            task->finished_ = true;
            task->response_ = response;
            task->error_ = error;
            task->state_ = error && error->code == NSURLErrorCancelled && error->domain == NSURLErrorDomain &&
                                   !error->userInfo.count(NSUnderlyingErrorKey)
                               ? NSURLSessionTaskStateCanceling
                               : NSURLSessionTaskStateCompleted;
            completion = std::move(task->completion_);
            if (!task->activityBegun_) {
                task->activityBegun_ = true;
                RunLoop::main().beginActivity();
            }
        }
        auto session = task->session_;
        dispatch_block_t deliver = [task, session, completion = std::move(completion), data = std::move(data), response,
                                    error] {
            {
                std::lock_guard lock(task->mutex_);
                task->state_ = NSURLSessionTaskStateCompleted;
            }
            if (completion) completion(data, response, error);
            if (auto delegate = session->delegate()) delegate->didCompleteWithError(session, task, error);
            session->taskEnded(task.get());
            RunLoop::main().endActivity();
        };
        // A transfer ends on the engine thread. When the delegate queue is
        // concurrent and would start the completion at once anyway (no
        // barrier), it runs right here as that queue's work: no worker is
        // woken for it, and a transfer it starts begins on the engine's next
        // turn. Progress reports still on their way come first: then the
        // completion queues behind them.
        if (kvnet::CurlEngine::onEngineThread() && task->delegateCallsQueued_.load() == 0 &&
            KVDispatchRunIfFree(session->delegateQueue_->underlyingQueue(), deliver)) {
            return;
        }
        session->delegateQueue_->addOperationWithBlock(std::move(deliver));
    }
};

NSURLSessionTask::NSURLSessionTask(std::shared_ptr<NSURLSession> session, uint64_t identifier, NSURLRequest request,
                                   std::optional<NSData> uploadBody, NSURLSessionCompletionHandler completion)
    : session_(std::move(session)),
      identifier_(identifier),
      originalRequest_(request),
      currentRequest_(std::move(request)),
      completion_(std::move(completion)) {
    if (uploadBody) {
        body_ = std::make_shared<const NSData>(std::move(*uploadBody));
    } else if (currentRequest_.HTTPBody()) {
        body_ = std::make_shared<const NSData>(*currentRequest_.HTTPBody());
    } else if (currentRequest_.HTTPBodyStream()) {
        bodyStream_ = currentRequest_.HTTPBodyStream();
    }
}

NSURLSessionTask::~NSURLSessionTask() = default;

void NSURLSessionTask::resume() {
    auto self = self_as<NSURLSessionTask>();
    std::shared_ptr<NSURL> url;
    {
        std::lock_guard lock(mutex_);
        if (state_ != NSURLSessionTaskStateSuspended || finished_) return;
        state_ = NSURLSessionTaskStateRunning;
        if (!activityBegun_) {
            activityBegun_ = true;
            RunLoop::main().beginActivity();
        }
        if (everResumed_) {
            // Suspended after it began: the transfer goes on.
            kvnet::CurlEngine::shared().post([self] { Private::applySuspension(self); });
            return;
        }
        everResumed_ = true;
        url = currentRequest_.URL();
    }
    session_->taskStarted(self);
    if (KVReachability::sharedReachability()->status() == KVReachabilityStatus::NotReachable) {
        Private::finish(self, std::nullopt, nullptr, KVURLError(NSURLErrorNotConnectedToInternet, url));
        return;
    }
    if (!url) {
        Private::finish(self, std::nullopt, nullptr, KVURLError(NSURLErrorBadURL, nullptr));
        return;
    }
    std::string scheme = NSStringLowercase(url->scheme());
    if (scheme != "http" && scheme != "https") {
        Private::finish(self, std::nullopt, nullptr, KVURLError(NSURLErrorUnsupportedURL, url));
        return;
    }
    if (url->host().empty()) {
        Private::finish(self, std::nullopt, nullptr, KVURLError(NSURLErrorBadURL, url));
        return;
    }
    // Cache lookups read files: they happen on the engine thread too. From
    // a completion run there, the start waits for the engine's next turn
    // rather than nesting one more completion inside this one.
    kvnet::CurlEngine::shared().post([self] { Private::start(self); });
}

void NSURLSessionTask::suspend() {
    auto self = self_as<NSURLSessionTask>();
    bool endActivity = false;
    {
        std::lock_guard lock(mutex_);
        if (!everResumed_ || finished_ || state_ != NSURLSessionTaskStateRunning) return;
        state_ = NSURLSessionTaskStateSuspended;
        // Nothing happens to a held task until someone resumes it: waiting
        // for the run loop to go idle must not wait for it.
        endActivity = activityBegun_;
        activityBegun_ = false;
    }
    if (endActivity) RunLoop::main().endActivity();
    kvnet::CurlEngine::shared().post([self] { Private::applySuspension(self); });
}

void NSURLSessionTask::cancel() {
    auto self = self_as<NSURLSessionTask>();
    uint64_t transfer = 0;
    std::shared_ptr<NSURL> url;
    {
        std::lock_guard lock(mutex_);
        if (finished_) return;
        transfer = transferId_;
        transferId_ = 0;
        url = currentRequest_.URL();
    }
    if (transfer) kvnet::CurlEngine::shared().cancel(transfer);
    Private::finish(self, std::nullopt, nullptr, KVURLError(NSURLErrorCancelled, url));
}

NSURLSessionTaskState NSURLSessionTask::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

NSURLRequest NSURLSessionTask::currentRequest() const {
    std::lock_guard lock(mutex_);
    return currentRequest_;
}

std::shared_ptr<NSURLResponse> NSURLSessionTask::response() const {
    std::lock_guard lock(mutex_);
    return response_;
}

NSErrorPtr NSURLSessionTask::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

int64_t NSURLSessionTask::countOfBytesExpectedToSend() const {
    std::lock_guard lock(mutex_);
    if (body_) return static_cast<int64_t>(body_->size());
    if (!bodyStream_) return 0;
    if (int64_t reported = expectedToSend_.load(); reported > 0) return reported;
    if (auto field = currentRequest_.valueForHTTPHeaderField("Content-Length"); field && parseLength(*field) >= 0)
        return parseLength(*field);
    return bodyStream_->knownLength();
}

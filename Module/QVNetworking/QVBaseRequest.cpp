#include "QVNetworking/QVBaseRequest.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "Foundation/NSURL.h"
#include "Foundation/NSURLComponents.h"
#include "Net/NSHTTPURLResponse.h"
#include "Net/NSOperationQueue.h"
#include "Net/NSURLCache.h"
#include "Net/NSURLResponse.h"
#include "QVLog/QVLogger.h"
#include "QVNetworking/QVMediator.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVNetworking/QVNetTimeManager.h"
#include "QVNetworking/QVRequestLogger.h"

OBJC_REGISTER(QVBaseRequest);

namespace {

using Task = std::shared_ptr<NSURLSessionDataTask>;
using Outcome = QVResponseSerializer::Outcome;
// Not const: the success path hands the parsed body over to the envelope
// (nothing reads it after the mapping).
using OutcomePtr = std::shared_ptr<Outcome>;

constexpr const char* kLogPrefix = "QVNetworking";

// ------------------------------------------------------------ threads

dispatch_queue_t mainQueue() {
    return dispatch_get_main_queue();
}

// Where each start's session delivers its completions: the processing
// queue. The response serializer (status, content type, JSON reading),
// mapping and interception run there one after the other, and the outcome
// goes to the main thread once, with the callback.
const std::shared_ptr<NSOperationQueue>& clientQueue() {
    static const auto queue =
        std::make_shared<NSOperationQueue>(QVBaseRequest::processingQueue(), kQVProcessingQueueLabel);
    return queue;
}

// Runs a callback on the main thread: at once when already there.
void onMain(dispatch_block_t block) {
    if (KVIsMainThread()) {
        block();
    } else {
        dispatch_async(mainQueue(), std::move(block));
    }
}

bool startsWithHTTPS(const std::string& baseURL) {
    return baseURL.rfind("https", 0) == 0;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// ------------------------------------------------------------ one call

// What one call needs once its response is in.
struct Call {
    std::shared_ptr<QVBaseRequest> request;  // nullptr for the direct helpers
    std::string className;
    std::string baseURL, path;
    std::shared_ptr<NSURL> url;
    nlohmann::json params;
    HTTPHeaderFields headers;
    QVRootClass rootClass;
    QVDataClass dataClass;
    bool useCachedData = false;
    bool judgeTime = false;  // the subclass pipeline feeds the server clock
    bool debugLog = true;
    bool logBodies = true;  // false: parameters and answers are withheld from the log
    bool org = false;   // http_ORG: the client's own error when the body is no envelope
    bool head = false;  // a HEAD success has no body
    QVRequestSuccessBlock success;
    QVRequestFailureBlock failure;
};
using CallPtr = std::shared_ptr<const Call>;

// The callbacks as blocks to run on the main thread; empty when the caller
// gave none.
dispatch_block_t failureBlock(const CallPtr& call, const Task& task, NSErrorPtr error) {
    if (!call->failure) return nullptr;
    return [call, task, error = std::move(error)] { call->failure(task, error); };
}

dispatch_block_t successBlock(const CallPtr& call, const Task& task, std::shared_ptr<QVNetBaseModel> envelope,
                              std::any data) {
    if (!call->success) return nullptr;
    return [call, task, envelope = std::move(envelope), data = std::move(data)] {
        call->success(task, envelope, data);
    };
}

void deliverFailure(const CallPtr& call, const Task& task, NSErrorPtr error) {
    if (auto block = failureBlock(call, task, std::move(error))) onMain(std::move(block));
}

void logCall(const Call& call, long level, const char* label, const std::string& result) {
    if (!call.logBodies) {
        static const nlohmann::json withheld = "(withheld)";
        QVRequestLogger::log(level, {call.className, call.baseURL + call.path, withheld, call.headers}, label,
                             level >= 5 ? result : "(withheld)");
        return;
    }
    QVRequestLogger::log(level, {call.className, call.baseURL + call.path, call.params, call.headers}, label, result);
}

// ------------------------------------------------------------ interception

struct Origin {
    std::string scheme, host;
    int port = 0;
    bool operator==(const Origin&) const = default;
};

std::optional<Origin> originOf(const std::shared_ptr<NSURL>& url) {
    if (!url || url->host().empty()) return std::nullopt;
    Origin origin{lower(url->scheme()), lower(url->host()), 0};
    origin.port = url->port().value_or(origin.scheme == "https" ? 443 : origin.scheme == "http" ? 80 : 0);
    return origin;
}

// Server codes that act on the whole app (logout, upgrade) are honoured only
// from the API host: any other server could otherwise log the member out.
bool fromAPIHost(const Call& call, const Outcome& outcome) {
    auto origin = originOf(outcome.responseURL ? outcome.responseURL : call.url);
    auto api = originOf(NSURL::URLWithString(QVNetConfig::sharedInstance()->getNetworkHost()));
    return origin && api && *origin == *api;
}

bool intercept(const Call& call, const Outcome& outcome, int64_t httpCode,
               const std::shared_ptr<QVNetBaseModel>& envelope) {
    // The service first: without one, the origins need not be worked out.
    id service = QVMediator::sharedInstance()->serviceForProtocol(kQVNetServiceProtocol);
    if (!service || !service->respondsToSelector(kQVRequestInterceptSelector)) return false;
    if (!fromAPIHost(call, outcome)) return false;
    try {
        return objc::send<QVRequestInterceptSignature>(service, kQVRequestInterceptSelector, call.request, httpCode,
                                                       envelope);
    } catch (const objc::NSException& e) {
        QVLog(5, kLogPrefix, "interceptor refused the call: %s", e.what());
        return false;
    }
}

// ------------------------------------------------------------ handlers

// Processing queue: what a response the client accepted comes to.
dispatch_block_t successOutcome(const CallPtr& call, const Task& task, const OutcomePtr& outcome) {
    if (!outcome->body || !outcome->body->is_object()) {
        return failureBlock(call, task, QVResponseSerializer::errorOfAnswer(nullptr));
    }
    if (call->debugLog && QVNetConfig::isDebug())
        logCall(*call, 3, "responseObject", QVRequestLogger::bodyText(*outcome->body));
    std::shared_ptr<QVNetBaseModel> envelope = call->rootClass.map(std::move(*outcome->body));
    if (intercept(*call, *outcome, 200, envelope))
        return failureBlock(call, task, QVResponseSerializer::errorOfAnswer(envelope));
    if (call->rootClass && envelope && envelope->code() == kQVNetSuccessCode) {
        std::any data = QVResponseSerializer::dataObject(call->dataClass, *envelope);
        return successBlock(call, task, std::move(envelope), std::move(data));
    }
    return failureBlock(call, task, QVResponseSerializer::errorOfAnswer(envelope));
}

// Processing queue: a response the client accepted. On the main thread its
// Date header is offered to the server clock (the subclass pipeline only),
// then the caller hears back.
void handleSuccess(const CallPtr& call, const Task& task, const OutcomePtr& outcome) {
    dispatch_block_t deliver = successOutcome(call, task, outcome);
    if (!call->judgeTime) {
        if (deliver) dispatch_async(mainQueue(), std::move(deliver));
        return;
    }
    dispatch_async(mainQueue(), [outcome, deliver = std::move(deliver)] {
        auto timeManager = QVNetTimeManager::shareManager();
        if (timeManager->needJudgeTime()) timeManager->judgeTime(outcome->date ? std::any(*outcome->date) : std::any());
        if (deliver) deliver();
    });
}

// Processing queue: a transport error, or a response the client refused.
void handleFailure(const CallPtr& call, const Task& task, const OutcomePtr& outcome) {
    const NSError& clientError = *outcome->error;
    std::shared_ptr<QVNetBaseModel> envelope = QVResponseSerializer::envelopeOfRefusal(clientError, call->rootClass);
    NSErrorPtr error = QVResponseSerializer::errorOfFailure(*outcome, envelope, call->org);
    if (call->debugLog && QVNetConfig::isDebug()) {
        logCall(*call, 5, "error",
                clientError.domain + " " + std::to_string(clientError.code) + " " + clientError.localizedDescription());
    }
    if (intercept(*call, *outcome, outcome->status, envelope)) {
        deliverFailure(call, task, error);
        return;
    }
    if (call->useCachedData && QVBaseRequest::cachedResponse(task, call->rootClass, call->dataClass, call->success))
        return;
    deliverFailure(call, task, error);
}

// Processing queue: a call has ended.
void handleOutcome(const CallPtr& call, const Task& task, const OutcomePtr& outcome) {
    if (outcome->error) {
        handleFailure(call, task, outcome);
    } else if (call->head) {
        // Nothing to read: the caller gets neither envelope nor data.
        if (auto deliver = successBlock(call, task, nullptr, std::any())) dispatch_async(mainQueue(), std::move(deliver));
    } else {
        handleSuccess(call, task, outcome);
    }
}

// A call that could not be made: reported like a transport failure.
void reportUnsent(const CallPtr& call, NSErrorPtr error) {
    auto outcome = std::make_shared<Outcome>();
    outcome->error = std::move(error);
    dispatch_async(QVBaseRequest::processingQueue(),
                   [call, outcome] { handleOutcome(call, nullptr, outcome); });
}

// ------------------------------------------------------------ sending

class UploadProgressDelegate : public NSURLSessionDelegate {
public:
    explicit UploadProgressDelegate(QVRequestProgressBlock progress) : progress_(std::move(progress)) {}
    void didSendBodyData(const std::shared_ptr<NSURLSession>&, const std::shared_ptr<NSURLSessionTask>&, int64_t,
                         int64_t totalBytesSent, int64_t totalBytesExpectedToSend) override {
        progress_(totalBytesSent, totalBytesExpectedToSend);
    }

private:
    QVRequestProgressBlock progress_;
};

// Makes the session of this one call, sends the encoded request, and
// answers the resumed task.
Task send(const CallPtr& call, QVRequestEncoding::Output encoded, const std::shared_ptr<const QVSecurityPolicy>& policy,
          QVRequestProgressBlock progress) {
    auto configuration = NSURLSessionConfiguration::defaultSessionConfiguration();
    if (policy) configuration->setPinnedCertificates(policy->pinnedCertificates);
    std::shared_ptr<NSURLSessionDelegate> delegate;
    if (progress) delegate = std::make_shared<UploadProgressDelegate>(std::move(progress));
    auto session = NSURLSession::sessionWithConfiguration(configuration, delegate, clientQueue());

    // The completion finds its task through a weak link: the task owns the
    // completion, and the session keeps the task alive while it runs.
    auto taskLink = std::make_shared<std::weak_ptr<NSURLSessionDataTask>>();
    auto completion = [call, taskLink](const std::optional<NSData>& data, const std::shared_ptr<NSURLResponse>& response,
                                       const NSErrorPtr& error) {
        handleOutcome(call, taskLink->lock(),
                      std::make_shared<Outcome>(QVResponseSerializer::serialize(data, response, error)));
    };
    Task task = encoded.uploadBody
                    ? session->uploadTaskWithRequest(encoded.request, *encoded.uploadBody, std::move(completion))
                    : session->dataTaskWithRequest(encoded.request, std::move(completion));
    *taskLink = task;
    task->resume();
    // The session ends with its one task.
    session->finishTasksAndInvalidate();
    return task;
}

// Encodes the call with the rest of its request's settings and sends it.
// Answers the task, or nullptr and the reason in error when the call cannot
// be encoded.
Task encodeAndSend(const CallPtr& call, QVRequestEncoding::Input input,
                   const std::shared_ptr<const QVSecurityPolicy>& policy, QVRequestProgressBlock progress,
                   NSErrorPtr& error) {
    input.url = call->url;
    input.params = call->params;
    input.headers = call->headers;
    auto encoded = QVRequestEncoding::encode(input, error);
    if (!encoded) return nullptr;
    // A call that falls back to the cache lets the member's answer be kept
    // (in memory only); any other answer fetched with the token is not kept.
    encoded->request.setCachesCredentialedResponse(call->useCachedData);
    return send(call, std::move(*encoded), policy, std::move(progress));
}

}  // namespace

// ------------------------------------------------------------ hooks

QVBaseRequest::~QVBaseRequest() = default;

std::optional<std::string> QVBaseRequest::requestType() const {
    return "POST";
}
std::optional<std::string> QVBaseRequest::classRequestPath() const {
    return std::nullopt;
}
std::string QVBaseRequest::baseURLString() const {
    return QVNetConfig::sharedInstance()->getNetworkHost();
}
HTTPHeaderFields QVBaseRequest::requestBaseHeader() const {
    return QVNetConfig::sharedInstance()->baseHeaders();
}
QVRootClass QVBaseRequest::responseRootMapping() const {
    return QVRootClass::of<QVNetBaseModel>();
}
QVDataClass QVBaseRequest::responseDataMapping() const {
    return QVDataClass::dictionary();
}
bool QVBaseRequest::needSecurityPolicy() const {
    return false;
}
NSURLRequestCachePolicy QVBaseRequest::cachePolicy() const {
    return NSURLRequestUseProtocolCachePolicy;
}
bool QVBaseRequest::useCachedData() const {
    return false;
}
double QVBaseRequest::timeoutInterval() const {
    return 10;
}
std::optional<std::string> QVBaseRequest::requestPath() const {
    return "/xhr/item/";
}
bool QVBaseRequest::needYYModelParams() const {
    return true;
}
nlohmann::json QVBaseRequest::modelToJSONObject() const {
    return nlohmann::json::object();
}
nlohmann::json QVBaseRequest::requestParams() const {
    return nlohmann::json::object();
}
HTTPHeaderFields QVBaseRequest::requestHeader() const {
    return {};
}

// ------------------------------------------------------------ calls

dispatch_queue_t QVBaseRequest::processingQueue() {
    static const dispatch_queue_t queue = dispatch_queue_create(kQVProcessingQueueLabel, DISPATCH_QUEUE_CONCURRENT);
    return queue;
}

std::shared_ptr<const QVSecurityPolicy> QVBaseRequest::securityPolicy() {
    auto policy = std::make_shared<QVSecurityPolicy>();
    policy->pinnedCertificates = QVNetConfig::sharedInstance()->certSet();
    return policy;
}

std::shared_ptr<NSURLSessionDataTask> QVBaseRequest::startWithSuccess(QVRequestSuccessBlock success,
                                                                      QVRequestFailureBlock failure) {
    auto call = std::make_shared<Call>();
    call->request = self_as<QVBaseRequest>();
    call->className = className();
    call->logBodies = debugLogsBodies();

    call->params = nlohmann::json::object();
    auto addLayer = [&call](const nlohmann::json& layer) {
        if (!layer.is_object()) return;
        for (const auto& [key, value] : layer.items()) call->params[key] = value;
    };
    if (needYYModelParams()) addLayer(modelToJSONObject());
    addLayer(requestParams());

    call->headers = requestBaseHeader();
    call->headers[kQVHeaderRequestID] = QVNetConfig::createUniqueId();
    call->headers[kQVHeaderNetworkType] = QVNetConfig::currentNetworkType();
    for (const auto& [name, value] : requestHeader()) call->headers[name] = value;

    call->baseURL = baseURLString();
    if (auto path = classRequestPath()) {
        call->path = *path;
    } else {
        call->path = requestPath().value_or("");
    }
    const std::string method = requestType().value_or("POST");
    call->url = QVRequestEncoding::resolvedURL(call->baseURL, call->path);
    call->rootClass = responseRootMapping();
    call->dataClass = responseDataMapping();
    call->useCachedData = useCachedData();
    call->judgeTime = true;
    call->head = method == "HEAD";
    call->success = std::move(success);
    call->failure = std::move(failure);

    const auto policy = startsWithHTTPS(call->baseURL) ? securityPolicy() : nullptr;
    QVRequestEncoding::Input input;
    input.method = method;
    input.timeout = timeoutInterval();
    input.cachePolicy = cachePolicy();
    NSErrorPtr error;
    Task task = encodeAndSend(call, std::move(input), policy, nullptr, error);
    {
        std::lock_guard guard(taskMutex_);
        baseRequestTask_ = task;
    }
    if (!task) reportUnsent(call, error);
    return task;
}

void QVBaseRequest::cancleTask() {
    Task task = baseRequestTask();
    if (task) task->cancel();
}

std::optional<std::string> QVBaseRequest::getResponseDate() const {
    Task task = baseRequestTask();
    auto response = task ? std::dynamic_pointer_cast<NSHTTPURLResponse>(task->response()) : nullptr;
    return response ? response->valueForHTTPHeaderField("Date") : std::nullopt;
}

std::shared_ptr<NSURLSessionDataTask> QVBaseRequest::baseRequestTask() const {
    std::lock_guard guard(taskMutex_);
    return baseRequestTask_;
}

bool QVBaseRequest::cachedResponse(const std::shared_ptr<NSURLSessionDataTask>& task, const QVRootClass& rootClass,
                                   const QVDataClass& dataClass, const QVRequestSuccessBlock& success) {
    if (!task) return false;
    auto cached = NSURLCache::sharedURLCache()->cachedResponseForRequest(task->currentRequest());
    if (!cached || cached->data().empty()) return false;
    std::shared_ptr<QVNetBaseModel> envelope = QVResponseSerializer::envelope(cached->data(), rootClass);
    if (!rootClass || !envelope || envelope->code() != kQVNetSuccessCode) return false;
    if (!success) return false;
    std::any data = QVResponseSerializer::dataObject(dataClass, *envelope);
    onMain([task, envelope, data = std::move(data), success] { success(task, envelope, data); });
    return true;
}

// ------------------------------------------------------------ direct helpers

// The call of a direct helper: the receiver class's base headers with the
// caller's on top, its base URL unless the caller names one, the caller's
// parameters and mapping.
static std::shared_ptr<Call> newDirectCall(std::string className, decltype(Call::headers) headers,
                                    std::string receiverBaseURL, decltype(Call::rootClass) rootClass,
                                    QVBaseRequest::HTTPCall& httpCall, QVRequestSuccessBlock success,
                                    QVRequestFailureBlock failure) {
    auto call = std::make_shared<Call>();
    call->className = std::move(className);
    call->headers = std::move(headers);
    if (httpCall.headers) {
        for (const auto& [name, value] : *httpCall.headers) call->headers[name] = value;
    }
    call->baseURL = httpCall.baseURL ? *httpCall.baseURL : std::move(receiverBaseURL);
    call->path = httpCall.path.value_or("");
    call->url = QVRequestEncoding::resolvedURL(call->baseURL, call->path);
    call->params = httpCall.params && httpCall.params->is_object() ? *httpCall.params : nlohmann::json::object();
    call->rootClass = std::move(rootClass);
    call->dataClass = std::move(httpCall.resMapping);
    call->useCachedData = httpCall.useCachedData;
    call->success = std::move(success);
    call->failure = std::move(failure);
    return call;
}

void QVBaseRequest::sendHTTPCall(const QVBaseRequest& receiver, HTTPCall httpCall, QVRequestSuccessBlock success,
                                 QVRequestFailureBlock failure) {
    auto call = newDirectCall(receiver.className(), receiver.requestBaseHeader(), receiver.baseURLString(),
                              receiver.responseRootMapping(), httpCall, std::move(success), std::move(failure));
    // Set last: a caller cannot override them.
    call->headers[kQVHeaderRequestID] = QVNetConfig::createUniqueId();
    call->headers[kQVHeaderNetworkType] = QVNetConfig::currentNetworkType();
    call->head = httpCall.method == "HEAD";

    const auto policy = httpCall.security && startsWithHTTPS(call->baseURL) ? securityPolicy() : nullptr;
    QVRequestEncoding::Input input;
    input.method = httpCall.method;
    input.body = httpCall.constructingBody ? QVRequestEncoding::Body::Multipart : QVRequestEncoding::Body::JSON;
    input.timeout = receiver.timeoutInterval();
    input.cachePolicy = httpCall.cachePolicy;
    input.constructingBody = std::move(httpCall.constructingBody);
    NSErrorPtr error;
    if (!encodeAndSend(call, std::move(input), policy, std::move(httpCall.progress), error)) reportUnsent(call, error);
}

void QVBaseRequest::sendORGCall(const QVBaseRequest& receiver, HTTPCall httpCall, QVRequestSuccessBlock success,
                                QVRequestFailureBlock failure) {
    auto call = newDirectCall(receiver.className(), receiver.requestBaseHeader(), receiver.baseURLString(),
                              receiver.responseRootMapping(), httpCall, std::move(success), std::move(failure));
    call->debugLog = false;
    call->org = true;

    const auto policy = httpCall.security && startsWithHTTPS(call->baseURL) ? securityPolicy() : nullptr;
    QVRequestEncoding::Input input;
    input.method = "POST";
    input.body = QVRequestEncoding::Body::Form;
    NSErrorPtr error;
    if (!encodeAndSend(call, std::move(input), policy, nullptr, error)) reportUnsent(call, error);
}

#include "QVNetworking/QVBaseRequest.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "Foundation/NSCharacterSet.h"
#include "Net/NSOperationQueue.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSURLComponents.h"
#include "Net/NSURLCache.h"
#include "Net/NSHTTPURLResponse.h"
#include "Net/NSURLResponse.h"
#include "QVLog/QVLogger.h"
#include "QVNetworking/QVMediator.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVNetworking/QVNetTimeManager.h"

OBJC_REGISTER(QVBaseRequest);

namespace {

using Task = std::shared_ptr<NSURLSessionDataTask>;

constexpr const char* kLogPrefix = "QVNetworking";
constexpr long kJSONReadingErrorCode = 3840;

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

// ------------------------------------------------------------ encoding

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string dumpJSON(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Escapes a query field or value: everything but unreserved characters and
// "/" and "?" is percent-encoded.
std::string percentEscaped(const std::string& text) {
    static const NSCharacterSet allowed = [] {
        NSCharacterSet set = NSCharacterSet::URLQueryAllowedCharacterSet();
        set.removeCharactersInString(":#[]@!$&'()*+,;=");
        return set;
    }();
    return stringByAddingPercentEncodingWithAllowedCharacters(text, allowed);
}

std::string scalarText(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
    return dumpJSON(value);
}

// Field/value pairs of form encoding: keys ascending, a dictionary as
// "key[inner]" fields, an array as repeated "key[]" fields. A null value is
// a field without a value.
void formPairs(const std::string& key, const nlohmann::json& value,
               std::vector<std::pair<std::string, std::optional<std::string>>>& out) {
    if (value.is_object()) {
        for (const auto& [inner, nested] : value.items()) {  // nlohmann keeps object keys sorted
            formPairs(key.empty() ? inner : key + "[" + inner + "]", nested, out);
        }
    } else if (value.is_array()) {
        for (const auto& nested : value) formPairs(key + "[]", nested, out);
    } else if (value.is_null()) {
        out.emplace_back(key, std::nullopt);
    } else {
        out.emplace_back(key, scalarText(value));
    }
}

std::vector<std::pair<std::string, std::optional<std::string>>> formPairs(const nlohmann::json& params) {
    std::vector<std::pair<std::string, std::optional<std::string>>> pairs;
    if (params.is_object()) formPairs("", params, pairs);
    return pairs;
}

std::string formEncoded(const nlohmann::json& params) {
    std::string query;
    for (const auto& [field, value] : formPairs(params)) {
        if (!query.empty()) query += '&';
        query += percentEscaped(field);
        if (value) query += "=" + percentEscaped(*value);
    }
    return query;
}

// The path resolved against the base URL (RFC 3986); a base with a path
// first gets a trailing "/", so relative paths stay beneath it.
std::shared_ptr<NSURL> resolvedURL(const std::string& base, const std::string& path) {
    std::shared_ptr<NSURL> baseURL = base.empty() ? nullptr : NSURL::URLWithString(base);
    if (baseURL && !baseURL->percentEncodedPath().empty() && baseURL->percentEncodedPath().back() != '/') {
        NSURLComponents components = NSURLComponents::componentsWithURL(*baseURL);
        components.setPercentEncodedPath(components.percentEncodedPath() + "/");
        baseURL = components.URL();
    }
    if (!baseURL) return nullptr;  // a request needs an absolute URL
    auto url = NSURL::URLWithString(path, baseURL);
    return url ? url->absoluteURL() : nullptr;
}

bool startsWithHTTPS(const std::string& baseURL) {
    return baseURL.rfind("https", 0) == 0;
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
    bool org = false;   // http_ORG: the client's own error when the body is no envelope
    bool head = false;  // a HEAD success has no body
    QVRequestSuccessBlock success;
    QVRequestFailureBlock failure;
};
using CallPtr = std::shared_ptr<const Call>;

// What the response serializer made of a finished transfer.
struct Outcome {
    std::optional<nlohmann::json> body;  // nullopt: no body (empty)
    NSErrorPtr error;                    // the client's error; empty when the response was accepted
    bool unreadableBody = false;         // an accepted response whose body is not JSON
    long status = 0;                     // 0: no response
    std::optional<std::string> date;
    std::shared_ptr<NSURL> responseURL;
};
using OutcomePtr = std::shared_ptr<const Outcome>;

bool acceptableContentType(const std::string& mime) {
    return mime == "application/json" || mime == "text/json" || mime == "text/javascript";
}

Outcome serialize(const std::optional<NSData>& data, const std::shared_ptr<NSURLResponse>& response,
                  const NSErrorPtr& error) {
    Outcome out;
    auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
    if (http) {
        out.status = http->statusCode();
        out.date = http->valueForHTTPHeaderField("Date");
    }
    if (response) out.responseURL = response->URL();
    if (error) {
        out.error = error;
        return out;
    }
    static const NSData kEmpty;
    const NSData& bytes = data ? *data : kEmpty;
    if (http) {
        const bool typeOK =
            acceptableContentType(http->MIMEType()) || (http->MIMEType().empty() && bytes.empty());
        const bool statusOK = out.status >= 200 && out.status <= 299;
        if (!typeOK || !statusOK) {
            const std::string reason = !statusOK ? "Request failed: status code " + std::to_string(out.status)
                                                 : "Request failed: unacceptable content-type: " + http->MIMEType();
            out.error = NSError::errorWithDomain(
                QVURLResponseSerializationErrorDomain,
                statusOK ? NSURLErrorCannotDecodeContentData : NSURLErrorBadServerResponse,
                {{NSLocalizedDescriptionKey, reason},
                 {kQVResponseSerializationResponseKey, http},
                 {kQVResponseSerializationDataKey, bytes}});
            return out;
        }
    }
    if (bytes.empty() || (bytes.size() == 1 && bytes[0] == ' ')) return out;
    nlohmann::json parsed = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (parsed.is_discarded()) {
        out.error = NSError::errorWithDomain(NSCocoaErrorDomain, kJSONReadingErrorCode,
                                             {{NSLocalizedDescriptionKey, std::string("The data is not valid JSON.")}});
        out.unreadableBody = true;
        return out;
    }
    out.body = std::move(parsed);
    return out;
}

NSErrorPtr makeError(const std::string& domain, long code) {
    return NSError::errorWithDomain(domain, code);
}

// The data object of a success: the mapped object of the data class, else
// the raw `data` (null when absent).
std::any dataObject(const QVDataClass& dataClass, const QVNetBaseModel& envelope) {
    const nlohmann::json& data = envelope.data();
    if (dataClass && data.is_object()) {
        std::any mapped = dataClass.map(data);
        if (mapped.has_value()) return mapped;
    }
    return std::any(data);
}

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

// ------------------------------------------------------------ logging

std::string maskedHeaders(const HTTPHeaderFields& headers) {
    nlohmann::json shown = nlohmann::json::object();
    for (const auto& [name, value] : headers) {
        const bool secret = KVEqualsIgnoringCase(name, kQVHeaderToken) || KVEqualsIgnoringCase(name, "Cookie") ||
                            KVEqualsIgnoringCase(name, "Set-Cookie");
        shown[name] = secret && !value.empty() ? "******" : value;
    }
    return dumpJSON(shown);
}

// A copy for the log in which members that carry credentials (a key holding
// "token" or "password", in any case) show no value.
nlohmann::json maskedJSON(const nlohmann::json& value) {
    if (value.is_array()) {
        nlohmann::json copy = nlohmann::json::array();
        for (const auto& item : value) copy.push_back(maskedJSON(item));
        return copy;
    }
    if (!value.is_object()) return value;
    nlohmann::json copy = nlohmann::json::object();
    for (const auto& [key, member] : value.items()) {
        const std::string name = lower(key);
        const bool secret = name.find("token") != std::string::npos || name.find("password") != std::string::npos;
        copy[key] = secret && !member.is_null() ? nlohmann::json("******") : maskedJSON(member);
    }
    return copy;
}

void logCall(const Call& call, long level, const std::string& result, const char* label) {
    QVLog(level, kLogPrefix, "%s", call.className.c_str());
    QVLog(level, kLogPrefix, "url = %s%s", call.baseURL.c_str(), call.path.c_str());
    QVLog(level, kLogPrefix, "params = %s", dumpJSON(maskedJSON(call.params)).c_str());
    QVLog(level, kLogPrefix, "headers = %s", maskedHeaders(call.headers).c_str());
    QVLog(level, kLogPrefix, "%s = %s", label, result.c_str());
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
    if (!fromAPIHost(call, outcome)) return false;
    id service = QVMediator::sharedInstance()->serviceForProtocol(kQVNetServiceProtocol);
    if (!service || !service->respondsToSelector(kQVRequestInterceptSelector)) return false;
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
        return failureBlock(call, task, makeError(kQVNetBadFormatMessage, kQVNetBadFormatCode));
    }
    if (call->debugLog && QVNetConfig::isDebug()) logCall(*call, 3, dumpJSON(maskedJSON(*outcome->body)), "responseObject");
    std::shared_ptr<QVNetBaseModel> envelope = call->rootClass.map(*outcome->body);
    std::string message = kQVNetBadFormatMessage;
    long code = kQVNetBadFormatCode;
    if (envelope) {
        message = envelope->message();
        code = envelope->code();
    }
    if (intercept(*call, *outcome, 200, envelope)) return failureBlock(call, task, makeError(message, code));
    if (call->rootClass && envelope && code == kQVNetSuccessCode) {
        std::any data = dataObject(call->dataClass, *envelope);
        return successBlock(call, task, std::move(envelope), std::move(data));
    }
    return failureBlock(call, task, makeError(message, code));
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
    const NSErrorPtr& clientError = outcome->error;
    std::shared_ptr<QVNetBaseModel> envelope;
    if (auto it = clientError->userInfo.find(kQVResponseSerializationDataKey); it != clientError->userInfo.end()) {
        if (const auto* body = std::any_cast<NSData>(&it->second); body && !body->empty()) {
            envelope = call->rootClass.map(nlohmann::json::parse(body->begin(), body->end(), nullptr, false));
        }
    }
    NSErrorPtr error;
    if (envelope) {
        error = makeError(envelope->message(), envelope->code());
    } else if (outcome->unreadableBody) {
        // A body the server meant as success but that cannot be read: the
        // user sees the format message, never a parser's error domain.
        error = makeError(kQVNetBadFormatMessage, kQVNetBadFormatCode);
    } else if (call->org) {
        error = makeError(clientError->domain, clientError->code);
    } else {
        error = makeError(clientError->domain, outcome->status);
    }
    if (call->debugLog && QVNetConfig::isDebug()) {
        logCall(*call, 5, clientError->domain + " " + std::to_string(clientError->code) + " " +
                              clientError->localizedDescription(),
                "error");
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
                   [call, outcome = OutcomePtr(outcome)] { handleOutcome(call, nullptr, outcome); });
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

enum class BodyKind { JSON, Form, Multipart };

struct Prepared {
    NSMutableURLRequest request;
    std::optional<NSData> uploadBody;  // multipart bodies go with an upload task
};

// Builds the URL request; nullopt (and the error) when it cannot be made.
std::optional<Prepared> prepare(const Call& call, const std::string& method, BodyKind kind,
                                std::optional<double> timeout, NSURLRequestCachePolicy cachePolicy,
                                const QVMultipartBodyBlock& constructingBody, NSErrorPtr& error) {
    if (!call.url) {
        error = KVURLError(NSURLErrorBadURL, nullptr);
        return std::nullopt;
    }
    Prepared prepared{NSMutableURLRequest(call.url), std::nullopt};
    NSMutableURLRequest& request = prepared.request;
    request.setHTTPMethod(method);
    if (timeout) request.setTimeoutInterval(*timeout);
    request.setCachePolicy(cachePolicy);

    const bool inQuery = method == "GET" || method == "HEAD" || method == "DELETE";
    if (kind == BodyKind::Multipart) {
        KVMultipartFormData form;
        for (const auto& [field, value] : formPairs(call.params)) {
            const std::string text = value.value_or("");
            form.appendPartWithFormData(NSData(text.begin(), text.end()), field);
        }
        if (constructingBody) constructingBody(form);
        form.applyContentType(request);
        prepared.uploadBody = form.body();
    } else if (inQuery) {
        const std::string query = formEncoded(call.params);
        if (!query.empty()) {
            auto url = NSURL::URLWithString(call.url->absoluteString() + (call.url->hasQuery() ? "&" : "?") + query);
            if (!url) {
                error = KVURLError(NSURLErrorBadURL, call.url);
                return std::nullopt;
            }
            request.setURL(url);
        }
    } else if (kind == BodyKind::Form) {
        const std::string body = formEncoded(call.params);
        request.setValue("application/x-www-form-urlencoded", "Content-Type");
        request.setHTTPBody(NSData(body.begin(), body.end()));
    } else {
        std::string body;
        try {
            body = call.params.dump();
        } catch (const nlohmann::json::exception& e) {
            error = NSError::errorWithDomain(QVURLRequestSerializationErrorDomain, NSURLErrorCannotDecodeContentData,
                                             {{NSLocalizedDescriptionKey, std::string(e.what())}});
            return std::nullopt;
        }
        request.setValue("application/json", "Content-Type");
        request.setHTTPBody(NSData(body.begin(), body.end()));
    }
    // The merged headers go last: they replace the client's own.
    for (const auto& [name, value] : call.headers) request.setValue(value, name);
    return prepared;
}

// Makes the session of this one call, sends the request, and answers the
// resumed task.
Task send(const CallPtr& call, Prepared prepared, const std::shared_ptr<const QVSecurityPolicy>& policy,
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
        handleOutcome(call, taskLink->lock(), std::make_shared<const Outcome>(serialize(data, response, error)));
    };
    Task task = prepared.uploadBody
                    ? session->uploadTaskWithRequest(prepared.request, *prepared.uploadBody, std::move(completion))
                    : session->dataTaskWithRequest(prepared.request, std::move(completion));
    *taskLink = task;
    task->resume();
    // The session ends with its one task.
    session->finishTasksAndInvalidate();
    return task;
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
    call->url = resolvedURL(call->baseURL, call->path);
    call->rootClass = responseRootMapping();
    call->dataClass = responseDataMapping();
    call->useCachedData = useCachedData();
    call->judgeTime = true;
    call->head = method == "HEAD";
    call->success = std::move(success);
    call->failure = std::move(failure);

    const auto policy = startsWithHTTPS(call->baseURL) ? securityPolicy() : nullptr;
    NSErrorPtr error;
    auto prepared = prepare(*call, method, BodyKind::JSON, timeoutInterval(), cachePolicy(), nullptr, error);
    Task task;
    if (prepared) task = send(call, std::move(*prepared), policy, nullptr);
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
    const NSData& bytes = cached->data();
    std::shared_ptr<QVNetBaseModel> envelope = rootClass.map(nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false));
    if (!rootClass || !envelope || envelope->code() != kQVNetSuccessCode) return false;
    if (!success) return false;
    std::any data = dataObject(dataClass, *envelope);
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
    call->url = resolvedURL(call->baseURL, call->path);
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
    const BodyKind kind = httpCall.constructingBody ? BodyKind::Multipart : BodyKind::JSON;
    NSErrorPtr error;
    auto prepared = prepare(*call, httpCall.method, kind, receiver.timeoutInterval(), httpCall.cachePolicy,
                            httpCall.constructingBody, error);
    if (!prepared) {
        reportUnsent(call, error);
        return;
    }
    send(call, std::move(*prepared), policy, std::move(httpCall.progress));
}

void QVBaseRequest::sendORGCall(const QVBaseRequest& receiver, HTTPCall httpCall, QVRequestSuccessBlock success,
                                QVRequestFailureBlock failure) {
    auto call = newDirectCall(receiver.className(), receiver.requestBaseHeader(), receiver.baseURLString(),
                              receiver.responseRootMapping(), httpCall, std::move(success), std::move(failure));
    call->debugLog = false;
    call->org = true;

    const auto policy = httpCall.security && startsWithHTTPS(call->baseURL) ? securityPolicy() : nullptr;
    NSErrorPtr error;
    auto prepared = prepare(*call, "POST", BodyKind::Form, std::nullopt, NSURLRequestUseProtocolCachePolicy, nullptr,
                            error);
    if (!prepared) {
        reportUnsent(call, error);
        return;
    }
    send(call, std::move(*prepared), policy, nullptr);
}

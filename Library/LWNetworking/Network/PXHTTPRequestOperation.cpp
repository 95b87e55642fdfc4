/*
 * Wraps one HTTP operation around an inner one that does the transfer. create() builds the wrapper
 * and setUp() then picks the inner operation, so every other method can forward to it without a
 * null check. Completion comes back through blocks that hold the wrapper weakly, while start and
 * end notifications come back through one process-wide relay keyed by the inner object's address.
 * Copying and unarchiving both go through a create() again, so they choose a fresh inner operation
 * from the request instead of sharing the old one.
 */
#include "LWNetworking/Network/PXHTTPRequestOperation.h"

#include <mutex>
#include <unordered_map>

#include "Foundation/NSNotificationCenter.h"
#include "LWNetworking/Network/LWHTTPRequestOperation.h"
#include "LWNetworking/Network/LWMockHTTPRequestOperation.h"
#include "LWNetworking/Network/PXRequestTypeOperation.h"
#include "LWNetworking/Network/PXURLSessionOperation.h"

namespace {

// Re-posts an inner operation's start and end notifications under the
// wrapper's names. One observer per inner name serves every wrapper and
// finds the wrapper by the posting object: an observer per wrapper made
// each registration and each post walk every other one, so thousands of
// operations in flight took minutes to build and to finish.
class NotificationRelay {
public:
    static NotificationRelay& shared() {
        static NotificationRelay relay;
        return relay;
    }

    // Adds or replaces the route for one inner object under one notification name. The first route
    // for a name also registers the center's observer for it; later ones only add a map entry.
    void add(const std::string& innerName, const NSObject* inner, std::weak_ptr<PXHTTPRequestOperation> wrapper,
             const char* outerName) {
        bool observe = false;
        {
            std::lock_guard lock(mutex_);
            // Must be read before the next line, whose operator[] creates the entry for the name.
            observe = routes_.find(innerName) == routes_.end();
            routes_[innerName][inner] = Route{std::move(wrapper), outerName};
        }
        if (!observe) return;
        // Once per name, for the life of the process.
        NSNotificationCenter::defaultCenter()->addObserverForName(
            innerName, nullptr, nullptr, [this, innerName](const NSNotification& note) { relay(innerName, note); });
    }

    // Erases the inner object under each name but leaves the name itself, even with no routes
    // left. That remaining key tells add() the observer exists; erasing it would register a second
    // observer, and each notification would be posted twice.
    void remove(const NSObject* inner) {
        std::lock_guard lock(mutex_);
        for (auto& [name, byInner] : routes_) byInner.erase(inner);
    }

private:
    struct Route {
        std::weak_ptr<PXHTTPRequestOperation> wrapper;
        const char* outerName = nullptr;
    };

    void relay(const std::string& innerName, const NSNotification& note) {
        // Declared outside the locked block on purpose. If this turns out to be the last
        // reference, the wrapper's destructor calls remove(), which takes the same non-recursive
        // mutex and would deadlock if it were still held.
        std::shared_ptr<PXHTTPRequestOperation> wrapper;
        const char* outerName = nullptr;
        {
            std::lock_guard lock(mutex_);
            auto byInner = routes_.find(innerName);
            if (byInner == routes_.end()) return;
            auto route = byInner->second.find(note.object.get());
            if (route == byInner->second.end()) return;
            wrapper = route->second.wrapper.lock();
            outerName = route->second.outerName;
        }
        // Posted with the mutex released, since an observer may create or destroy wrappers, and
        // both reach back into this relay. A wrapper that is already gone posts nothing.
        if (wrapper) NSNotificationCenter::defaultCenter()->postNotificationName(outerName, wrapper);
    }

    std::mutex mutex_;
    // Notification name, then inner object, to its route. The pointers are only compared as keys,
    // never dereferenced.
    std::unordered_map<std::string, std::unordered_map<const NSObject*, Route>> routes_;
};

}  // namespace

std::shared_ptr<PXHTTPRequestOperation> PXHTTPRequestOperation::create(LWURLRequestPtr request,
                                                                       std::shared_ptr<NSURL> baseURL) {
    // Two steps, because setUp() asks the object for a shared pointer to itself, which needs an
    // owner to exist first.
    std::shared_ptr<PXHTTPRequestOperation> operation(new PXHTTPRequestOperation());
    operation->setUp(std::move(request), std::move(baseURL));
    return operation;
}

// A null request becomes an empty one, so request() has an object to return. The inner operation,
// its class name and the relay routes are all settled here, once per wrapper.
void PXHTTPRequestOperation::setUp(LWURLRequestPtr request, std::shared_ptr<NSURL> baseURL) {
    if (!request) request = std::make_shared<LWURLRequest>();
    const std::string type = request->px_requestTypeName.value_or("");
    std::optional<PXOperationClass> operationClass;
    if (!type.empty()) operationClass = PXRequestTypeOperation::operationForRequestType(type);
    if (!operationClass) operationClass = PXRequestTypeOperation::urlSessionOperationClass();
    requestClassName_ = operationClass->name;
    // Copied before the argument is moved into the factory below; copy() and the archive need it
    // later.
    baseURL_ = baseURL;
    httpRequestOperation_ = operationClass->factory(request, std::move(baseURL));

    // The relay outlives every wrapper, so a strong pointer in its routes would keep each wrapper
    // from being destroyed.
    std::weak_ptr<PXHTTPRequestOperation> weak = self_as<PXHTTPRequestOperation>();
    const id inner = httpRequestOperation_;
    relayedFrom_ = inner.get();
    const std::pair<std::string, const char*> relays[] = {
        {httpRequestOperation_->httpRequestStartNotification(), PXHTTPRequestOperationDidStartNotification},
        {httpRequestOperation_->httpRequestEndNotification(), PXHTTPRequestOperationDidFinishNotification},
    };
    for (const auto& [innerName, outer] : relays)
        if (!innerName.empty()) NotificationRelay::shared().add(innerName, relayedFrom_, weak, outer);
}

// Runs before the members are released, so the inner object still holds its address while the
// route is erased. A later object at the same address cannot inherit a stale route.
PXHTTPRequestOperation::~PXHTTPRequestOperation() {
    if (relayedFrom_) NotificationRelay::shared().remove(relayedFrom_);
}

void PXHTTPRequestOperation::start() { httpRequestOperation_->start(); }
void PXHTTPRequestOperation::cancel() { httpRequestOperation_->cancel(); }
bool PXHTTPRequestOperation::isCancelled() const { return httpRequestOperation_->isCancelled(); }
bool PXHTTPRequestOperation::isFinished() const { return httpRequestOperation_->isFinished(); }
const LWURLRequestPtr& PXHTTPRequestOperation::request() const { return httpRequestOperation_->request(); }
NSErrorPtr PXHTTPRequestOperation::error() const { return httpRequestOperation_->error(); }
std::optional<std::string> PXHTTPRequestOperation::responseString() { return httpRequestOperation_->responseString(); }

// A value set by setResponseData() wins over the inner operation's data, even when it is an empty
// body. responseString() still asks the inner operation.
std::optional<NSData> PXHTTPRequestOperation::responseData() const {
    return responseData_ ? responseData_ : httpRequestOperation_->responseData();
}

std::shared_ptr<NSHTTPURLResponse> PXHTTPRequestOperation::response() const {
    return response_ ? response_ : httpRequestOperation_->response();
}

void PXHTTPRequestOperation::finishOperation() { httpRequestOperation_->finishWithoutStarting(); }

// Only the URL session transport has a policy. For other transports the getter answers nullptr and
// the setter does nothing.
std::shared_ptr<const LWSecurityPolicy> PXHTTPRequestOperation::securityPolicy() const {
    auto transport = std::dynamic_pointer_cast<PXURLSessionOperation>(httpRequestOperation_);
    return transport ? transport->securityPolicy() : nullptr;
}

void PXHTTPRequestOperation::setSecurityPolicy(std::shared_ptr<const LWSecurityPolicy> policy) {
    if (auto transport = std::dynamic_pointer_cast<PXURLSessionOperation>(httpRequestOperation_))
        transport->setSecurityPolicy(std::move(policy));
}

void PXHTTPRequestOperation::setCompletionBlockWithSuccess(Success success, Failure failure) {
    installCompletion(std::move(success), std::move(failure));
}

// Needs both blocks; with either one missing, the completion installed earlier stays. The wrapper
// owns the inner operation, which holds these blocks, so a strong capture would form a cycle. The
// operation passed to a block is therefore null once the wrapper is gone.
void PXHTTPRequestOperation::installCompletion(Success success, Failure failure) {
    if (!success || !failure) return;
    std::weak_ptr<PXHTTPRequestOperation> weak = self_as<PXHTTPRequestOperation>();
    httpRequestOperation_->setHTTPCompletionBlockWithSuccess(
        [weak, success](const std::optional<NSData>& responseObject) { success(weak.lock(), responseObject); },
        [weak, failure](const NSErrorPtr& error) { failure(weak.lock(), error); });
}

void PXHTTPRequestOperation::pause() {
    if (auto session = std::dynamic_pointer_cast<PXURLSessionOperation>(httpRequestOperation_)) session->pause();
}

void PXHTTPRequestOperation::resume() {
    if (auto session = std::dynamic_pointer_cast<PXURLSessionOperation>(httpRequestOperation_)) session->resume();
}

bool PXHTTPRequestOperation::isPaused() const {
    auto session = std::dynamic_pointer_cast<PXURLSessionOperation>(httpRequestOperation_);
    return session && session->isPaused();
}

namespace {

// Builds the JSON form that decodedRequest() reads; the key names must match in both. The cache
// key is asked of a local copy, so the request being archived is left alone.
nlohmann::json encodedRequest(const LWURLRequest& request) {
    LWURLRequest copy = request;
    nlohmann::json headers = nlohmann::json::object();
    for (const auto& [name, value] : request.allHTTPHeaderFields()) headers[name] = value;
    nlohmann::json value = {{"URL", request.URL() ? request.URL()->absoluteString() : ""},
                            {"method", request.HTTPMethod()},
                            {"headers", headers},
                            {"cachePolicy", request.lw_cachePolicy()},
                            {"cacheKey", copy.lw_cacheKey()},
                            {"responseVersion", request.lw_responseVersion()},
                            {"cacheExpireTimeInterval", request.lw_cacheExpireTimeInterval()}};
    // Written only when set explicitly, so a request without its own timeout gets the default
    // again after decoding.
    if (request.hasExplicitTimeout()) value["timeout"] = request.timeoutInterval();
    if (request.HTTPBody()) {
        value["body"] = nlohmann::json::binary(std::vector<uint8_t>(request.HTTPBody()->begin(), request.HTTPBody()->end()));
    } else if (request.HTTPBodyStream()) {
        // An archive is sent later, perhaps after the files are gone: it
        // keeps the streamed body's bytes, read from a copy of the stream.
        // One that cannot be read leaves no body and no length behind, so
        // the request never promises bytes it does not have.
        std::vector<uint8_t> bytes;
        auto stream = request.HTTPBodyStream()->copyUnopened();
        // Starts as a failure, so a stream that could not be copied takes the same path as a read
        // error. A 150000-byte stream read in full buffers gives 65536, 65536, 18928 and then 0;
        // only that final 0 marks the body as complete. A negative count drops the bytes gathered
        // so far.
        long n = -1;
        if (stream) {
            stream->open();
            uint8_t buffer[64 * 1024];
            while ((n = stream->read(buffer, sizeof buffer)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
            stream->close();
        }
        if (n == 0)
            value["body"] = nlohmann::json::binary(std::move(bytes));
        else
            value["headers"].erase("Content-Length");
    }
    if (request.px_requestTypeName) value["requestType"] = *request.px_requestTypeName;
    return value;
}

// Answers nullptr without a usable URL, the one required field. Missing fields fall back to
// defaults such as GET, and header fields that are not strings are skipped. A body that was
// streamed comes back as plain body data.
LWURLRequestPtr decodedRequest(const nlohmann::json& value) {
    if (!value.is_object() || !value.contains("URL") || !value["URL"].is_string()) return nullptr;
    auto url = NSURL::URLWithString(value["URL"].get<std::string>());
    if (!url) return nullptr;
    auto request = LWURLRequest::create(url);
    request->setHTTPMethod(value.value("method", "GET"));
    if (value.contains("headers") && value["headers"].is_object())
        for (const auto& [name, field] : value["headers"].items())
            if (field.is_string()) request->setValue(field.get<std::string>(), name);
    if (value.contains("timeout") && value["timeout"].is_number()) request->setTimeoutInterval(value["timeout"].get<double>());
    if (value.contains("body") && value["body"].is_binary())
        request->setHTTPBody(NSData(value["body"].get_binary().begin(), value["body"].get_binary().end()));
    if (value.contains("requestType") && value["requestType"].is_string())
        request->px_requestTypeName = value["requestType"].get<std::string>();
    request->setLw_cachePolicy(value.value("cachePolicy", uint64_t{0}));
    if (value.contains("cacheKey") && value["cacheKey"].is_string()) request->setLw_cacheKey(value["cacheKey"].get<std::string>());
    request->setLw_responseVersion(value.value("responseVersion", int64_t{0}));
    request->setLw_cacheExpireTimeInterval(value.value("cacheExpireTimeInterval", 0.0));
    return request;
}

}  // namespace

// The request is copied too, so changing one operation's request object leaves the other's alone.
// Completion blocks and overridden responses are not carried over.
std::shared_ptr<PXHTTPRequestOperation> PXHTTPRequestOperation::copy() const {
    auto copy = create(std::make_shared<LWURLRequest>(*request()), baseURL_);
    copy->copyTrustFrom(*this);
    return copy;
}

// The credential is always assigned, so an absent one clears the one here. A missing policy is
// skipped and leaves the current policy in place.
void PXHTTPRequestOperation::copyTrustFrom(const PXHTTPRequestOperation& other) {
    setCredential(other.credential());
    if (auto policy = other.securityPolicy()) setSecurityPolicy(policy);
}

// The credential and security policy are not written, so an unarchived operation needs them set
// again.
void PXHTTPRequestOperation::encodeWithCoder(NSCoder& coder) const {
    coder.encodeObject(requestClassName_, "requestClassName");
    if (baseURL_) coder.encodeObject(baseURL_->absoluteString(), "baseURL");
    coder.encodeObject(encodedRequest(*request()), "request");
}

std::shared_ptr<PXHTTPRequestOperation> PXHTTPRequestOperation::operationWithCoder(const NSCoder& coder) {
    auto request = decodedRequest(coder.decodeObjectForKey("request"));
    if (!request) return nullptr;
    const nlohmann::json base = coder.decodeObjectForKey("baseURL");
    auto baseURL = base.is_string() ? NSURL::URLWithString(base.get<std::string>()) : nullptr;
    // The archived class name decides which create() runs, and that call chooses the inner
    // operation anew. A new archivable subclass needs its own line here, or its archives decode to
    // nullptr.
    if (coder.className() == "PXHTTPRequestOperation") return create(request, baseURL);
    if (coder.className() == "LWHTTPRequestOperation") return LWHTTPRequestOperation::create(request, baseURL);
    if (coder.className() == "LWMockHTTPRequestOperation") return LWMockHTTPRequestOperation::create(request, baseURL);
    return nullptr;
}

/*
 * Turns a request's declarations into an operation and runs it. startWithManager settles the
 * manager, registers the class's descriptors with it, builds the operation by the plain or the
 * decorated path, lets configOperation connect it to the two handlers, and queues it. The handlers
 * then take the stored callbacks and report. Cache and freeze keys are computed from the same
 * declarations, so they follow what the request asks for. Callbacks and the current operation
 * belong to one request and are not locked; the registration table is shared by all requests and
 * has its own mutex.
 */
#include "LWNetworking/Network/LWBaseRequest.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <typeindex>

#include "Foundation/NSBundle.h"
#include "Foundation/NSCharacterSet.h"
#include "LWNetworking/Core/LWNetworkingConfig.h"
#include "LWNetworking/Network/LWHTTPRequestOperation.h"
#include "LWNetworking/Network/LWMockHTTPRequestOperation.h"

void LWBaseRequest::setCompletionBlockWithSuccess(Success success, Failure failure) {
    // Both callbacks are replaced together, so passing null for one drops the one set earlier.
    successCompletionBlock_ = std::move(success);
    failureCompletionBlock_ = std::move(failure);
}

void LWBaseRequest::clearCompletionBlock() {
    successCompletionBlock_ = nullptr;
    failureCompletionBlock_ = nullptr;
}

void LWBaseRequest::startWithSuccess(Success success, Failure failure) {
    setCompletionBlockWithSuccess(std::move(success), std::move(failure));
    start();
}

void LWBaseRequest::startWithManager(std::shared_ptr<PXObjectManager> manager, Success success, Failure failure) {
    setCompletionBlockWithSuccess(std::move(success), std::move(failure));
    startWithManager(std::move(manager));
}

void LWBaseRequest::cancel() {
    // Reaches the operation of the latest start that built one; an operation from an earlier start
    // has been replaced and is not cancelled. Before the first start this does nothing. The
    // callbacks stay set.
    if (requestOperation_) requestOperation_->cancel();
}

std::optional<PXMappingResult> LWBaseRequest::requestResult() const {
    // The operation is kept after it finishes, so its result stays readable until another start
    // replaces it.
    return requestOperation_ ? requestOperation_->mappingResult() : std::nullopt;
}

bool LWBaseRequest::isDataFromCache() const {
    // False also covers a request that has not been started or has no response yet.
    if (!requestOperation_) return false;
    auto response = requestOperation_->HTTPRequestOperation()->response();
    return response && lw_isFromCache(*response);
}

std::vector<std::string> LWBaseRequest::modelPropertyBlacklist() const {
    // A setting added to the base needs its name here too, or a subclass's field table could map
    // it.
    return {"canFreeze",          "enableMock",       "successCompletionBlock", "failureCompletionBlock",
            "requestDelegate",    "cacheId",          "requestOperation",       "lwVersion",
            "mockResponseObject", "mockResponseData", "mockResponseString",     "mockError",
            "mockResponse",       "mockBlock",        "mockJsonFilePath",       "enableCache"};
}

bool LWBaseRequest::needCustomRequest() const {
    auto type = requestType();
    // The decorated path is the one that writes cache, type and mock fields on the URL request; on
    // the plain path these settings would have no effect.
    return enableCache() || (type && !type->empty()) || canFreeze() || enableMock;
}

namespace {

bool isHex(char c) {
    // The cast matters for bytes above 127, which are negative where char is signed: std::isxdigit
    // is undefined for negative values other than EOF.
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

std::string LWBaseRequest::requestFullPath() const {
    return fullPathWithRequestUrl(requestUrl());
}

std::string LWBaseRequest::fullPathWithRequestUrl(const std::string& url) const {
    // Plain joining, with no slash added or removed: a base ending in "/" and a url starting with
    // "/" give "//". With an empty base the path stays as requestUrl wrote it.
    const std::string path = baseUrl().empty() ? url : baseUrl() + url;
    const NSCharacterSet& allowed = NSCharacterSet::URLQueryAllowedCharacterSet();
    std::string out;
    size_t runStart = 0;
    // Runs one step past the end so the last run is flushed too. For "a b%20c", i = 3 finds the
    // escape: "a b" is written as "a%20b", "%20" is copied, and i moves to 5, so the next run
    // starts at 6. At i = 7 the final "c" is added, giving "a%20b%20c". A "%" without two hex
    // digits is ordinary text: "50%" becomes "50%25".
    for (size_t i = 0; i <= path.size(); ++i) {
        // An escape written by the caller stays one; the text between escapes is encoded.
        const bool escape = i + 2 < path.size() && path[i] == '%' && isHex(path[i + 1]) && isHex(path[i + 2]);
        if (!escape && i < path.size()) continue;
        out += stringByAddingPercentEncodingWithAllowedCharacters(std::string_view(path).substr(runStart, i - runStart),
                                                                  allowed);
        if (escape) {
            out += path.substr(i, 3);
            i += 2;
        }
        runStart = i + 1;
    }
    return out;
}

std::string LWBaseRequest::urlQueryParamString() const {
    return PXRequestProvider::queryString(urlQueryParams());
}

std::string LWBaseRequest::buildRequestFullPath() const {
    std::string path = requestFullPath();
    // Joined after the path has been encoded, so the query's own escapes are not encoded a second
    // time.
    const std::string query = urlQueryParamString();
    // "/list?a=1" with the query "b=2" becomes "/list?a=1&b=2"; an empty query adds no trailing
    // "?".
    if (!query.empty()) path += (path.find('?') == std::string::npos ? "?" : "&") + query;
    return path;
}

std::string LWBaseRequest::baseUrlForKey(const std::shared_ptr<PXObjectManager>& manager) const {
    std::string base = baseUrl();
    // Without a base of its own the request is keyed by the manager's, so the same path on two
    // servers gets two keys. A null manager stands for the default one, which is also what a start
    // without a manager uses. If neither has a base, the result is empty.
    if (base.empty()) {
        auto owner = manager ? manager : defaultObjectManager();
        if (owner && owner->requestProvider()->baseURL()) base = owner->requestProvider()->baseURL()->absoluteString();
    }
    return base;
}

namespace {

// The address part of a key: the query a request adds is part of what it
// asks for, so two requests that differ only there never share an entry.
std::string keyedUrl(const LWBaseRequest& request) {
    // The result is key text, not an address to send: the path is not encoded and "?" is used even
    // if the path has one, so "/a?x=1" with "y=2" gives "/a?x=1?y=2".
    const std::string query = request.urlQueryParamString();
    return query.empty() ? request.requestUrl() : request.requestUrl() + "?" + query;
}

}  // namespace

std::string LWBaseRequest::cacheKeyWithManager(const std::shared_ptr<PXObjectManager>& manager) const {
    // A custom key is used whole: method, address, parameters and sensitive data no longer tell
    // requests apart, so the caller must make it distinct. An empty one falls through to the
    // computed key.
    if (auto custom = customCacheKey(); custom && !custom->empty()) return *custom;
    return LWURLRequest::lw_cacheKeyWithMethod(
        requestMethod(), baseUrlForKey(manager), keyedUrl(*this),
        LWURLRequest::lw_parametersText(cacheKeyFilteredRequestParams(requestParams())), cacheSensitiveData());
}

std::string LWBaseRequest::freezeKeyWithManager(const std::shared_ptr<PXObjectManager>& manager) const {
    // Uses the parameters without the cache filter and ignores customCacheKey, so two calls that
    // share a cache key can still have different freeze keys.
    return LWURLRequest::lw_cacheKeyWithMethod(requestMethod(), baseUrlForKey(manager), keyedUrl(*this),
                                               LWURLRequest::lw_parametersText(requestParams()), freezeSensitiveData());
}

std::optional<std::string> LWBaseRequest::mockJsonFilePath() const {
    // With mock off the stored path is returned as it is, even when unset or empty; the bundle is
    // searched only with mock on and no usable stored path.
    if (!enableMock || (storedMockJsonFilePath && !storedMockJsonFilePath->empty())) return storedMockJsonFilePath;
    return defaultMockJsonFilePath();
}

std::optional<std::string> LWBaseRequest::defaultBaseURL() const {
    // Asks objectManager, not defaultObjectManager, so a subclass that overrides only the latter
    // does not change this answer.
    auto manager = objectManager();
    if (!manager || !manager->requestProvider() || !manager->requestProvider()->baseURL()) return std::nullopt;
    return manager->requestProvider()->baseURL()->absoluteString();
}

std::optional<std::string> LWBaseRequest::defaultMockJsonFilePath() const {
    std::string method = requestMethod();
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF.
    std::transform(method.begin(), method.end(), method.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string path = requestUrl();
    // The "_" after the method comes from the path's leading slash: "/item" gives "get_item", but
    // "item" gives "getitem". A query written in requestUrl stays in the name.
    std::replace(path.begin(), path.end(), '/', '_');
    return NSBundle::mainBundle()->pathForResource(method + path, "json");
}

std::set<long> LWBaseRequest::statusCodes() const {
    // Built once, on first use; initialization of a local static is thread-safe. Codes arrive in
    // ascending order, so the end hint makes each insertion cheap. Callers get a copy they may
    // change.
    static const std::set<long> kCodes = [] {
        std::set<long> codes;
        for (long status = 200; status < 300; ++status) codes.insert(codes.end(), status);
        codes.insert(304);
        return codes;
    }();
    return kCodes;
}

std::optional<PXResponseDescriptor> LWBaseRequest::responseDescriptor() const {
    auto mapping = responseMapping();
    if (!mapping) return std::nullopt;
    PXResponseDescriptor descriptor;
    descriptor.method = PXRequestMethodFromString(requestMethod());
    // An unset key path stays unset, which maps the whole answer.
    descriptor.keyPath = keyPath();
    descriptor.statusCodes = statusCodes();
    descriptor.objectClass = std::move(mapping->objectClass);
    descriptor.mapper = std::move(mapping->mapper);
    // The path pattern becomes the descriptor's path when the request is
    // registered with a manager, which knows the base it is relative to.
    return descriptor;
}

std::vector<PXResponseDescriptor> LWBaseRequest::responseDescriptors() const {
    if (auto descriptor = responseDescriptor()) return {std::move(*descriptor)};
    return {};
}

std::optional<PXRequestDescriptor> LWBaseRequest::requestDescriptor() const {
    auto mapping = requestMapping();
    auto objectClass = requestObjectClass();
    // Half a declaration yields no descriptor: both the mapping and a non-null object class are
    // needed.
    if (!mapping || !objectClass || !*objectClass) return std::nullopt;
    const std::string root = requestRootKeyPath();
    return PXRequestDescriptor{std::move(*objectClass), PXRequestMethodAny,
                               root.empty() ? std::nullopt : std::optional<std::string>(root), std::move(mapping)};
}

std::vector<PXResponseDescriptor> LWBaseRequest::describedResponseDescriptors() const {
    auto descriptors = responseDescriptors();
    if (descriptors.empty()) return descriptors;
    // Asked once for the whole list. A descriptor that already names statuses keeps them, even if
    // they differ from the request's.
    const std::set<long> codes = statusCodes();
    for (auto& descriptor : descriptors)
        if (descriptor.statusCodes.empty()) descriptor.statusCodes = codes;
    return descriptors;
}

bool LWBaseRequest::isExecuting() const {
    return requestOperation_ && requestOperation_->isExecuting();
}

void LWBaseRequest::applyDeclaredFields(LWURLRequest& request) const {
    const double timeout = requestTimeoutInterval();
    // 0 means no timeout was declared and 60 is the default declaration, so both leave the URL
    // request's own timeout alone. Other values are set as given: 1.5 goes out as 1.5.
    if (timeout != 0 && timeout != 60) request.setTimeoutInterval(timeout);
    for (const auto& [field, value] : requestHeaderFieldValueDictionary()) request.setValue(value, field);
}

LWURLRequestPtr LWBaseRequest::customURLRequest(const LWURLRequestPtr& request,
                                                const std::shared_ptr<PXObjectManager>& manager) {
    // Lets buildCustomRequestOperationWithManager pass a failed build straight in; the null comes
    // back and the build's error stays in place.
    if (!request) return nullptr;
    applyDeclaredFields(*request);
    if (enableCache()) {
        // The cache id doubles as the policy number on the URL request. With id 0 none of these
        // four fields is written.
        request->setLw_cachePolicy(cacheId);
        request->setLw_responseVersion(cacheVersion());
        request->setLw_cacheExpireTimeInterval(cacheExpireTimeInterval());
        // Computed with the manager of this start, since its base URL may be part of the key.
        request->setLw_cacheKey(cacheKeyWithManager(manager));
    }
    request->px_requestTypeName = requestType();
    // Read back from the URL request rather than from cacheId. For ids 0 and 1 cachePolicyClass is
    // not asked; from 2 upward a declared policy is registered again on each decorated start.
    if (request->lw_cachePolicy() >= 2)
        if (auto policy = cachePolicyClass())
            LWCachePolicyManager::sharedInstance().registeCachePolicyWithPolicyId(request->lw_cachePolicy(), policy);
    if (enableMock) {
        request->lw_mockResponseObject = mockResponseObject;
        request->lw_mockResponseData = mockResponseData;
        request->lw_mockResponseString = mockResponseString;
        request->lw_mockError = mockError;
        request->lw_mockResponse = mockResponse;
        request->lw_mockBlock = mockBlock;
        // Takes the resolved path, so the bundle's default file is used when no path was stored.
        request->lw_mockJsonFilePath = mockJsonFilePath();
    }
    // Comes last so that a subclass can overwrite anything set above; the operation is made from
    // the request after this returns.
    customRequest(*request);
    return request;
}

LWURLRequestPtr LWBaseRequest::buildURLRequest(const std::shared_ptr<PXObjectManager>& manager,
                                               const std::string& path, const nlohmann::json& params,
                                               NSErrorPtr* error) const {
    const PXRequestMethod method = PXRequestMethodFromString(requestMethod());
    // Fetched once, so the function tested is the very one handed on. The null object in both
    // calls means the content comes from params and the body block.
    auto bodyBlock = constructingBodyBlock();
    return bodyBlock ? manager->multipartFormRequestWithObject(nullptr, method, path, params, bodyBlock, error)
                     : manager->requestWithObject(nullptr, method, path, params, error);
}

PXObjectRequestOperationPtr LWBaseRequest::buildRequestOperationWithManager(
    const std::shared_ptr<PXObjectManager>& manager, NSErrorPtr* error) {
    // Returns null without setting an error; startWithManager deals with an absent manager before
    // it gets here.
    if (!manager) return nullptr;
    const std::string path = buildRequestFullPath();
    const nlohmann::json params = requestParams();
    PXObjectRequestOperationPtr operation;
    // Both branches end in an operation whose timeout and header fields are not applied yet, since
    // buildURLRequest leaves them out. The shared step at the end adds them.
    if (constructingBodyBlock()) {
        // The manager's operation for a path builds no multipart body: the
        // request is built as the decorated start builds it, and given the
        // same query metadata, so the upload is never sent without its parts.
        auto request = buildURLRequest(manager, path, params, error);
        if (!request) return nullptr;
        operation = manager->objectRequestOperationWithRequest(request, nullptr, nullptr);
        // Null parameters leave the metadata untouched instead of filing an empty query.
        if (!params.is_null()) operation->mappingMetadata = {{"query", {{"parameters", params}}}};
    } else {
        operation = manager->appropriateObjectRequestOperationWithObject(
            nullptr, PXRequestMethodFromString(requestMethod()), path, params, error);
        if (!operation) return nullptr;
    }
    // Not started yet: the declared fields still reach the wire.
    applyDeclaredFields(*operation->HTTPRequestOperation()->request());
    return operation;
}

PXObjectRequestOperationPtr LWBaseRequest::buildCustomRequestOperationWithManager(
    const std::shared_ptr<PXObjectManager>& manager, NSErrorPtr* error) {
    if (!manager) return nullptr;
    // The order is fixed: build the URL request, decorate it, then make the operation. The error
    // can come only from the first step, as customURLRequest takes no error argument.
    auto request = customURLRequest(buildURLRequest(manager, buildRequestFullPath(), requestParams(), error), manager);
    if (!request) return nullptr;
    return manager->objectRequestOperationWithRequest(request, nullptr, nullptr);
}

void LWBaseRequest::configOperation(const PXObjectRequestOperationPtr& operation) {
    if (!operation) return;
    // The strong reference keeps the request alive while the operation holds these callbacks, so a
    // caller may drop its own pointer after the start.
    auto self = shared_from_this();
    operation->setCompletionBlockWithSuccess(
        [self](const PXObjectRequestOperationPtr& op, const PXMappingResult& result) {
            self->handleSuccessfulResultWithRequest(self, op, result);
        },
        [self](const PXObjectRequestOperationPtr& op, const NSErrorPtr& failure) {
            self->handleErrorWithRequest(self, op, failure);
        });
    // Without a declared test, whatever validity test the operation already has stays in place.
    if (auto valid = validResultBlock()) operation->validResultBlock = valid;
    LWNetworkingConfig::sharedInstance().lw_configTraceDataWithOriginalReqeust(
        *operation->HTTPRequestOperation()->request(), {});
    // Replaces the operation of an earlier start; from here on cancel, isExecuting and
    // requestResult speak of this one.
    requestOperation_ = operation;
}

void LWBaseRequest::startWithManager(std::shared_ptr<PXObjectManager> manager) {
    if (!manager) manager = defaultObjectManager();
    // Comes before the build, so that the manager already holds the class's descriptors when it
    // makes the operation. It runs with a null manager too, as the shared manager may still need
    // them.
    registerClassOnFirstUse(manager);
    // The request must be owned by a shared_ptr: on a stack object shared_from_this throws
    // std::bad_weak_ptr.
    auto self = shared_from_this();
    NSErrorPtr error;
    PXObjectRequestOperationPtr operation;
    if (!manager)
        error = NSError::errorWithDomain(LWNetworkingErrorDomain, LWRequestErrorNoObjectManager,
                                         {{NSLocalizedDescriptionKey, "no object manager to send the request"}});
    else
        operation = needCustomRequest() ? buildCustomRequestOperationWithManager(manager, &error)
                                        : buildRequestOperationWithManager(manager, &error);
    // An error reported by the build step wins; the general one fills in only when the step gave
    // none.
    if (!operation && !error)
        error = NSError::errorWithDomain(LWNetworkingErrorDomain, LWRequestErrorNoOperation,
                                         {{NSLocalizedDescriptionKey, "the request operation could not be built"}});
    if (!operation) {
        // Nothing is sent; the outcome still comes later, as a sent one would.
        dispatch_async(dispatch_get_main_queue(),
                       [self, error] { self->handleErrorWithRequest(self, nullptr, error); });
        // configOperation was not reached, so requestOperation_ still holds the operation of an
        // earlier start, if there was one.
        return;
    }
    // Must come before queueing: a queued operation can finish at once, and its outcome would find
    // no callbacks.
    configOperation(operation);
    manager->enqueueObjectRequestOperation(operation);
}

void LWBaseRequest::handleSuccessfulResultWithRequest(const std::shared_ptr<LWBaseRequest>& request,
                                                      const PXObjectRequestOperationPtr& operation,
                                                      const PXMappingResult& result) {
    if (!request) return;
    auto delegate = request->requestDelegate.lock();
    // A moved-from std::function has an unspecified value, so the clear that follows is what
    // really empties it. It also drops the unused failure callback with its captures. If the
    // delegate starts the request again with new callbacks, the local success still belongs to the
    // finished start.
    auto success = std::move(request->successCompletionBlock_);
    request->clearCompletionBlock();
    if (delegate) delegate->lwRequestFinished(*request);
    if (success) success(operation, result);
}

void LWBaseRequest::handleErrorWithRequest(const std::shared_ptr<LWBaseRequest>& request,
                                           const PXObjectRequestOperationPtr& operation, const NSErrorPtr& error) {
    // The operation is null when nothing was sent, so overrides and failure callbacks must accept
    // that.
    if (!request) return;
    auto delegate = request->requestDelegate.lock();
    // Taken before the delegate runs, for the same reason as in the success handler: callbacks set
    // by a restart inside the delegate must survive.
    auto failure = std::move(request->failureCompletionBlock_);
    request->clearCompletionBlock();
    if (delegate) delegate->lwRequestFailed(*request);
    if (failure) failure(operation, error);
}

void LWBaseRequest::enableMockTestInManager(const std::shared_ptr<PXObjectManager>& manager) {
    if (!manager) return;
    // The name must match the one disableMockTestInManager registers. Taking the real transport
    // out leaves the mock class to answer in its place.
    manager->unregisterRequestOperationClass("LWHTTPRequestOperation");
    manager->registerRequestOperationClass(
        {"LWMockHTTPRequestOperation", nullptr, [](LWURLRequestPtr r, std::shared_ptr<NSURL> base) {
             return PXHTTPRequestOperationPtr(LWMockHTTPRequestOperation::create(std::move(r), std::move(base)));
         }});
}

void LWBaseRequest::disableMockTestInManager(const std::shared_ptr<PXObjectManager>& manager) {
    if (!manager) return;
    manager->registerRequestOperationClass(
        {"LWHTTPRequestOperation", nullptr, [](LWURLRequestPtr r, std::shared_ptr<NSURL> base) {
             return PXHTTPRequestOperationPtr(LWHTTPRequestOperation::create(std::move(r), std::move(base)));
         }});
    manager->unregisterRequestOperationClass("LWMockHTTPRequestOperation");
}

void LWBaseRequest::cancelAllRequests() const {
    // Goes to the default manager; requests started with a different manager given by hand are not
    // reached.
    if (auto manager = defaultObjectManager()) manager->cancelAllObjectRequestOperationsWithMethod(PXRequestMethodAny);
}

void LWBaseRequest::registerInMananger(const std::shared_ptr<PXObjectManager>& manager) const {
    if (!manager) return;
    // On the manager the descriptors serve other requests too: each takes
    // only answers to this request's method and path (its requestUrl, up to
    // a ":key" segment), unless it names its own.
    auto descriptors = describedResponseDescriptors();
    const PXRequestMethod method = PXRequestMethodFromString(requestMethod());
    std::optional<std::string> pathPrefix;
    if (std::string pattern = pathPattern(); !pattern.empty()) {
        // Keeps the fixed part of the pattern: "/item/:id?x=1" is cut to "/item/:id", then to
        // "/item/" just before the key. Searching for "/:" rather than ":" leaves the "://" of a
        // full address alone.
        pattern = pattern.substr(0, pattern.find_first_of("?#"));
        if (auto colon = pattern.find("/:"); colon != std::string::npos) pattern.resize(colon + 1);
        // Resolved against this manager's base, so the prefix includes any path the base has. If
        // no URL can be formed, the descriptors get no prefix from here.
        if (auto url = NSURL::URLWithString(pattern, manager->baseURL())) pathPrefix = url->path();
    }
    for (auto& descriptor : descriptors) {
        // Fills only gaps: a descriptor with its own method or prefix keeps it. A method that
        // converts to 0 is not copied.
        if (descriptor.method == PXRequestMethodAny && method) descriptor.method = method;
        if (!descriptor.pathPrefix && pathPrefix) descriptor.pathPrefix = pathPrefix;
    }
    manager->addResponseDescriptorsFromArray(descriptors);
    if (auto descriptor = requestDescriptor()) manager->addRequestDescriptor(std::move(*descriptor));
}

void LWBaseRequest::registerClassOnFirstUse(const std::shared_ptr<PXObjectManager>& manager) const {
    // Per class, the managers its descriptors went to. Recursive: a class's
    // declarations may themselves start a request.
    static std::recursive_mutex mutex;
    // Weak pointers, so the table does not keep managers alive. A std::map keeps references to its
    // entries valid when a nested start adds another class.
    static std::map<std::type_index, std::vector<std::weak_ptr<PXObjectManager>>> registeredWith;
    // Held during registration as well, so a second thread starting the same class waits until the
    // descriptors are in.
    std::lock_guard lock(mutex);
    // typeid on a polymorphic object gives the dynamic type, so a subclass registers separately
    // from its parent class.
    const std::type_index type(typeid(*this));
    // The entry is made before any registration, so a nested start of the same class no longer
    // counts as first use.
    auto [entry, firstUse] = registeredWith.try_emplace(type);
    auto& managers = entry->second;
    std::erase_if(managers, [](const std::weak_ptr<PXObjectManager>& weak) { return weak.expired(); });
    auto registerWith = [&](const std::shared_ptr<PXObjectManager>& target) {
        registerInMananger(target);
        managers.push_back(target);
    };
    if (firstUse)
        if (auto shared = PXObjectManager::sharedManager()) registerWith(shared);
    // When the start uses the shared manager, the step above has just listed it and it is not
    // registered twice. A manager seen for the first time is registered on any later start too; a
    // null one is skipped.
    if (manager && std::none_of(managers.begin(), managers.end(),
                                [&](const std::weak_ptr<PXObjectManager>& weak) { return weak.lock() == manager; }))
        registerWith(manager);
}

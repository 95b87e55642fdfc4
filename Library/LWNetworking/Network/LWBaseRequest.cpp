#include "LWNetworking/Network/LWBaseRequest.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <typeindex>

#include "Foundation/NSBundle.h"
#include "Foundation/NSCharacterSet.h"
#include "LWNetworking/Core/LWNetworkingConfig.h"
#include "LWNetworking/Network/LWHTTPRequestOperation.h"
#include "LWNetworking/Network/LWMockHTTPRequestOperation.h"

void LWBaseRequest::setCompletionBlockWithSuccess(Success success, Failure failure) {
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
    if (requestOperation_) requestOperation_->cancel();
}

std::optional<PXMappingResult> LWBaseRequest::requestResult() const {
    return requestOperation_ ? requestOperation_->mappingResult() : std::nullopt;
}

bool LWBaseRequest::isDataFromCache() const {
    if (!requestOperation_) return false;
    auto response = requestOperation_->HTTPRequestOperation()->response();
    return response && lw_isFromCache(*response);
}

std::vector<std::string> LWBaseRequest::modelPropertyBlacklist() const {
    return {"canFreeze",        "enableMock",   "successCompletionBlock", "failureCompletionBlock",
            "requestDelegate",  "cacheId",      "requestOperation",       "lwVersion",
            "mockResponseObject", "mockResponseData", "mockResponseString", "mockError",
            "mockResponse",     "mockBlock",    "mockJsonFilePath",       "enableCache"};
}

bool LWBaseRequest::needCustomRequest() const {
    auto type = requestType();
    return enableCache() || (type && !type->empty()) || canFreeze() || enableMock;
}

namespace {

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::string LWBaseRequest::requestFullPath() const { return fullPathWithRequestUrl(requestUrl()); }

std::string LWBaseRequest::fullPathWithRequestUrl(const std::string& url) const {
    const std::string path = baseUrl().empty() ? url : baseUrl() + url;
    const NSCharacterSet& allowed = NSCharacterSet::URLQueryAllowedCharacterSet();
    std::string out;
    size_t runStart = 0;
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

std::string LWBaseRequest::buildRequestFullPath() const {
    std::string path = requestFullPath();
    const std::string query = PXRequestProvider::queryString(urlQueryParams());
    if (!query.empty()) path += (path.find('?') == std::string::npos ? "?" : "&") + query;
    return path;
}

std::string LWBaseRequest::baseUrlForKey(const std::shared_ptr<PXObjectManager>& manager) const {
    std::string base = baseUrl();
    if (base.empty()) {
        auto owner = manager ? manager : defaultObjectManager();
        if (owner && owner->requestProvider()->baseURL()) base = owner->requestProvider()->baseURL()->absoluteString();
    }
    return base;
}

std::string LWBaseRequest::cacheKeyWithManager(const std::shared_ptr<PXObjectManager>& manager) const {
    if (auto custom = customCacheKey(); custom && !custom->empty()) return *custom;
    return LWURLRequest::lw_cacheKeyWithMethod(requestMethod(), baseUrlForKey(manager), requestUrl(),
                                               LWURLRequest::lw_parametersText(
                                                   cacheKeyFilteredRequestParams(requestParams())),
                                               cacheSensitiveData());
}

std::string LWBaseRequest::freezeKeyWithManager(const std::shared_ptr<PXObjectManager>& manager) const {
    return LWURLRequest::lw_cacheKeyWithMethod(requestMethod(), baseUrlForKey(manager), requestUrl(),
                                               LWURLRequest::lw_parametersText(requestParams()),
                                               freezeSensitiveData());
}

std::optional<std::string> LWBaseRequest::mockJsonFilePath() const {
    if (!enableMock || (storedMockJsonFilePath && !storedMockJsonFilePath->empty())) return storedMockJsonFilePath;
    std::string method = requestMethod();
    std::transform(method.begin(), method.end(), method.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string path = requestUrl();
    std::replace(path.begin(), path.end(), '/', '_');
    return NSBundle::mainBundle()->pathForResource(method + path, "json");
}

void LWBaseRequest::decorate(LWURLRequest& request, const std::shared_ptr<PXObjectManager>& manager) {
    const double timeout = requestTimeoutInterval();
    if (timeout != 0 && timeout != 60) request.setTimeoutInterval(timeout);
    for (const auto& [field, value] : requestHeaderFieldValueDictionary()) request.setValue(value, field);
    if (!needCustomRequest()) return;
    if (enableCache()) {
        request.setLw_cachePolicy(cacheId);
        request.setLw_responseVersion(cacheVersion());
        request.setLw_cacheExpireTimeInterval(cacheExpireTimeInterval());
        request.setLw_cacheKey(cacheKeyWithManager(manager));
    }
    request.px_requestTypeName = requestType();
    if (request.lw_cachePolicy() >= 2)
        if (auto policy = cachePolicyClass())
            LWCachePolicyManager::sharedInstance().registeCachePolicyWithPolicyId(request.lw_cachePolicy(), policy);
    if (enableMock) {
        request.lw_mockResponseObject = mockResponseObject;
        request.lw_mockResponseData = mockResponseData;
        request.lw_mockResponseString = mockResponseString;
        request.lw_mockError = mockError;
        request.lw_mockResponse = mockResponse;
        request.lw_mockBlock = mockBlock;
        request.lw_mockJsonFilePath = mockJsonFilePath();
    }
    customRequest(request);
}

void LWBaseRequest::startWithManager(std::shared_ptr<PXObjectManager> manager) {
    registerClassOnFirstUse();
    if (!manager) manager = defaultObjectManager();
    auto self = shared_from_this();
    if (!manager) {
        report(nullptr, std::nullopt,
               NSError::errorWithDomain(LWNetworkingErrorDomain, LWRequestErrorNoObjectManager,
                                        {{NSLocalizedDescriptionKey, "no object manager to send the request"}}));
        return;
    }
    NSErrorPtr error;
    auto bodyBlock = constructingBodyBlock();
    auto request = bodyBlock ? manager->multipartFormRequestWithMethod(requestMethod(), buildRequestFullPath(),
                                                                       requestParams(), bodyBlock, &error)
                             : manager->requestWithMethod(requestMethod(), buildRequestFullPath(), requestParams(),
                                                          &error);
    if (!request) {
        report(nullptr, std::nullopt, error);
        return;
    }
    decorate(*request, manager);
    auto descriptors = responseDescriptors();
    if (descriptors.empty()) descriptors = manager->responseDescriptors();
    auto operation = manager->objectRequestOperationWithRequest(
        request, std::move(descriptors),
        [self](const PXObjectRequestOperationPtr& op, const PXMappingResult& result) { self->report(op, result, nullptr); },
        [self](const PXObjectRequestOperationPtr& op, const NSErrorPtr& failure) {
            self->report(op, std::nullopt, failure);
        });
    if (auto valid = validResultBlock()) operation->validResultBlock = valid;
    LWNetworkingConfig::sharedInstance().lw_configTraceDataWithOriginalReqeust(*request, {});
    requestOperation_ = operation;
    manager->enqueueObjectRequestOperation(operation);
}

void LWBaseRequest::report(const PXObjectRequestOperationPtr& operation, const std::optional<PXMappingResult>& result,
                           const NSErrorPtr& error) {
    auto self = shared_from_this();
    auto deliver = [self, operation, result, error] {
        auto delegate = self->requestDelegate.lock();
        auto success = std::move(self->successCompletionBlock_);
        auto failure = std::move(self->failureCompletionBlock_);
        self->clearCompletionBlock();
        if (error) {
            if (delegate) delegate->lwRequestFailed(*self);
            if (failure) failure(operation, error);
        } else {
            if (delegate) delegate->lwRequestFinished(*self);
            if (success) success(operation, *result);
        }
    };
    if (operation)
        deliver();  // already on the operation's callback queue
    else
        dispatch_async(dispatch_get_main_queue(), deliver);
}

void LWBaseRequest::enableMockTestInManager(const std::shared_ptr<PXObjectManager>& manager) {
    if (!manager) return;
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
    if (auto manager = defaultObjectManager()) manager->cancelAllObjectRequestOperationsWithMethod(PXRequestMethodAny);
}

void LWBaseRequest::registerInMananger(const std::shared_ptr<PXObjectManager>& manager) const {
    if (!manager) return;
    manager->addResponseDescriptorsFromArray(responseDescriptors());
    if (auto descriptor = requestDescriptor()) manager->addRequestDescriptor(std::move(*descriptor));
}

void LWBaseRequest::registerClassOnFirstUse() const {
    static std::mutex mutex;
    static std::set<std::type_index> used;
    {
        std::lock_guard lock(mutex);
        if (!used.insert(std::type_index(typeid(*this))).second) return;
    }
    auto manager = PXObjectManager::sharedManager();
    if (!manager) return;
    if (auto descriptor = requestDescriptor()) manager->addRequestDescriptor(std::move(*descriptor));
    manager->addResponseDescriptorsFromArray(responseDescriptors());
}

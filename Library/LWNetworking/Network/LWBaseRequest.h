// One server call of the request framework: a subclass declares the method,
// path, parameters, headers, response descriptors and cache settings; start
// turns them into an object request operation of an object manager, files
// the cache settings, request type and mock answer on its URL request, and
// reports the outcome to the delegate (first) and the callbacks (then), once
// per start.
//
// A start without a cache id, request type, mock or freeze takes the
// manager's operation for its method, path and parameters
// (appropriateObjectRequestOperationWithObject: the manager's descriptors,
// "query" metadata); the decorated start builds its URL request through the
// manager, decorates it and takes the manager's operation for it. Either way
// the answer is mapped by the manager's response descriptors, so each
// request class registers its descriptors with the shared manager on the
// first start of one of its requests, and with every other manager one of
// its requests is started with, once (registerClassOnFirstUse).
//
// A request maps like a model (LWModelProtocol): a subclass that declares a
// field table can write its own fields as JSON (as its requestParams, say)
// or fill them from a dictionary. The base's own settings (cacheId,
// enableMock, the mock fields, lwVersion, ...) are never mapped, even when a
// subclass's table names them.
//
// Beyond the plain design: a start without an object manager (or whose URL
// request cannot be built) reports an error instead of doing nothing; a
// custom cache key (customCacheKey) is the key the cache files the answer
// under; extra query parameters are percent-encoded; the timeout and header
// fields a request declares, and its multipart body, go out on every start
// (not only on the decorated one); escapes already in the path ("%20") are
// kept as they are; a class's descriptors also go to a manager other than
// the shared one that its requests are started with (else that manager
// would map none of their answers and report an empty success).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "LWNetworking/Cache/LWCachePolicy.h"
#include "LWNetworking/Core/LWModelProtocol.h"
#include "LWNetworking/Network/PXObjectManager.h"
#include "Net/KVMultipartFormData.h"

class LWBaseRequest;

class LWRequestDelegate {
public:
    virtual ~LWRequestDelegate() = default;
    virtual void lwRequestFinished(LWBaseRequest&) {}
    virtual void lwRequestFailed(LWBaseRequest&) {}
};

inline constexpr long LWRequestErrorNoObjectManager = -2000;
// A build step answered no operation and gave no error of its own.
inline constexpr long LWRequestErrorNoOperation = -2001;

class LWBaseRequest : public std::enable_shared_from_this<LWBaseRequest>, public LWModelProtocol {
public:
    using Success = std::function<void(const PXObjectRequestOperationPtr&, const PXMappingResult&)>;
    using Failure = std::function<void(const PXObjectRequestOperationPtr&, const NSErrorPtr&)>;
    // Receives the multipart form builder; the request goes out as a
    // multipart/form-data upload.
    using ConstructingBodyBlock = std::function<void(KVMultipartFormData&)>;

    ~LWBaseRequest() override = default;

    // --- what a subclass declares
    virtual std::string requestMethod() const { return "GET"; }
    virtual std::string baseUrl() const { return ""; }
    virtual std::string requestUrl() const { return ""; }
    // What the descriptors are made of. responseMapping: how an answer
    // object becomes a model (none by default); pathPattern: requestUrl;
    // keyPath: where the models sit in the answer (none: the whole answer).
    virtual std::optional<PXObjectMapping> responseMapping() const { return std::nullopt; }
    virtual std::string pathPattern() const { return requestUrl(); }
    virtual std::optional<std::string> keyPath() const { return std::nullopt; }
    // requestMapping: how an object of requestObjectClass becomes parameters,
    // under requestRootKeyPath ("": the parameters themselves). None by default.
    virtual std::function<nlohmann::json(const LWHTTPModel&)> requestMapping() const { return nullptr; }
    virtual std::optional<PXObjectClass> requestObjectClass() const { return std::nullopt; }
    virtual std::string requestRootKeyPath() const { return ""; }
    // The response mapping's descriptor: the request's method, path pattern,
    // key path and status codes; none without a response mapping.
    std::optional<PXResponseDescriptor> responseDescriptor() const;
    // responseDescriptor alone, or none.
    virtual std::vector<PXResponseDescriptor> responseDescriptors() const;
    // With both a request mapping and a request object class, their
    // descriptor for any method under requestRootKeyPath; else none.
    virtual std::optional<PXRequestDescriptor> requestDescriptor() const;
    // baseUrl followed by requestUrl, characters outside a URL query
    // percent-encoded.
    virtual std::string requestFullPath() const;
    virtual double requestTimeoutInterval() const { return 60; }
    virtual nlohmann::json requestParams() const { return nullptr; }
    // Extra query fields for any method; encoded like every parameter.
    virtual nlohmann::json urlQueryParams() const { return nullptr; }
    // The query the full path carries, as it goes out (never encoded again,
    // so repeated keys or the caller's own escapes stay as written); by
    // default urlQueryParams written as a query.
    virtual std::string urlQueryParamString() const;
    virtual std::map<std::string, std::string> requestHeaderFieldValueDictionary() const { return {}; }
    virtual LWCachePolicyPtr cachePolicyClass() const { return nullptr; }
    virtual int64_t cacheVersion() const { return 0; }
    virtual double cacheExpireTimeInterval() const { return 0; }
    virtual std::optional<std::string> cacheSensitiveData() const { return std::nullopt; }
    virtual nlohmann::json cacheKeyFilteredRequestParams(const nlohmann::json& params) const { return params; }
    virtual std::optional<std::string> customCacheKey() const { return std::nullopt; }
    virtual std::optional<std::string> requestType() const { return std::nullopt; }
    virtual ConstructingBodyBlock constructingBodyBlock() const { return nullptr; }
    virtual PXObjectRequestOperation::ValidResultBlock validResultBlock() const { return nullptr; }
    // The last step of the decorated start.
    virtual void customRequest(LWURLRequest&) {}
    virtual bool canFreeze() const { return false; }
    virtual double freezeExpireTimeInterval() const { return 0; }
    virtual std::optional<std::string> freezeSensitiveData() const { return std::nullopt; }
    // The statuses the request's response descriptors map: 200-299 and 304
    // (a 304 that revalidated a stored answer arrives as that answer). A
    // descriptor that names no statuses of its own takes these.
    virtual std::set<long> statusCodes() const;
    // The decorated start (cache, request type, mock fields, customRequest):
    // with a cache id, a request type, canFreeze or mock on.
    virtual bool needCustomRequest() const;

    // --- per call
    uint64_t cacheId = 0;
    bool enableCache() const { return cacheId != 0; }
    bool enableMock = false;
    std::weak_ptr<LWRequestDelegate> requestDelegate;
    std::optional<nlohmann::json> mockResponseObject;
    std::optional<NSData> mockResponseData;
    std::optional<std::string> mockResponseString;
    NSErrorPtr mockError;
    std::shared_ptr<NSHTTPURLResponse> mockResponse;
    LWURLRequest::MockBlock mockBlock;
    std::optional<std::string> storedMockJsonFilePath;
    int64_t lwVersion = 0;  // the caller's own number; the framework never reads it

    // The names of the base's own properties.
    std::vector<std::string> modelPropertyBlacklist() const override;

    void start() { startWithManager(nullptr); }
    void startWithManager(std::shared_ptr<PXObjectManager> manager);
    void startWithSuccess(Success success, Failure failure);
    void startWithManager(std::shared_ptr<PXObjectManager> manager, Success success, Failure failure);
    void setCompletionBlockWithSuccess(Success success, Failure failure);
    void clearCompletionBlock();
    void cancel();
    // The operation of the latest start is running.
    bool isExecuting() const;
    const PXObjectRequestOperationPtr& requestOperation() const { return requestOperation_; }
    std::optional<PXMappingResult> requestResult() const;
    bool isDataFromCache() const;

    // The key the cache files this call's answer under.
    virtual std::string cacheKeyWithManager(const std::shared_ptr<PXObjectManager>& manager) const;
    virtual std::string cacheKey() const { return cacheKeyWithManager(nullptr); }
    // The cache key's recipe over the unfiltered parameters and the freeze
    // data; offered to callers, read by nothing in the framework.
    virtual std::string freezeKeyWithManager(const std::shared_ptr<PXObjectManager>& manager) const;
    virtual std::string freezeKey() const { return freezeKeyWithManager(nullptr); }
    std::string requestMethodString() const { return requestMethod(); }
    // The stored mock path, else (with mock on) defaultMockJsonFilePath.
    std::optional<std::string> mockJsonFilePath() const;
    // The bundle's "<method><path>.json" resource with "/" as "_"
    // ("get_item_list" for GET /item/list), or none.
    std::optional<std::string> defaultMockJsonFilePath() const;
    // The class's object manager: the shared one unless a subclass answers
    // another; defaultObjectManager is the manager a start without one uses.
    virtual std::shared_ptr<PXObjectManager> objectManager() const { return PXObjectManager::sharedManager(); }
    virtual std::shared_ptr<PXObjectManager> defaultObjectManager() const { return objectManager(); }
    // The base URL of objectManager's request provider, or none.
    std::optional<std::string> defaultBaseURL() const;
    // The callbacks of the start under way (empty once they ran).
    const Success& successCompletionBlock() const { return successCompletionBlock_; }
    const Failure& failureCompletionBlock() const { return failureCompletionBlock_; }
    // requestFullPath with urlQueryParamString as its query (joined with "&"
    // when the path has one already).
    virtual std::string buildRequestFullPath() const;

    // --- the steps of a start, each overridable. startWithManager: the
    // manager (given, else defaultObjectManager), the operation from
    // buildCustomRequestOperationWithManager when needCustomRequest, else
    // from buildRequestOperationWithManager, then configOperation, then the
    // manager's queue. A build step that answers no operation sets the error
    // the request then reports.
    virtual PXObjectRequestOperationPtr buildRequestOperationWithManager(
        const std::shared_ptr<PXObjectManager>& manager, NSErrorPtr* error = nullptr);
    virtual PXObjectRequestOperationPtr buildCustomRequestOperationWithManager(
        const std::shared_ptr<PXObjectManager>& manager, NSErrorPtr* error = nullptr);
    // Decorates the URL request the manager built (timeout, header fields,
    // cache settings, request type, policy class, mock fields, then
    // customRequest) and answers it; nullptr for no request.
    virtual LWURLRequestPtr customURLRequest(const LWURLRequestPtr& request,
                                             const std::shared_ptr<PXObjectManager>& manager);
    // Installs the callbacks that report to the handlers below, the validity
    // test and the tracing values, and keeps the operation as requestOperation.
    virtual void configOperation(const PXObjectRequestOperationPtr& operation);
    // Tell the delegate, then the callback, once: the request's callbacks
    // are taken (cleared) before either runs, so a callback may start the
    // request again with new ones. The operation drops its own callbacks
    // after they ran.
    virtual void handleSuccessfulResultWithRequest(const std::shared_ptr<LWBaseRequest>& request,
                                                   const PXObjectRequestOperationPtr& operation,
                                                   const PXMappingResult& result);
    virtual void handleErrorWithRequest(const std::shared_ptr<LWBaseRequest>& request,
                                        const PXObjectRequestOperationPtr& operation, const NSErrorPtr& error);

    // Adds the response descriptors, then the request descriptor, to the
    // manager (descriptors it holds already are not added again).
    void registerInMananger(const std::shared_ptr<PXObjectManager>& manager) const;
    // On the first start of a request of the class (its dynamic type):
    // registerInMananger with the shared manager, whatever manager the
    // request itself uses (a class first started while there is no shared
    // manager registers nothing there; registerInMananger can do it later).
    // On every start: registerInMananger with the start's manager, once per
    // class and manager.
    void registerClassOnFirstUse(const std::shared_ptr<PXObjectManager>& manager) const;

    // Switches a manager's cache-aware transport to the mock one and back.
    static void enableMockTestInManager(const std::shared_ptr<PXObjectManager>& manager);
    static void disableMockTestInManager(const std::shared_ptr<PXObjectManager>& manager);

    // The class's operations on its object manager (defaultObjectManager).
    // Like the other class declarations they are reached through a request
    // of the class; any one serves. cancelAllRequests cancels every object
    // request operation queued in that manager, whatever its method or class.
    void cancelAllRequests() const;
    void enableMockTest() const { enableMockTestInManager(defaultObjectManager()); }
    void disableMockTest() const { disableMockTestInManager(defaultObjectManager()); }

protected:
    std::string baseUrlForKey(const std::shared_ptr<PXObjectManager>& manager) const;
    // baseUrl followed by the given path, encoded as requestFullPath says.
    std::string fullPathWithRequestUrl(const std::string& url) const;

private:
    // The manager's URL request for the start's path and parameters (its
    // multipart form with a constructingBodyBlock).
    LWURLRequestPtr buildURLRequest(const std::shared_ptr<PXObjectManager>& manager, const std::string& path,
                                    const nlohmann::json& params, NSErrorPtr* error) const;
    // The declared timeout and header fields, which go out on every start.
    void applyDeclaredFields(LWURLRequest& request) const;
    // responseDescriptors with statusCodes() where a descriptor names none.
    std::vector<PXResponseDescriptor> describedResponseDescriptors() const;

    Success successCompletionBlock_;
    Failure failureCompletionBlock_;
    PXObjectRequestOperationPtr requestOperation_;
};

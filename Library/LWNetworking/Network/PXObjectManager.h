// The entry point of object-mapped requests: a request provider, response
// descriptors, registered transports and object request operation classes,
// and the operations it creates and tracks. Of the registered transports
// that accept a request, the one registered first carries it, and of the
// registered operation classes that accept it, the one registered first runs
// it (registering a class again makes it the newest); without one, the plain
// PXHTTPRequestOperation and PXObjectRequestOperation.
//
// The provider's default credential goes only to the transports of requests
// for the base URL's own scheme, host and port over HTTPS; the transport
// itself answers only that origin's challenge with it (PXURLSessionOperation).
// A request that cannot be built (parameters that cannot be serialised, a
// path that makes no URL) is reported to the failure callback and nothing is
// sent.
//
// Objects (models) travel through the manager's routes and descriptors: a
// request for an object without a path takes the router's path for its class
// and method; its parameters come from the first request descriptor of its
// class (none for GET and DELETE), grouped under the descriptor's root key
// path, with the given parameters over them. Objects written at the root as
// an array cannot be merged with other parameters: that request is refused
// with an error, never sent half-built.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LWNetworking/Network/PXObjectRequestOperation.h"
#include "LWNetworking/Network/PXPaginator.h"
#include "LWNetworking/Network/PXRequestDescriptor.h"
#include "LWNetworking/Network/PXRequestProviderConfigDelegate.h"
#include "LWNetworking/Network/PXRequestProvider.h"
#include "LWNetworking/Network/PXRouter.h"
#include "Net/NSOperationQueue.h"

using PXObjectPtr = std::shared_ptr<LWHTTPModel>;

// "GET" for 1 and so on; "" for a mask of several methods or none.
std::string PXStringFromRequestMethod(PXRequestMethod method);

inline constexpr long PXObjectManagerErrorNoRoute = -2200;
inline constexpr long PXObjectManagerErrorUnmergeableParameters = -2201;

// A transport class the manager may use: its name, whether it takes a request,
// and how to make one.
struct PXHTTPOperationClass {
    std::string name;
    std::function<bool(const LWURLRequest&)> canProcessRequest;
    std::function<PXHTTPRequestOperationPtr(LWURLRequestPtr, std::shared_ptr<NSURL>)> make;
};

// An object request operation class the manager may use: its name, whether
// it takes a request, and how to make one over a transport.
struct PXObjectOperationClass {
    std::string name;
    std::function<bool(const LWURLRequest&)> canProcessRequest;
    std::function<PXObjectRequestOperationPtr(PXHTTPRequestOperationPtr, std::vector<PXResponseDescriptor>)> make;

    template <class Operation>
    static PXObjectOperationClass of(std::string name) {
        return {std::move(name), [](const LWURLRequest& request) { return Operation::canProcessRequest(request); },
                [](PXHTTPRequestOperationPtr http, std::vector<PXResponseDescriptor> descriptors) {
                    return PXObjectRequestOperationPtr(
                        PXObjectRequestOperation::create<Operation>(std::move(http), std::move(descriptors)));
                }};
    }
};

class PXObjectManager : public std::enable_shared_from_this<PXObjectManager> {
public:
    static std::shared_ptr<PXObjectManager> managerWithBaseURL(const std::shared_ptr<NSURL>& url);
    static std::shared_ptr<PXObjectManager> create(std::shared_ptr<PXRequestProvider> provider);
    // The first manager made becomes the shared one unless one is set.
    static std::shared_ptr<PXObjectManager> sharedManager();
    static void setSharedManager(std::shared_ptr<PXObjectManager> manager);

    const std::shared_ptr<PXRequestProvider>& requestProvider() const { return requestProvider_; }
    // May replace every request requestWithMethod builds (customizedRequest).
    std::weak_ptr<PXRequestProviderConfigDelegate> configDelegate;
    PXObjectRequestOperation::ValidResultBlock validResultBlock;

    const std::shared_ptr<NSURL>& baseURL() const { return requestProvider_->baseURL(); }
    const std::map<std::string, std::string>& defaultHeaders() const { return requestProvider_->defaultHeaders(); }
    void setAcceptHeaderWithMIMEType(const std::string& type) { requestProvider_->setDefaultHeader("Accept", type); }

    // Made with the provider's base URL.
    const std::shared_ptr<PXRouter>& router() const { return router_; }
    void setRouter(std::shared_ptr<PXRouter> router) { router_ = std::move(router); }
    // The body type named by the provider's parameter encoding.
    const std::string& requestSerializationMIMEType() const { return requestSerializationMIMEType_; }
    // How paginators read page numbers from answers.
    PXPaginationMapping paginationMapping;

    // Adding a descriptor already there does nothing.
    void addRequestDescriptor(PXRequestDescriptor descriptor);
    void addRequestDescriptorsFromArray(std::vector<PXRequestDescriptor> descriptors);
    void removeRequestDescriptor(const PXRequestDescriptor& descriptor);
    // Copies: request classes register descriptors on their first start,
    // from any thread, while other requests read them.
    std::vector<PXRequestDescriptor> requestDescriptors() const;
    // The descriptor takes the manager's base URL.
    void addResponseDescriptor(PXResponseDescriptor descriptor);
    void addResponseDescriptorsFromArray(std::vector<PXResponseDescriptor> descriptors);
    void removeResponseDescriptor(const PXResponseDescriptor& descriptor);
    std::vector<PXResponseDescriptor> responseDescriptors() const;

    // The object's parameters (see above) with the given ones over them;
    // nullopt with the error when they cannot be merged.
    std::optional<nlohmann::json> mergedParametersWithObject(const PXObjectPtr& object, PXRequestMethod method,
                                                             const nlohmann::json& parameters,
                                                             NSErrorPtr* error = nullptr) const;
    // Several objects: an array of their parameters (under the root key path
    // when their descriptor has one).
    std::optional<nlohmann::json> mergedParametersWithObjects(const std::vector<PXObjectPtr>& objects,
                                                              PXRequestMethod method, const nlohmann::json& parameters,
                                                              NSErrorPtr* error = nullptr) const;
    // The given path, else the router's path for the object and method.
    LWURLRequestPtr requestWithObject(const PXObjectPtr& object, PXRequestMethod method, const std::string& path,
                                      const nlohmann::json& parameters, NSErrorPtr* error = nullptr) const;
    LWURLRequestPtr multipartFormRequestWithObject(const PXObjectPtr& object, PXRequestMethod method,
                                                   const std::string& path, const nlohmann::json& parameters,
                                                   const std::function<void(KVMultipartFormData&)>& block,
                                                   NSErrorPtr* error = nullptr) const;
    LWURLRequestPtr requestWithPathForRouteNamed(const std::string& routeName, const PXObjectPtr& object,
                                                 const nlohmann::json& parameters, NSErrorPtr* error = nullptr) const;
    LWURLRequestPtr requestWithPathForRelationship(const std::string& relationship, const PXObjectPtr& object,
                                                   PXRequestMethod method, const nlohmann::json& parameters,
                                                   NSErrorPtr* error = nullptr) const;
    // The route's URL; with an object its values filled in (and handed back
    // in `values`).
    std::shared_ptr<NSURL> URLWithRoute(const PXRoute& route, const PXObjectPtr& object,
                                        nlohmann::json* values = nullptr) const;

    // Puts the class first in its registry (transports, or object request
    // operation classes), dropping an earlier entry of the same name. False,
    // and no registry changed, for a class without a name or a way to make one.
    bool registerRequestOperationClass(PXHTTPOperationClass operationClass);
    bool registerRequestOperationClass(PXObjectOperationClass operationClass);
    // Removes the class of that name from both registries.
    void unregisterRequestOperationClass(const std::string& name);

    nlohmann::json cutomizedParameters(const nlohmann::json& parameters) const;
    // The configuration delegate's request in place of the one built, when
    // there is a delegate and it answers one; else the request unchanged.
    LWURLRequestPtr customizedRequest(const LWURLRequestPtr& request) const;
    LWURLRequestPtr requestWithMethod(const std::string& method, const std::string& path,
                                      const nlohmann::json& parameters, NSErrorPtr* error = nullptr) const;
    // A multipart/form-data request; the parameter hooks do not apply to it.
    LWURLRequestPtr multipartFormRequestWithMethod(const std::string& method, const std::string& path,
                                                   const nlohmann::json& parameters,
                                                   const std::function<void(KVMultipartFormData&)>& block,
                                                   NSErrorPtr* error = nullptr) const;
    PXObjectRequestOperationPtr objectRequestOperationWithRequest(const LWURLRequestPtr& request,
                                                                  PXObjectRequestOperation::Success success,
                                                                  PXObjectRequestOperation::Failure failure);
    // The same with the given descriptors in place of the manager's.
    PXObjectRequestOperationPtr objectRequestOperationWithRequest(const LWURLRequestPtr& request,
                                                                  std::vector<PXResponseDescriptor> descriptors,
                                                                  PXObjectRequestOperation::Success success,
                                                                  PXObjectRequestOperation::Failure failure);
    // Tracks the operation (for the cancel operations) and has the operation
    // queue start it; an operation queued before is left alone.
    void enqueueObjectRequestOperation(const PXObjectRequestOperationPtr& operation);
    // Where queued operations start: concurrent, over a global queue.
    // Where enqueued operations are started, one at a time; their transfers
    // and outcomes do not wait for each other.
    const std::shared_ptr<NSOperationQueue>& operationQueue() const { return operationQueue_; }
    void setOperationQueue(std::shared_ptr<NSOperationQueue> queue) { operationQueue_ = std::move(queue); }

    // The operation for an object (routing and query metadata, the object as
    // target when a response descriptor maps its class), not started;
    // nullptr with the error when no request could be built.
    PXObjectRequestOperationPtr appropriateObjectRequestOperationWithObject(const PXObjectPtr& object,
                                                                            PXRequestMethod method,
                                                                            const std::string& path,
                                                                            const nlohmann::json& parameters,
                                                                            NSErrorPtr* error = nullptr);

    // Build, start and track; nullptr (the failure callback told) when no
    // request could be built.
    PXObjectRequestOperationPtr getObjectsAtPath(const std::string& path, const nlohmann::json& parameters,
                                                 PXObjectRequestOperation::Success success,
                                                 PXObjectRequestOperation::Failure failure);
    // The object's operation with GET, POST, PUT, PATCH or DELETE.
    PXObjectRequestOperationPtr getObject(const PXObjectPtr& o, const std::string& path, const nlohmann::json& p,
                                          PXObjectRequestOperation::Success s, PXObjectRequestOperation::Failure f) {
        return enqueueWithObject(o, 1, path, p, std::move(s), std::move(f));
    }
    PXObjectRequestOperationPtr postObject(const PXObjectPtr& o, const std::string& path, const nlohmann::json& p,
                                           PXObjectRequestOperation::Success s, PXObjectRequestOperation::Failure f) {
        return enqueueWithObject(o, 2, path, p, std::move(s), std::move(f));
    }
    PXObjectRequestOperationPtr putObject(const PXObjectPtr& o, const std::string& path, const nlohmann::json& p,
                                          PXObjectRequestOperation::Success s, PXObjectRequestOperation::Failure f) {
        return enqueueWithObject(o, 4, path, p, std::move(s), std::move(f));
    }
    PXObjectRequestOperationPtr patchObject(const PXObjectPtr& o, const std::string& path, const nlohmann::json& p,
                                            PXObjectRequestOperation::Success s, PXObjectRequestOperation::Failure f) {
        return enqueueWithObject(o, 32, path, p, std::move(s), std::move(f));
    }
    PXObjectRequestOperationPtr deleteObject(const PXObjectPtr& o, const std::string& path, const nlohmann::json& p,
                                             PXObjectRequestOperation::Success s, PXObjectRequestOperation::Failure f) {
        return enqueueWithObject(o, 8, path, p, std::move(s), std::move(f));
    }
    PXObjectRequestOperationPtr getObjectsAtPathForRouteNamed(const std::string& routeName, const PXObjectPtr& object,
                                                              const nlohmann::json& parameters,
                                                              PXObjectRequestOperation::Success success,
                                                              PXObjectRequestOperation::Failure failure);
    PXObjectRequestOperationPtr getObjectsAtPathForRelationship(const std::string& relationship,
                                                                const PXObjectPtr& object,
                                                                const nlohmann::json& parameters,
                                                                PXObjectRequestOperation::Success success,
                                                                PXObjectRequestOperation::Failure failure);

    // A paginator over the pattern with the pagination mapping and the
    // manager's response descriptors.
    std::shared_ptr<PXPaginator> paginatorWithPathPattern(const std::string& pathPattern,
                                                          const nlohmann::json& parameters = nullptr);

    using BatchProgress = std::function<void(size_t finished, size_t total)>;
    using BatchCompletion = std::function<void(const std::vector<PXObjectRequestOperationPtr>& operations)>;
    // Enqueues every operation; progress after each one has reported (on its
    // success callback queue, else main), completion once all have (main).
    void enqueueBatchOfObjectRequestOperations(const std::vector<PXObjectRequestOperationPtr>& operations,
                                               BatchProgress progress, BatchCompletion completion);
    // One operation per object on the route's path; objects for which no
    // path can be built are left out.
    void enqueueBatchOfObjectRequestOperationsWithRoute(const PXRoute& route, const std::vector<PXObjectPtr>& objects,
                                                        BatchProgress progress, BatchCompletion completion);
    PXObjectRequestOperationPtr sendRequest(const std::string& method, const std::string& path,
                                            const nlohmann::json& parameters,
                                            PXObjectRequestOperation::Success success,
                                            PXObjectRequestOperation::Failure failure);

    std::vector<PXObjectRequestOperationPtr> enqueuedObjectRequestOperationsWithMethod(PXRequestMethod mask);
    void cancelAllObjectRequestOperationsWithMethod(PXRequestMethod mask);
    // Also the request's path and query relative to the base URL must match
    // the pattern.
    std::vector<PXObjectRequestOperationPtr> enqueuedObjectRequestOperationsWithMethod(PXRequestMethod mask,
                                                                                       const std::string& pathPattern);
    void cancelAllObjectRequestOperationsWithMethod(PXRequestMethod mask, const std::string& pathPattern);

    explicit PXObjectManager(std::shared_ptr<PXRequestProvider> provider);

private:
    std::optional<PXRequestDescriptor> requestDescriptorForObject(const LWHTTPModel& object,
                                                                  PXRequestMethod method) const;
    bool responseMapsObject(const LWHTTPModel& object) const;
    PXObjectRequestOperationPtr enqueueWithObject(const PXObjectPtr& object, PXRequestMethod method,
                                                  const std::string& path, const nlohmann::json& parameters,
                                                  PXObjectRequestOperation::Success success,
                                                  PXObjectRequestOperation::Failure failure);
    PXObjectRequestOperationPtr enqueueRequest(const LWURLRequestPtr& request, const NSErrorPtr& error,
                                               nlohmann::json metadata, PXObjectRequestOperation::Success success,
                                               PXObjectRequestOperation::Failure failure);
    std::string pathRelativeToBase(const NSURL& url) const;
    std::optional<std::string> pathForObject(const PXObjectPtr& object, PXRequestMethod method,
                                             const std::string& path, NSErrorPtr* error) const;
    PXObjectRequestOperationPtr enqueueRoutedGet(const PXRoute* route, const PXObjectPtr& object,
                                                 const std::string& what, const nlohmann::json& parameters,
                                                 PXObjectRequestOperation::Success success,
                                                 PXObjectRequestOperation::Failure failure);

    std::shared_ptr<PXRequestProvider> requestProvider_;
    std::shared_ptr<PXRouter> router_;
    std::shared_ptr<NSOperationQueue> operationQueue_;
    std::string requestSerializationMIMEType_;
    mutable std::mutex descriptorsMutex_;  // guards the two lists below
    std::vector<PXRequestDescriptor> requestDescriptors_;
    std::vector<PXResponseDescriptor> responseDescriptors_;
    std::vector<PXHTTPOperationClass> transports_;             // oldest first
    std::vector<PXObjectOperationClass> objectOperationClasses_;  // oldest first
    std::mutex operationsMutex_;
    std::vector<std::weak_ptr<PXObjectRequestOperation>> operations_;
};

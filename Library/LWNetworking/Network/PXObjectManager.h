// The entry point of object-mapped requests: a request provider, response
// descriptors, registered transports and the operations it creates and
// tracks. The newest registered transport that accepts a request carries it
// (as in the framework's other registries). A request that cannot be built
// (parameters that cannot be serialised, a path that makes no URL) is
// reported to the failure callback and nothing is sent.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LWNetworking/Network/PXObjectRequestOperation.h"
#include "LWNetworking/Network/PXRequestProvider.h"

// A transport class the manager may use: its name, whether it takes a request,
// and how to make one.
struct PXHTTPOperationClass {
    std::string name;
    std::function<bool(const LWURLRequest&)> canProcessRequest;
    std::function<PXHTTPRequestOperationPtr(LWURLRequestPtr, std::shared_ptr<NSURL>)> make;
};

class PXObjectManager : public std::enable_shared_from_this<PXObjectManager> {
public:
    static std::shared_ptr<PXObjectManager> managerWithBaseURL(const std::shared_ptr<NSURL>& url);
    static std::shared_ptr<PXObjectManager> create(std::shared_ptr<PXRequestProvider> provider);
    // The first manager made becomes the shared one unless one is set.
    static std::shared_ptr<PXObjectManager> sharedManager();
    static void setSharedManager(std::shared_ptr<PXObjectManager> manager);

    const std::shared_ptr<PXRequestProvider>& requestProvider() const { return requestProvider_; }
    // May replace every request built (configuration delegate's customRequest:).
    std::function<LWURLRequestPtr(const LWURLRequestPtr&)> customRequest;
    PXObjectRequestOperation::ValidResultBlock validResultBlock;

    void addResponseDescriptor(PXResponseDescriptor descriptor);
    const std::vector<PXResponseDescriptor>& responseDescriptors() const { return responseDescriptors_; }

    void registerHTTPRequestOperationClass(PXHTTPOperationClass operationClass);
    void unregisterHTTPRequestOperationClass(const std::string& name);

    nlohmann::json cutomizedParameters(const nlohmann::json& parameters) const;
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
    // The same with the descriptors of one request class in place of the manager's.
    PXObjectRequestOperationPtr objectRequestOperationWithRequest(const LWURLRequestPtr& request,
                                                                  std::vector<PXResponseDescriptor> descriptors,
                                                                  PXObjectRequestOperation::Success success,
                                                                  PXObjectRequestOperation::Failure failure);
    // Tracks the operation (for the cancel operations) and starts it.
    void enqueueObjectRequestOperation(const PXObjectRequestOperationPtr& operation);

    // Build, start and track; nullptr (the failure callback told) when no
    // request could be built.
    PXObjectRequestOperationPtr getObjectsAtPath(const std::string& path, const nlohmann::json& parameters,
                                                 PXObjectRequestOperation::Success success,
                                                 PXObjectRequestOperation::Failure failure);
    PXObjectRequestOperationPtr postObject(const std::string& path, const nlohmann::json& parameters,
                                           PXObjectRequestOperation::Success success,
                                           PXObjectRequestOperation::Failure failure);
    PXObjectRequestOperationPtr sendRequest(const std::string& method, const std::string& path,
                                            const nlohmann::json& parameters,
                                            PXObjectRequestOperation::Success success,
                                            PXObjectRequestOperation::Failure failure);

    std::vector<PXObjectRequestOperationPtr> enqueuedObjectRequestOperationsWithMethod(PXRequestMethod mask);
    void cancelAllObjectRequestOperationsWithMethod(PXRequestMethod mask);

    explicit PXObjectManager(std::shared_ptr<PXRequestProvider> provider);

private:
    std::shared_ptr<PXRequestProvider> requestProvider_;
    std::vector<PXResponseDescriptor> responseDescriptors_;
    std::vector<PXHTTPOperationClass> transports_;  // oldest first
    std::mutex operationsMutex_;
    std::vector<std::weak_ptr<PXObjectRequestOperation>> operations_;
};

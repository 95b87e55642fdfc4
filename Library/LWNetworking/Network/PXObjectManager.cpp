#include "LWNetworking/Network/PXObjectManager.h"

#include <algorithm>

namespace {
std::mutex gSharedMutex;
std::shared_ptr<PXObjectManager>& sharedSlot() {
    static auto* slot = new std::shared_ptr<PXObjectManager>();
    return *slot;
}
}  // namespace

PXObjectManager::PXObjectManager(std::shared_ptr<PXRequestProvider> provider)
    : requestProvider_(std::move(provider)) {}

std::shared_ptr<PXObjectManager> PXObjectManager::create(std::shared_ptr<PXRequestProvider> provider) {
    auto manager = std::make_shared<PXObjectManager>(std::move(provider));
    std::lock_guard lock(gSharedMutex);
    if (!sharedSlot()) sharedSlot() = manager;
    return manager;
}

std::shared_ptr<PXObjectManager> PXObjectManager::managerWithBaseURL(const std::shared_ptr<NSURL>& url) {
    auto manager = create(PXRequestProvider::requestProviderWithBaseURL(url));
    manager->requestProvider_->setDefaultHeader("Accept", "application/json");
    return manager;
}

std::shared_ptr<PXObjectManager> PXObjectManager::sharedManager() {
    std::lock_guard lock(gSharedMutex);
    return sharedSlot();
}

void PXObjectManager::setSharedManager(std::shared_ptr<PXObjectManager> manager) {
    std::lock_guard lock(gSharedMutex);
    sharedSlot() = std::move(manager);
}

void PXObjectManager::addResponseDescriptor(PXResponseDescriptor descriptor) {
    responseDescriptors_.push_back(std::move(descriptor));
}

void PXObjectManager::registerHTTPRequestOperationClass(PXHTTPOperationClass operationClass) {
    unregisterHTTPRequestOperationClass(operationClass.name);
    transports_.push_back(std::move(operationClass));
}

void PXObjectManager::unregisterHTTPRequestOperationClass(const std::string& name) {
    std::erase_if(transports_, [&](const PXHTTPOperationClass& c) { return c.name == name; });
}

nlohmann::json PXObjectManager::cutomizedParameters(const nlohmann::json& parameters) const {
    const nlohmann::json& defaults = requestProvider_->defaultParams;
    if (!defaults.is_object() || defaults.empty()) return parameters;
    nlohmann::json merged = defaults;
    if (parameters.is_object())
        for (const auto& [key, value] : parameters.items()) merged[key] = value;
    return merged;
}

LWURLRequestPtr PXObjectManager::requestWithMethod(const std::string& method, const std::string& path,
                                                   const nlohmann::json& parameters, NSErrorPtr* error) const {
    auto request = requestProvider_->requestWithMethod(method, path, cutomizedParameters(parameters), error);
    if (request && customRequest)
        if (auto replaced = customRequest(request)) request = replaced;
    return request;
}

LWURLRequestPtr PXObjectManager::multipartFormRequestWithMethod(
    const std::string& method, const std::string& path, const nlohmann::json& parameters,
    const std::function<void(KVMultipartFormData&)>& block, NSErrorPtr* error) const {
    return requestProvider_->multipartFormRequestWithMethod(method, path, parameters, block, error);
}

PXObjectRequestOperationPtr PXObjectManager::objectRequestOperationWithRequest(
    const LWURLRequestPtr& request, PXObjectRequestOperation::Success success,
    PXObjectRequestOperation::Failure failure) {
    return objectRequestOperationWithRequest(request, responseDescriptors_, std::move(success), std::move(failure));
}

PXObjectRequestOperationPtr PXObjectManager::objectRequestOperationWithRequest(
    const LWURLRequestPtr& request, std::vector<PXResponseDescriptor> descriptors,
    PXObjectRequestOperation::Success success, PXObjectRequestOperation::Failure failure) {
    PXHTTPRequestOperationPtr transport;
    for (auto it = transports_.rbegin(); it != transports_.rend() && !transport; ++it)
        if (!it->canProcessRequest || it->canProcessRequest(*request))
            transport = it->make(request, requestProvider_->baseURL());
    if (!transport) transport = PXHTTPRequestOperation::create(request, requestProvider_->baseURL());
    transport->setCredential(requestProvider_->defaultCredential);
    if (requestProvider_->securityPolicy) transport->setSecurityPolicy(requestProvider_->securityPolicy);
    auto operation = PXObjectRequestOperation::create(transport, std::move(descriptors));
    operation->setCompletionBlockWithSuccess(std::move(success), std::move(failure));
    operation->validResultBlock = validResultBlock;
    return operation;
}

PXObjectRequestOperationPtr PXObjectManager::sendRequest(const std::string& method, const std::string& path,
                                                         const nlohmann::json& parameters,
                                                         PXObjectRequestOperation::Success success,
                                                         PXObjectRequestOperation::Failure failure) {
    NSErrorPtr error;
    auto request = requestWithMethod(method, path, parameters, &error);
    if (!request) {
        if (failure) dispatch_async(dispatch_get_main_queue(), [failure, error] { failure(nullptr, error); });
        return nullptr;
    }
    auto operation = objectRequestOperationWithRequest(request, std::move(success), std::move(failure));
    enqueueObjectRequestOperation(operation);
    return operation;
}

void PXObjectManager::enqueueObjectRequestOperation(const PXObjectRequestOperationPtr& operation) {
    if (!operation) return;
    {
        std::lock_guard lock(operationsMutex_);
        std::erase_if(operations_, [](const auto& weak) {
            auto op = weak.lock();
            return !op || op->isFinished();
        });
        operations_.push_back(operation);
    }
    operation->start();
}

PXObjectRequestOperationPtr PXObjectManager::getObjectsAtPath(const std::string& path,
                                                              const nlohmann::json& parameters,
                                                              PXObjectRequestOperation::Success success,
                                                              PXObjectRequestOperation::Failure failure) {
    return sendRequest("GET", path, parameters, std::move(success), std::move(failure));
}

PXObjectRequestOperationPtr PXObjectManager::postObject(const std::string& path, const nlohmann::json& parameters,
                                                        PXObjectRequestOperation::Success success,
                                                        PXObjectRequestOperation::Failure failure) {
    return sendRequest("POST", path, parameters, std::move(success), std::move(failure));
}

std::vector<PXObjectRequestOperationPtr> PXObjectManager::enqueuedObjectRequestOperationsWithMethod(
    PXRequestMethod mask) {
    std::vector<PXObjectRequestOperationPtr> found;
    std::lock_guard lock(operationsMutex_);
    for (const auto& weak : operations_) {
        auto op = weak.lock();
        if (op && !op->isFinished() &&
            (mask & PXRequestMethodFromString(op->HTTPRequestOperation()->request()->HTTPMethod())))
            found.push_back(op);
    }
    return found;
}

void PXObjectManager::cancelAllObjectRequestOperationsWithMethod(PXRequestMethod mask) {
    for (const auto& op : enqueuedObjectRequestOperationsWithMethod(mask)) op->cancel();
}

#include "LWNetworking/Network/PXHTTPRequestOperation.h"

#include "Foundation/NSNotificationCenter.h"
#include "LWNetworking/Network/PXRequestTypeOperation.h"
#include "LWNetworking/Network/PXURLSessionOperation.h"

std::shared_ptr<PXHTTPRequestOperation> PXHTTPRequestOperation::create(LWURLRequestPtr request,
                                                                       std::shared_ptr<NSURL> baseURL) {
    std::shared_ptr<PXHTTPRequestOperation> operation(new PXHTTPRequestOperation());
    operation->setUp(std::move(request), std::move(baseURL));
    return operation;
}

void PXHTTPRequestOperation::setUp(LWURLRequestPtr request, std::shared_ptr<NSURL> baseURL) {
    if (!request) request = std::make_shared<LWURLRequest>();
    const std::string type = request->px_requestTypeName.value_or("");
    std::optional<PXOperationClass> operationClass;
    if (!type.empty()) operationClass = PXRequestTypeOperation::operationForRequestType(type);
    if (!operationClass) operationClass = PXRequestTypeOperation::urlSessionOperationClass();
    requestClassName_ = operationClass->name;
    httpRequestOperation_ = operationClass->factory(request, std::move(baseURL));

    std::weak_ptr<PXHTTPRequestOperation> weak = self_as<PXHTTPRequestOperation>();
    auto center = NSNotificationCenter::defaultCenter();
    const std::pair<std::string, const char*> relays[] = {
        {httpRequestOperation_->httpRequestStartNotification(), PXHTTPRequestOperationDidStartNotification},
        {httpRequestOperation_->httpRequestEndNotification(), PXHTTPRequestOperationDidFinishNotification},
    };
    for (const auto& [inner, outer] : relays) {
        if (inner.empty()) continue;
        observations_.push_back(center->addObserverForName(
            inner, httpRequestOperation_, nullptr, [weak, name = std::string(outer)](const NSNotification&) {
                if (auto self = weak.lock()) NSNotificationCenter::defaultCenter()->postNotificationName(name, self);
            }));
    }
}

PXHTTPRequestOperation::~PXHTTPRequestOperation() {
    for (const id& token : observations_) NSNotificationCenter::defaultCenter()->removeObserver(token);
}

void PXHTTPRequestOperation::start() { httpRequestOperation_->start(); }
void PXHTTPRequestOperation::cancel() { httpRequestOperation_->cancel(); }
bool PXHTTPRequestOperation::isCancelled() const { return httpRequestOperation_->isCancelled(); }
bool PXHTTPRequestOperation::isFinished() const { return httpRequestOperation_->isFinished(); }
const LWURLRequestPtr& PXHTTPRequestOperation::request() const { return httpRequestOperation_->request(); }
NSErrorPtr PXHTTPRequestOperation::error() const { return httpRequestOperation_->error(); }
std::optional<std::string> PXHTTPRequestOperation::responseString() { return httpRequestOperation_->responseString(); }

std::optional<NSData> PXHTTPRequestOperation::responseData() const {
    return responseData_ ? responseData_ : httpRequestOperation_->responseData();
}

std::shared_ptr<NSHTTPURLResponse> PXHTTPRequestOperation::response() const {
    return response_ ? response_ : httpRequestOperation_->response();
}

void PXHTTPRequestOperation::finishOperation() { httpRequestOperation_->finishWithoutStarting(); }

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

#include "QVUser/QVUserUnregistManager.h"

#include <memory>

OBJC_REGISTER(QVUserUnregistRequest);

void QVUserUnregistManager::unRegistUserWithSuccessBlock(SuccessBlock success, FailedBlock failed) {
    auto request = std::make_shared<QVUserUnregistRequest>();
    request->startWithSuccess(
        [success](const std::shared_ptr<NSURLSessionDataTask>&, const std::shared_ptr<QVNetBaseModel>&,
                  const std::any&) {
            if (success) success();
        },
        [failed](const std::shared_ptr<NSURLSessionDataTask>&, const NSErrorPtr& error) {
            handleError(error, failed);
        });
}

void QVUserUnregistManager::handleError(const NSErrorPtr& error, const FailedBlock& callback) {
    const std::string message = error ? error->domain : std::string();
    if (callback) callback(message);
}

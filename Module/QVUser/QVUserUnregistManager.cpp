/*
 * Sends the deregistration request and turns its answer into two plain blocks. Success drops the
 * response data; failure goes through handleError, which reduces the error to its message. The
 * local session is not touched here.
 */
#include "QVUser/QVUserUnregistManager.h"

#include <memory>

#include "QVNetworking/QVRequestError.h"
#include "QVUser/QVUserUnregistRequest.h"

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
    if (callback) callback(QVErrorMessage(error));
}

// Account deregistration: POST "/xhr/front/user/register/cancel". The
// callers log out afterwards (QVUserManager::logout).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "QVNetworking/QVBaseRequest.h"

class QVUserUnregistRequest : public QVBaseRequest {
    OBJC_CLASS(QVUserUnregistRequest, QVBaseRequest)
public:
    std::optional<std::string> classRequestPath() const override { return "/xhr/front/user/register/cancel"; }
    QVRootClass responseRootMapping() const override { return QVRootClass::of<QVNetBaseModel>(); }
};

class QVUserUnregistManager {
public:
    using SuccessBlock = std::function<void()>;
    using FailedBlock = std::function<void(const std::string& message)>;

    QVUserUnregistManager() = delete;

    // Sends the request; success runs on code 2000, failed with the server's
    // message otherwise. Either block may be empty.
    static void unRegistUserWithSuccessBlock(SuccessBlock success, FailedBlock failed);
    // The message of an error (its domain; "" for no error) to the block, if any.
    static void handleError(const NSErrorPtr& error, const FailedBlock& callback);
};

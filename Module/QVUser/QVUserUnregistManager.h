// Account deregistration: POST "/xhr/front/user/register/cancel". The
// callers log out afterwards (QVUserManager::logout).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Foundation/NSError.h"

class QVUserUnregistManager {
public:
    using SuccessBlock = std::function<void()>;
    using FailedBlock = std::function<void(const std::string& message)>;

    QVUserUnregistManager() = delete;

    // Sends the request (QVUserUnregistRequest); success runs on
    // kQVNetSuccessCode, failed with the server's message otherwise. Either
    // block may be empty.
    static void unRegistUserWithSuccessBlock(SuccessBlock success, FailedBlock failed);
    // The message of an error (QVErrorMessage; "" for no error) to the block,
    // if any.
    static void handleError(const NSErrorPtr& error, const FailedBlock& callback);
};

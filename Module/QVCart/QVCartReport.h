// Reports a failed cart or recommendation call, or an answer of an
// unexpected shape, with the request's path, to the crash-reporting kit.
// The kit receives an error whose domain is
// "requestPath is: <path>; error is: <the error's description>"; a message
// travels as an error with the domain "message = <message>" and code 200.
#pragma once

#include <string>

#include "Foundation/NSError.h"

class QVCartReport {
public:
    static void reportError(const NSErrorPtr& error, const std::string& requestPath);
    static void reportMessage(const std::string& message, const std::string& requestPath);
};

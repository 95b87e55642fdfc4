// Reports a failed request's error, or a plain message, to the crash-reporting
// kit and writes it to the app log (level info, tag "QVSearch"). Class
// methods only; nothing fails towards the caller.
//
// The kit receives an error whose domain is
// "requestPath is: <path>; error is: <the error's description>" with the
// original code and user info; a message about a request travels as an error
// with the domain "message = <message>" and code 200. A missing path reads
// as the empty one.
#pragma once

#include <optional>
#include <string>

#include "Foundation/NSError.h"

class QVSearchBuglyReport {
public:
    // Nothing happens without an error.
    static void reportError(const NSErrorPtr& error, const std::optional<std::string>& requestPath);
    static void reportMessage(const std::optional<std::string>& message, const std::optional<std::string>& requestPath);
    // A message that belongs to no request: the kit gets an error with the
    // message as its domain and code 200; the log gets the message itself
    // ("(null)" when there is none).
    static void reportMessage(const std::optional<std::string>& message);

    // The platform's text of an error: Error Domain=<domain> Code=<code> "<description>".
    static std::string errorDescription(const NSError& error);
};

/*
 * Sends the shop screens' failures to the crash kit and writes a line to the log for each. The
 * request path, where there is one, becomes part of the error's domain text.
 */
#include "QVShop/QVShopReport.h"

#include <nlohmann/json.hpp>

#include "Kits/Bugly/Bugly.h"
#include "QVLog/QVLogger.h"

namespace qvshop {

void reportMessage(const std::string& message) {
    Bugly::reportError(NSError::errorWithDomain(message, 200));
    QVLog(5, "QVShop", "%s", message.c_str());
}

void reportMessageWithPath(const std::string& message, const std::string& requestPath) {
    const std::string inner = "message = " + message;
    // Path "a/b" and message "x" give "requestPath is: a/b; error is: message = x"; the log line
    // below carries the message alone.
    Bugly::reportError(NSError::errorWithDomain("requestPath is: " + requestPath + "; error is: " + inner, 200));
    QVLog(3, "QVShop", "%s", message.c_str());
}

void reportErrorWithPath(const NSErrorPtr& error, const std::string& requestPath) {
    if (!error) return;
    const std::string domain = "requestPath is: " + requestPath + "; error is: " + error->domain;
    // Only the domain is rewritten; the original code and userInfo are passed on.
    Bugly::reportError(NSError::errorWithDomain(domain, error->code, error->userInfo));
    QVLog(5, "QVShop", "%s", domain.c_str());
}

std::string shapeOf(const std::any& data) {
    if (!data.has_value()) return "(null)";
    if (const auto* json = std::any_cast<nlohmann::json>(&data)) {
        // An array of three gives "<array of 3>". A string or number counts as 1 whatever its
        // length, and a JSON null as 0.
        return std::string("<") + json->type_name() + " of " + std::to_string(json->size()) + ">";
    }
    return "<object>";
}

}  // namespace qvshop

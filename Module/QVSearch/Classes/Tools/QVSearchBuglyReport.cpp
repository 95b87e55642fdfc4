/*
 * Sends each report to two sinks, the Bugly kit and the app log. The request-bound message is
 * first wrapped in an error and then takes the path of reportError, which builds one text and uses
 * it both as the error domain and as the log line.
 */
#include "QVSearch/Classes/Tools/QVSearchBuglyReport.h"

#include "Kits/Bugly/Bugly.h"
#include "QVLog/QVLogger.h"

namespace {
constexpr const char* kPrefix = "QVSearch";
constexpr long kInfoLevel = 3;
constexpr long kMessageCode = 200;
}  // namespace

std::string QVSearchBuglyReport::errorDescription(const NSError& error) { return error.description(); }

void QVSearchBuglyReport::reportError(const NSErrorPtr& error, const std::optional<std::string>& requestPath) {
    if (!error) return;
    const std::string text = "requestPath is: " + requestPath.value_or("") + "; error is: " + errorDescription(*error);
    Bugly::reportError(NSError::errorWithDomain(text, error->code, error->userInfo));
    // The text is passed as an argument to "%s", so a percent sign in a path or description is not
    // read as a format directive.
    QVLog(kInfoLevel, kPrefix, "%s", text.c_str());
}

void QVSearchBuglyReport::reportMessage(const std::optional<std::string>& message,
                                        const std::optional<std::string>& requestPath) {
    reportError(NSError::errorWithDomain("message = " + message.value_or(""), kMessageCode), requestPath);
}

void QVSearchBuglyReport::reportMessage(const std::optional<std::string>& message) {
    Bugly::reportError(NSError::errorWithDomain(message.value_or(""), kMessageCode));
    QVLog(kInfoLevel, kPrefix, "%s", message ? message->c_str() : "(null)");
}

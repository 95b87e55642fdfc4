/*
 * Folds the request path and the error's domain and code into one text, sends it as a new error
 * that keeps the original code and userInfo, and logs the same text; a null error is ignored.
 */
#include "QVCart/QVCartReport.h"

#include "Foundation/NSLog.h"
#include "Kits/Bugly/Bugly.h"

void QVCartReport::reportError(const NSErrorPtr& error, const std::string& requestPath) {
    if (!error) return;
    const std::string text = "requestPath is: " + requestPath + "; error is: " + "Error Domain=" + error->domain + " Code=" + std::to_string(error->code);
    Bugly::reportError(NSError::errorWithDomain(text, error->code, error->userInfo));
    NSLog("%s", text.c_str());
}

void QVCartReport::reportMessage(const std::string& message, const std::string& requestPath) {
    reportError(NSError::errorWithDomain("message = " + message, 200), requestPath);
}

/*
 * Starts a script without a completion and returns nothing immediately.
 */
#include "JQFoundation/WKWebView+JQUtil.h"

std::optional<std::string> stringByEvaluatingJavaScriptFromString(WKWebView& webView, const std::string& script) {
    webView.evaluateJavaScript(script, nullptr);
    return std::nullopt;
}

// Running a script in a web view without waiting for it.
#pragma once

#include <optional>
#include <string>

#include "WebKit/WKWebView.h"

// -[WKWebView stringByEvaluatingJavaScriptFromString:]: hands the script to
// the web view's evaluateJavaScript without a completion and answers nil at
// once; the script runs later and its result is dropped.
std::optional<std::string> stringByEvaluatingJavaScriptFromString(WKWebView& webView, const std::string& script);

// A web view that can run scripts. This platform has no page loading; the
// view only takes scripts and hands them to the process-wide script
// evaluator, which the web container installs.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "Foundation/NSError.h"
#include "UIKit/UIView.h"

// WebKit's error domain and the codes this platform reports in it.
inline const std::string WKErrorDomain = "WKErrorDomain";
inline constexpr long WKErrorUnknown = 1;
inline constexpr long WKErrorWebViewInvalidated = 3;
inline constexpr long WKErrorJavaScriptExceptionOccurred = 4;

// A script's result (null when it has none) or the error that stopped it.
using WKScriptCompletionHandler = std::function<void(const nlohmann::json& result, const NSErrorPtr& error)>;

class WKWebView;

// Runs `script` in `webView` and calls `completion` (which may be empty) on
// the main thread when done, at once or later.
using WKScriptEvaluator =
    std::function<void(WKWebView& webView, const std::string& script, WKScriptCompletionHandler completion)>;

class WKWebView : public UIView {
    OBJC_CLASS(WKWebView, UIView)
public:
    WKWebView();
    explicit WKWebView(CGRect frame);

    // Queues the script on the main run loop and returns at once. When the
    // loop runs it, the installed evaluator gets it; without one the
    // completion gets a WKErrorUnknown error saying that no script engine
    // is available, and for a web view that is gone by then a
    // WKErrorWebViewInvalidated error. completionHandler may be empty.
    void evaluateJavaScript(const std::string& script, WKScriptCompletionHandler completionHandler);

    // The process-wide evaluator every web view hands its scripts to; an
    // empty one uninstalls it. Scripts already queued go to the evaluator
    // installed when the run loop reaches them.
    static void kvSetScriptEvaluator(WKScriptEvaluator evaluator);
    static WKScriptEvaluator kvScriptEvaluator();
};

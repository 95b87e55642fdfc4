// Serves the URLs of a custom scheme for the web views of a configuration
// (WKWebViewConfiguration::setURLSchemeHandler). Called on the main thread.
#pragma once

#include <memory>

class WKWebView;
class WKURLSchemeTask;

class WKURLSchemeHandler {
public:
    virtual ~WKURLSchemeHandler() = default;
    // The handler may answer at once or keep the task and answer later.
    virtual void webViewStartURLSchemeTask(WKWebView* webView, const std::shared_ptr<WKURLSchemeTask>& urlSchemeTask) = 0;
    // The web view no longer wants the answer (the load was stopped or the
    // view went away): answers after this are ignored.
    virtual void webViewStopURLSchemeTask(WKWebView* webView, const std::shared_ptr<WKURLSchemeTask>& urlSchemeTask) = 0;
};

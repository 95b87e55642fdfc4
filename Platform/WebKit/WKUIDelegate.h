// A web view's UI delegate (held weakly): the page's alert, confirm and
// prompt panels, and windows the page opens. All methods are optional;
// without a delegate (or with the defaults) panels answer at once as if
// dismissed: nothing for an alert, false for a confirm, nullopt for a prompt.
// The completion must be called once; the page's script waits until then.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

class WKWebView;
class WKWebViewConfiguration;
class WKNavigationAction;
class WKFrameInfo;

class WKUIDelegate {
public:
    virtual ~WKUIDelegate() = default;

    // window.open or a link with a target: answer a new view made with the
    // given configuration to load it there, or nullptr to drop it (default).
    virtual std::shared_ptr<WKWebView> webViewCreateWebViewWithConfiguration(
        WKWebView* webView, const std::shared_ptr<WKWebViewConfiguration>& configuration,
        const std::shared_ptr<WKNavigationAction>& navigationAction) {
        return nullptr;
    }
    virtual void webViewRunJavaScriptAlertPanelWithMessage(WKWebView* webView, const std::string& message,
                                                           const std::shared_ptr<WKFrameInfo>& frame,
                                                           std::function<void()> completionHandler) {
        completionHandler();
    }
    virtual void webViewRunJavaScriptConfirmPanelWithMessage(WKWebView* webView, const std::string& message,
                                                             const std::shared_ptr<WKFrameInfo>& frame,
                                                             std::function<void(bool result)> completionHandler) {
        completionHandler(false);
    }
    virtual void webViewRunJavaScriptTextInputPanelWithPrompt(
        WKWebView* webView, const std::string& prompt, const std::string& defaultText,
        const std::shared_ptr<WKFrameInfo>& frame,
        std::function<void(const std::optional<std::string>& result)> completionHandler) {
        completionHandler(std::nullopt);
    }
    virtual void webViewDidClose(WKWebView* webView) {}
};

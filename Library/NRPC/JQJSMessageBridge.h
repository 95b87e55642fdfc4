// The page-bridge message library's native half. Its page half
// ("JQMessageBridge.js" in JQWebViewKit.bundle) defines window.JQMessageBridge:
// pages call handlers by name with an optional callback id, and this object
// answers a processed message that carries a callback id by delivering
// {"responseId": <callbackId>, "responseData": <value>} to
// JQMessageBridge._handleMessageFromNative in the page.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "Runtime/Runtime.h"

class WKWebView;

// The name of the page-side global object.
inline const std::string kJQMessageBridgeGlobal = "JQMessageBridge";

class JQJSMessageBridge : public NSObject {
    OBJC_CLASS(JQJSMessageBridge, NSObject)
public:
    using ResponseCallback = std::function<void(const nlohmann::json& responseData)>;
    // The call's data (null for none) and its response callback (empty when
    // the message had no callback id).
    using Handler = std::function<void(const nlohmann::json& data, const ResponseCallback& responseCallback)>;

    static std::shared_ptr<JQJSMessageBridge> bridgeForWebView(const std::shared_ptr<WKWebView>& webView);

    std::shared_ptr<WKWebView> webView() const { return webView_.lock(); }

    // Registering a name again replaces its handler.
    void registerHandler(const std::string& name, Handler handler);
    void removeHandler(const std::string& name);

    // The message-queue entry: a JSON text holding an array of page messages,
    // processed in order as if the page had sent them. Answers how many
    // messages reached a handler.
    size_t flushMessageQueueString(const std::string& messageQueueString);

    // The script that hands `message` to the page's receive function.
    static std::string dispatchScript(const nlohmann::json& message);

    // Runs a script in the library's web view, ignoring its result; a page
    // that is gone gets nothing.
    virtual void evaluateInPage(const std::string& script);

private:
    void dispatchMessage(const nlohmann::json& message);

    std::weak_ptr<WKWebView> webView_;
    std::map<std::string, Handler> handlers_;
};

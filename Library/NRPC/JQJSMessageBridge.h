// The page-bridge message library's native half. Its page half
// ("JQMessageBridge.js" in JQWebViewKit.bundle) defines window.JQMessageBridge:
// pages call handlers by name with an optional callback id, and this object
// answers a processed message that carries a callback id by delivering
// {"responseId": <callbackId>, "responseData": <value>} to
// JQMessageBridge._handleMessageFromNative in the page.
//
// Between the two halves sits a relay in a script world of its own
// (contentWorld(), main frame only): the page posts by dispatching the event
// "jqbridge:post" on its document with the message's JSON text, the relay
// forwards it to the native handler, and answers and events come back as the
// events "jqbridge:receive" and "jqbridge:event". The relay forwards nothing
// until the native side gives it the bridge's secret (setTokenScript), which
// it keeps only when its document's origin is the one named; the page's
// scripts share the document but not the relay's globals or prototypes, so
// nothing they change can read the secret or post in its place.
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
// The body members only the relay writes: the secret, the relay's first
// message asking for it, and a link the member clicked in the main frame
// (the link's address, then null when the click's task is over) with the
// number of that click.
inline const std::string kJQBridgeTokenKey = "_bridgeToken";
inline const std::string kJQBridgeHelloKey = "_bridgeHello";
inline const std::string kJQBridgeLinkKey = "_bridgeLink";
inline const std::string kJQBridgeClickKey = "_bridgeClick";

class WKContentWorld;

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

    // Runs a script in the relay's world of the library's web view (where
    // JQMessageBridge._handleMessageFromNative and onJQNRPCEvent hand their
    // text on to the page), ignoring its result; a page that is gone gets
    // nothing.
    virtual void evaluateInPage(const std::string& script);

    // The relay's script world, and its script (added once per user content
    // controller, at document start in the main frame).
    static std::shared_ptr<WKContentWorld> contentWorld();
    static const std::string& relayScript();
    // Gives the relay the secret, if its document's origin is `origin`
    // ("scheme://host[:port]", as location.origin reads).
    static std::string setTokenScript(const std::string& token, const std::string& origin);

private:
    void dispatchMessage(const nlohmann::json& message);

    std::weak_ptr<WKWebView> webView_;
    std::map<std::string, Handler> handlers_;
};

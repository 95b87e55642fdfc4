// One bridge between one web view's pages and the native modules. The web
// page screen makes it with bridgeForContext, stores the page-bridge message
// library's object in jsBridge and registers it as the script message handler
// named "kJQScriptHandlerName".
//
// Only the brand's own pages reach the modules: a message is taken when the
// page's origin passes the trusted-origin policy and it comes from the main
// frame. The engine does not say which frame posted a script message, so the
// bridge gives the main frame a per-bridge token (a main-frame-only user
// script) that the page-side library sends along; a message from a subframe
// has no token and is dropped.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "NRPC/JQJSMessageBridge.h"
#include "NRPC/JQNativeBridgeContext.h"
#include "NRPC/JQNativeBridgeProtocol.h"
#include "NRPC/JQNativeBridgeRequestMessage.h"
#include "NRPC/JQNativeBridgeResponseMessage.h"
#include "NRPC/JQNativeBridgeService.h"
#include "Runtime/Runtime.h"
#include "WebKit/WKScriptMessageHandler.h"

class WKWebView;
class WKSecurityOrigin;

inline const std::string kJQScriptHandlerName = "kJQScriptHandlerName";
inline const std::string kJQNRPCMessageHandlerName = "jqNRPCMessage";
inline const std::string kJQNRPCTempHandlerName = "NRPCTempHandler";
// The body member that carries the main frame's token.
inline const std::string kJQBridgeTokenKey = "_bridgeToken";

class JQNativeBridgeJS : public NSObject, public JQNativeBridgeProtocol, public WKScriptMessageHandler {
    OBJC_CLASS(JQNativeBridgeJS, NSObject)
public:
    // Decides whether pages of an origin (scheme, lower-case host, port; 0
    // for the scheme's default) may use the bridge.
    using OriginPolicy = std::function<bool(const std::string& scheme, const std::string& host, long port)>;
    // Process-wide; without one every page is refused.
    static void setTrustedOriginPolicy(OriginPolicy policy);
    static bool isTrustedOrigin(const WKSecurityOrigin* origin);

    static std::shared_ptr<JQNativeBridgeJS> bridgeForContext(const std::shared_ptr<JQNativeBridgeContext>& context);

    // WKScriptMessageHandler: the entry point of page messages.
    void userContentControllerDidReceiveScriptMessage(WKUserContentController* userContentController,
                                                      const std::shared_ptr<WKScriptMessage>& message) override;
    // A body that passed the sender check: the text rule for `data`, then hookResult.
    void receiveScriptMessageBody(nlohmann::json body);
    // Turns a normalised body into a request and runs it.
    void hookResult(const nlohmann::json& body);

    bool nativeBridgeReceiveMessage(const std::shared_ptr<JQNativeBridgeRequestMessage>& request) override;
    void nativeBridgeSendMessage(const std::shared_ptr<JQNativeBridgeRequestMessage>& request) override;
    std::shared_ptr<JQNativeBridgeService> nativeBridgeService() const override { return nativeBridgeService_; }
    std::shared_ptr<JQNativeBridgeContext> nativeBridgeContext() const override { return nativeBridgeContext_; }

    // Hands one message to the library's message-queue entry.
    void oldFlushMessage(const nlohmann::json& message);
    void stringByEvaluatingJavaScriptFromString(const std::string& script);
    std::shared_ptr<WKWebView> webview() const;
    std::string url() const;
    // Kept for callers of the old interface; does nothing.
    void registerHandler(const std::string& name, std::function<void()> handler);

    std::shared_ptr<JQJSMessageBridge> jsBridge() const { return jsBridge_; }
    void setJsBridge(std::shared_ptr<JQJSMessageBridge> jsBridge) { jsBridge_ = std::move(jsBridge); }

    // The value the page receives for a response: the whole response for an
    // NRPC call, the data alone (null without) for a plain call.
    static nlohmann::json replyValue(const std::shared_ptr<JQNativeBridgeResponseMessage>& response, bool isNRPC);
    // The main frame's token.
    const std::string& frameToken() const { return frameToken_; }

private:
    void deliverReply(const std::string& callbackId, const nlohmann::json& value);
    void replyError(const std::string& callbackId, bool isNRPC, int64_t code, const std::string& message);

    std::shared_ptr<JQNativeBridgeContext> nativeBridgeContext_;
    std::shared_ptr<JQNativeBridgeService> nativeBridgeService_;
    std::shared_ptr<JQJSMessageBridge> jsBridge_;
    std::string frameToken_;
};

// One bridge between one web view's pages and the native modules. The web
// page screen makes it with bridgeForContext, stores the page-bridge message
// library's object in jsBridge and registers it as the script message handler
// named "kJQScriptHandlerName".
//
// Only the brand's own pages reach the modules. Page scripts cannot post to
// the handler at all: it is added for the message library's relay world (see
// JQJSMessageBridge), whose script runs in the main frame only, so the engine
// itself says a message is the main frame's and which document that is. A
// message is taken when it comes from that world, its frame is the main
// frame, the frame's origin passes the trusted-origin policy and it carries
// this bridge's secret. The secret goes to the relay only in answer to its
// first message from a trusted main frame, and the relay keeps it only when
// its own document has that origin: a foreign page, or a document that
// replaced the trusted one meanwhile, never holds it.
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

    // Whether the member just clicked a link to `url` in the trusted main
    // frame (the relay reports the member's own clicks, never a script's).
    // A report serves one navigation: asking uses it up whatever the answer,
    // and the relay withdraws it once its click's task is over.
    bool takeMainFrameLink(const std::string& url);
    // "scheme://host[:port]" as a document of that origin reads location.origin.
    static std::string originText(const WKSecurityOrigin& origin);

private:
    void deliverReply(const std::string& callbackId, const nlohmann::json& value);

    std::shared_ptr<JQNativeBridgeContext> nativeBridgeContext_;
    std::shared_ptr<JQNativeBridgeService> nativeBridgeService_;
    std::shared_ptr<JQJSMessageBridge> jsBridge_;
    std::string frameToken_;
    std::string mainFrameLink_;
    int64_t mainFrameClick_ = 0;
};

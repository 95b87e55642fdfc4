/*
 * Receives script messages from a web view, checks their sender, turns them into requests for the
 * native service and sends replies back to the page. A message passes the world, frame, origin and
 * token checks, then receiveScriptMessageBody normalises it and hookResult builds the request and
 * its callback. Replies return through deliverReply, which feeds a message to the jsBridge_
 * library so that the library's own callback answers the page. Make the bridge with
 * bridgeForContext, which sets the token and service the other methods rely on, and set jsBridge_
 * before messages arrive, since replies are dropped without it.
 */
#include "NRPC/JQNativeBridgeJS.h"

#include <algorithm>
#include <mutex>
#include <random>
#include <utility>

#include "Foundation/KVJSONReading.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSURL.h"
#include "NRPC/JQNativeBridgeError.h"
#include "NRPC/JQScriptString.h"
#include "WebKit/WKContentWorld.h"
#include "WebKit/WKFrameInfo.h"
#include "WebKit/WKScriptMessage.h"
#include "WebKit/WKSecurityOrigin.h"
#include "WebKit/WKUserContentController.h"
#include "WebKit/WKUserScript.h"
#include "WebKit/WKWebView.h"
#include "WebKit/WKWebViewConfiguration.h"

OBJC_REGISTER(JQNativeBridgeJS);

namespace {

std::mutex& policyMutex() {
    static std::mutex mutex;
    return mutex;
}

// Allocated once and never deleted, so the policy is not destroyed at process exit. Hold
// policyMutex() while using the reference.
JQNativeBridgeJS::OriginPolicy& policyStorage() {
    static JQNativeBridgeJS::OriginPolicy* policy = new JQNativeBridgeJS::OriginPolicy;
    return *policy;
}

// Eight 32-bit words give 64 hex digits, lowest four bits of each word first: 0x12345678 is
// written as "87654321".
std::string newToken() {
    std::random_device device;
    std::string token;
    static const char hex[] = "0123456789abcdef";
    for (int i = 0; i < 8; ++i) {
        uint32_t word = device();
        for (int n = 0; n < 8; ++n) token += hex[(word >> (n * 4)) & 0xF];
    }
    return token;
}

// A member that is missing or not text gives the fallback; numbers are not converted. The object
// must be a JSON object.
std::string textOr(const nlohmann::json& object, const char* name, const std::string& fallback) {
    auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

}  // namespace

void JQNativeBridgeJS::setTrustedOriginPolicy(OriginPolicy policy) {
    std::lock_guard lock(policyMutex());
    policyStorage() = std::move(policy);
}

bool JQNativeBridgeJS::isTrustedOrigin(const WKSecurityOrigin* origin) {
    if (!origin) return false;
    // The policy is copied under the lock and called outside it, so a policy that itself calls
    // setTrustedOriginPolicy does not deadlock.
    OriginPolicy policy;
    {
        std::lock_guard lock(policyMutex());
        policy = policyStorage();
    }
    return policy && policy(origin->protocol(), origin->host(), origin->port());
}

std::shared_ptr<JQNativeBridgeJS> JQNativeBridgeJS::bridgeForContext(const std::shared_ptr<JQNativeBridgeContext>& context) {
    auto bridge = std::make_shared<JQNativeBridgeJS>();
    // The context must be stored before webview() is called below, as webview() reads it. With a
    // null context the bridge is still made, but no relay is added.
    bridge->nativeBridgeContext_ = context;
    bridge->frameToken_ = newToken();
    bridge->nativeBridgeService_ = std::make_shared<JQNativeBridgeService>();
    // The service gets a weak pointer because the bridge already owns the service; the conversion
    // needs the bridge to be held by a shared_ptr.
    bridge->nativeBridgeService_->initWithNativeBridge(std::weak_ptr<JQNativeBridgeProtocol>(bridge));
    if (auto view = bridge->webview()) {
        // One relay a configuration: a reused web view keeps the relay of an
        // earlier bridge, which serves whichever bridge is attached now.
        auto content = view->configuration()->userContentController();
        const auto& scripts = content->userScripts();
        // Worlds are compared by pointer, which relies on worldWithName giving the same object for
        // the same name. The source is compared too, so another script in that world does not
        // count as the relay.
        const bool present = std::any_of(scripts.begin(), scripts.end(), [](const std::shared_ptr<WKUserScript>& script) {
            return script->contentWorld() == JQJSMessageBridge::contentWorld() &&
                   script->source() == JQJSMessageBridge::relayScript();
        });
        if (!present) {
            // A document-start script takes effect with the next document load, so make the bridge
            // before loading the page.
            content->addUserScript(std::make_shared<WKUserScript>(JQJSMessageBridge::relayScript(),
                                                                  WKUserScriptInjectionTime::AtDocumentStart, true,
                                                                  JQJSMessageBridge::contentWorld()));
        }
    }
    return bridge;
}

void JQNativeBridgeJS::userContentControllerDidReceiveScriptMessage(WKUserContentController*,
                                                                    const std::shared_ptr<WKScriptMessage>& message) {
    if (!message || message->name() != kJQScriptHandlerName) return;
    nlohmann::json body = message->body();
    if (!body.is_object()) {
        NSLog("JQNativeBridgeJS: message body is not an object, dropped");
        return;
    }
    if (message->world() != JQJSMessageBridge::contentWorld()) {
        NSLog("JQNativeBridgeJS: message from the page's own scripts, not the bridge's relay, dropped");
        return;
    }
    // A frame whose sender was not reported is refused just like a subframe, because its
    // main-frame flag and origin could not be relied on.
    const auto& frame = message->frameInfo();
    if (!frame || !frame->kvIsSenderFrameReported() || !frame->isMainFrame()) {
        NSLog("JQNativeBridgeJS: message not known to come from the main frame dropped");
        return;
    }
    const WKSecurityOrigin* origin = frame->securityOrigin().get();
    if (!isTrustedOrigin(origin)) {
        NSLog("JQNativeBridgeJS: message from an untrusted page (%s) dropped", origin ? origin->host().c_str() : "");
        return;
    }
    // The hello is handled before the token check because the relay posts it without a token: it
    // has none yet. The origin is not null here, since isTrustedOrigin refuses a null one.
    if (body.contains(kJQBridgeHelloKey)) {
        // The relay of a new document asks for the secret; a link the member
        // followed in the document before is no longer on its way.
        mainFrameLink_.clear();
        const std::string script = JQJSMessageBridge::setTokenScript(frameToken_, originText(*origin));
        // Both branches run the script in the relay's world, where __jqRelay is defined; the
        // second serves a hello that arrives before jsBridge_ is set.
        if (jsBridge_) {
            jsBridge_->evaluateInPage(script);
        } else if (auto view = webview()) {
            view->evaluateJavaScriptInFrameInContentWorldCompletionHandler(script, nullptr, JQJSMessageBridge::contentWorld(),
                                                                           nullptr);
        }
        return;
    }
    // A missing or non-text token reads as "", which cannot equal the 64-digit token from
    // bridgeForContext.
    if (textOr(body, kJQBridgeTokenKey.c_str(), "") != frameToken_) {
        NSLog("JQNativeBridgeJS: message without this bridge's secret dropped");
        return;
    }
    // Removed so that the token does not travel on into a request or a log.
    body.erase(kJQBridgeTokenKey);
    // The click number keeps a late withdrawal from erasing a newer report. If click 2 is reported
    // before the null for click 1 arrives, mainFrameClick_ is 2, the null carries 1, and the link
    // of click 2 stays. The relay counts from 1, so 0 stands for a missing or non-integer number.
    if (auto link = body.find(kJQBridgeLinkKey); link != body.end()) {
        const auto click = body.find(kJQBridgeClickKey);
        const int64_t number = click != body.end() && click->is_number_integer() ? click->get<int64_t>() : 0;
        if (link->is_string()) {
            mainFrameLink_ = link->get<std::string>();
            mainFrameClick_ = number;
        } else if (number == mainFrameClick_) {
            // That click's task is over: what it did not use goes.
            mainFrameLink_.clear();
        }
        return;
    }
    receiveScriptMessageBody(std::move(body));
}

bool JQNativeBridgeJS::takeMainFrameLink(const std::string& url) {
    // Asked once per navigation: whatever the answer, the report is used up.
    const std::string reported = std::exchange(mainFrameLink_, std::string());
    // The empty test matters because a cleared report is also an empty string and would otherwise
    // match an empty url.
    return !url.empty() && reported == url;
}

std::string JQNativeBridgeJS::originText(const WKSecurityOrigin& origin) {
    std::string text = origin.protocol() + "://" + origin.host();
    const long port = origin.port();
    const bool defaultPort = (origin.protocol() == "http" && port == 80) || (origin.protocol() == "https" && port == 443);
    if (port != 0 && !defaultPort) text += ":" + std::to_string(port);
    return text;
}

void JQNativeBridgeJS::receiveScriptMessageBody(nlohmann::json body) {
    if (!body.is_object()) return;
    // When data is text, it is parsed and the body is rebuilt with handlerName, callbackId and
    // data alone. The text "{\"a\":1}" becomes the object {"a":1}, while "[1]" or plain words stay
    // as the original text. A body whose data is not text passes through unchanged.
    if (auto data = body.find("data"); data != body.end() && data->is_string()) {
        nlohmann::json parsed = KVJSONParse(data->get<std::string>());
        nlohmann::json rebuilt = nlohmann::json::object();
        rebuilt["handlerName"] = textOr(body, "handlerName", "");
        if (auto callbackId = body.find("callbackId"); callbackId != body.end()) rebuilt["callbackId"] = *callbackId;
        rebuilt["data"] = parsed.is_object() ? parsed : *data;
        // This must come after the last use of data, which is an iterator into the old body.
        body = std::move(rebuilt);
    }
    hookResult(body);
}

void JQNativeBridgeJS::hookResult(const nlohmann::json& body) {
    if (!body.is_object()) return;
    std::string callbackId = textOr(body, "callbackId", "");
    auto name = body.find("handlerName");
    if (name == body.end() || !name->is_string()) {
        NSLog("JQNativeBridgeJS: message without a text handlerName, ignored");
        return;
    }
    const std::string handlerName = name->get<std::string>();
    const bool isNRPC = handlerName == kJQNRPCMessageHandlerName;
    std::shared_ptr<JQNativeBridgeRequestMessage> request;
    // An NRPC message wraps the real request in its data, so the request is read from there; for a
    // plain call the body is itself the request. The callback id comes from the outer body in both
    // cases.
    if (isNRPC) {
        auto data = body.find("data");
        if (data == body.end() || !data->is_object()) {
            NSLog("JQNativeBridgeJS: NRPC message whose data is not an object, ignored");
            return;
        }
        request = JQNativeBridgeRequestMessage::fromJSON(*data);
    } else {
        request = JQNativeBridgeRequestMessage::fromJSON(body);
    }
    if (!callbackId.empty()) {
        // The strong reference keeps the bridge alive until a module that answers later lets go of
        // the callback. shared_from_this requires the bridge to be owned by a shared_ptr.
        auto self = std::static_pointer_cast<JQNativeBridgeJS>(shared_from_this());
        request->callback = [self, callbackId, isNRPC](const std::shared_ptr<JQNativeBridgeResponseMessage>& response) {
            self->deliverReply(callbackId, replyValue(response, isNRPC));
        };
    } else {
        NSLog("JQNativeBridgeJS: call %s has no callbackId, so it gets no reply", request->handlerName.c_str());
    }
    if (nativeBridgeReceiveMessage(request)) return;
    NSLog("JQNativeBridgeJS: no handler for %s", request->handlerName.c_str());
    // An NRPC caller learns that nothing handles its call; a plain call that
    // nothing handled gets no reply.
    if (isNRPC && request->callback) request->callback(JQNativeBridgeResponseMessage::messageNotSupport());
}

bool JQNativeBridgeJS::nativeBridgeReceiveMessage(const std::shared_ptr<JQNativeBridgeRequestMessage>& request) {
    if (!request) return false;
    // This kind of request only asks whether the service could take it, and the service's
    // receiveMessage is not called. Yes is answered with a response that repeats the request's
    // header; no returns false, which hookResult turns into a "not supported" reply for NRPC
    // callers.
    if (request->protocol() == kJQNativeBridgeProtocolSupport) {
        if (!nativeBridgeService_->canReceiveMessage(request)) return false;
        if (request->callback) {
            auto response = std::make_shared<JQNativeBridgeResponseMessage>();
            response->header = request->header;
            request->callback(response);
        }
        return true;
    }
    return nativeBridgeService_->receiveMessage(request);
}

nlohmann::json JQNativeBridgeJS::replyValue(const std::shared_ptr<JQNativeBridgeResponseMessage>& response, bool isNRPC) {
    if (!response) return nullptr;
    return isNRPC ? response->toJSON() : response->data;
}

// Replies by making the library process a made-up message. For callback id "cb_1", the temporary
// handler is registered with the value, the flush finds it and passes it a callback bound to
// "cb_1", and that callback sends {"responseId": "cb_1", "responseData": value} to the page. The
// handler runs before oldFlushMessage returns, so one shared handler name is enough: the next
// reply replaces it only after this one has used it.
void JQNativeBridgeJS::deliverReply(const std::string& callbackId, const nlohmann::json& value) {
    if (!jsBridge_) return;
    jsBridge_->registerHandler(kJQNRPCTempHandlerName,
                               [value](const nlohmann::json&, const JQJSMessageBridge::ResponseCallback& respond) {
                                   if (respond) respond(value);
                               });
    oldFlushMessage({{"handlerName", kJQNRPCTempHandlerName}, {"callbackId", callbackId}});
}

void JQNativeBridgeJS::oldFlushMessage(const nlohmann::json& message) {
    if (!jsBridge_) return;
    // The library accepts only an array, so even a single message is wrapped in one.
    nlohmann::json queue = nlohmann::json::array({message});
    jsBridge_->flushMessageQueueString(queue.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
}

// Sends an event rather than a reply, so no callback id is involved. With jsBridge_ set, the call
// reaches the relay's onJQNRPCEvent, which discards the text while the relay has no token.
void JQNativeBridgeJS::nativeBridgeSendMessage(const std::shared_ptr<JQNativeBridgeRequestMessage>& request) {
    if (!request) return;
    const std::string text = request->toJSON().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    stringByEvaluatingJavaScriptFromString("onJQNRPCEvent('" + JQSingleQuotedScriptString(text) + "');");
}

void JQNativeBridgeJS::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    // The library's object runs scripts in this same web view.
    if (jsBridge_) return jsBridge_->evaluateInPage(script);
    // Unlike evaluateInPage, evaluateJavaScript runs in the page's own world, where the relay's
    // globals are not visible.
    if (auto view = webview()) view->evaluateJavaScript(script, nullptr);
}

// Null when there is no context, when the container view is gone, or when that view is not a
// WKWebView.
std::shared_ptr<WKWebView> JQNativeBridgeJS::webview() const {
    return nativeBridgeContext_ ? std::dynamic_pointer_cast<WKWebView>(nativeBridgeContext_->containerView()) : nullptr;
}

// Gives an empty string when there is no web view or it has no address yet.
std::string JQNativeBridgeJS::url() const {
    auto view = webview();
    auto address = view ? view->URL() : nullptr;
    return address ? address->absoluteString() : std::string();
}

void JQNativeBridgeJS::registerHandler(const std::string&, std::function<void()>) {}

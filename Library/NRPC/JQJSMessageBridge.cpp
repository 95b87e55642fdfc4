/*
 * Runs named handlers for messages from a web page and sends their answers back as scripts.
 * flushMessageQueueString parses a JSON array, looks up each message's handler in the registered
 * map and gives it a response callback when the message has a text callback id. Calling that
 * callback goes through dispatchMessage and dispatchScript to evaluateInPage, which runs the
 * script in a separate content world. The relay script must already be in that world, and it
 * passes text on only after setTokenScript has given it its token.
 */
#include "NRPC/JQJSMessageBridge.h"

#include "Foundation/NSLog.h"
#include "NRPC/JQScriptString.h"
#include "WebKit/WKContentWorld.h"
#include "WebKit/WKWebView.h"
#include "Foundation/KVJSONReading.h"

OBJC_REGISTER(JQJSMessageBridge);

// The bridge keeps only a weak reference, so the caller must own the web view; once that is gone,
// evaluateInPage does nothing.
std::shared_ptr<JQJSMessageBridge> JQJSMessageBridge::bridgeForWebView(const std::shared_ptr<WKWebView>& webView) {
    auto bridge = std::make_shared<JQJSMessageBridge>();
    bridge->webView_ = webView;
    return bridge;
}

void JQJSMessageBridge::registerHandler(const std::string& name, Handler handler) {
    handlers_[name] = std::move(handler);
}

void JQJSMessageBridge::removeHandler(const std::string& name) { handlers_.erase(name); }

// The JSON travels as text inside a single-quoted literal. The message {"responseId": "cb_1",
// "responseData": 5} becomes a call whose argument is '{"responseData":5,"responseId":"cb_1"}'
// before any quoting. The leading "window.X &&" test makes the script harmless in a document where
// the global is not defined.
std::string JQJSMessageBridge::dispatchScript(const nlohmann::json& message) {
    // With the replace handler, invalid UTF-8 turns into U+FFFD; the default handler would throw
    // here.
    const std::string text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return "window." + kJQMessageBridgeGlobal + " && " + kJQMessageBridgeGlobal + "._handleMessageFromNative('" +
           JQSingleQuotedScriptString(text) + "');";
}

void JQJSMessageBridge::evaluateInPage(const std::string& script) {
    if (auto view = webView_.lock()) {
        view->evaluateJavaScriptInFrameInContentWorldCompletionHandler(script, nullptr, contentWorld(), nullptr);
    }
}

// Go through this function for the world: JQNativeBridgeJS compares its result with a message's
// world by pointer, so another name elsewhere would make relay messages be dropped.
std::shared_ptr<WKContentWorld> JQJSMessageBridge::contentWorld() { return WKContentWorld::worldWithName("JQMessageBridge"); }

// Runs in its own world: JSON, location, events and the DOM methods it calls
// are that world's own, whatever the page has done to its copies.
const std::string& JQJSMessageBridge::relayScript() {
    // The closing hello must stay last, because the native answer calls __jqRelay.setToken, which
    // has to exist by then. Until the token comes, up to 200 messages wait in order and the next
    // one is dropped; a setToken call for another origin leaves both token and queue as they were.
    // The relay strips its reserved members from page messages, so a page cannot supply them. The
    // click listener sits on window in the bubble phase, where it can see a preventDefault from
    // earlier listeners, and it skips http and https links.
    static const std::string script = R"JS((function () {
    if (window.__jqRelay) { return; }
    var token = null;
    var queue = [];
    function post(message) { window.webkit.messageHandlers.kJQScriptHandlerName.postMessage(message); }
    function send(message) { message._bridgeToken = token; post(message); }
    function hand(type, text) {
        if (token === null || typeof text !== 'string') { return; }
        document.dispatchEvent(new CustomEvent(type, { detail: text }));
    }
    document.addEventListener('jqbridge:post', function (event) {
        var message = null;
        try { message = JSON.parse(event.detail); } catch (e) { return; }
        if (!message || typeof message !== 'object' || Array.isArray(message)) { return; }
        delete message._bridgeToken; delete message._bridgeHello; delete message._bridgeLink; delete message._bridgeClick;
        if (token !== null) { send(message); } else if (queue.length < 200) { queue.push(message); }
    }, true);
    // Only the member's own click counts: a click a script made (the page's,
    // however it was called: a bridge answer or a script of the app) is not
    // trusted. Its report is good for the navigation that click starts,
    // which the engine asks about before this task ends; after it the
    // report is withdrawn, so a click whose link did not navigate leaves
    // nothing a later navigation could use.
    var clicks = 0;
    window.addEventListener('click', function (event) {
        if (token === null || !event.isTrusted || event.defaultPrevented || !event.target || !event.target.closest) { return; }
        var link = event.target.closest('a[href]');
        if (!link || /^https?:/i.test(link.href)) { return; }
        clicks += 1;
        var click = clicks;
        send({ _bridgeLink: link.href, _bridgeClick: click });
        setTimeout(function () { send({ _bridgeLink: null, _bridgeClick: click }); }, 0);
    }, false);
    window.__jqRelay = {
        setToken: function (value, origin) {
            if (location.origin !== origin) { return; }
            token = value;
            var waiting = queue;
            queue = [];
            for (var i = 0; i < waiting.length; i += 1) { send(waiting[i]); }
        }
    };
    window.JQMessageBridge = { _handleMessageFromNative: function (text) { hand('jqbridge:receive', text); } };
    window.onJQNRPCEvent = function (text) { hand('jqbridge:event', text); };
    post({ _bridgeHello: true });
})();)JS";
    return script;
}

// Both values are quoted for single-quoted literals. The test for __jqRelay lets the script do
// nothing in a document where the relay has not run.
std::string JQJSMessageBridge::setTokenScript(const std::string& token, const std::string& origin) {
    return "window.__jqRelay && __jqRelay.setToken('" + JQSingleQuotedScriptString(token) + "', '" +
           JQSingleQuotedScriptString(origin) + "');";
}

void JQJSMessageBridge::dispatchMessage(const nlohmann::json& message) { evaluateInPage(dispatchScript(message)); }

size_t JQJSMessageBridge::flushMessageQueueString(const std::string& messageQueueString) {
    // Text that does not parse to an array is dropped whole and counts as 0 handled messages;
    // inside an array, a bad element is skipped and the rest still run.
    nlohmann::json messages = KVJSONParse(messageQueueString);
    if (!messages.is_array()) {
        NSLog("JQJSMessageBridge: message queue is not a JSON array, dropped");
        return 0;
    }
    size_t handled = 0;
    for (const auto& message : messages) {
        if (!message.is_object()) continue;
        auto name = message.find("handlerName");
        if (name == message.end() || !name->is_string()) continue;
        auto handler = handlers_.find(name->get<std::string>());
        if (handler == handlers_.end()) {
            NSLog("JQJSMessageBridge: no handler for message %s", name->get<std::string>().c_str());
            continue;
        }
        ResponseCallback responseCallback;
        // A callback id that is not text, such as 7, counts as none, and the handler then gets an
        // empty function that it must test before calling.
        if (auto callbackId = message.find("callbackId"); callbackId != message.end() && callbackId->is_string()) {
            // A handler may keep the callback and answer later. The weak reference keeps that from
            // prolonging the bridge's life, and a late answer to a bridge that is gone is
            // discarded.
            std::weak_ptr<NSObject> weakSelf = weak_from_this();
            std::string responseId = callbackId->get<std::string>();
            responseCallback = [weakSelf, responseId](const nlohmann::json& responseData) {
                auto self = std::static_pointer_cast<JQJSMessageBridge>(weakSelf.lock());
                if (!self) return;
                self->dispatchMessage({{"responseId", responseId}, {"responseData", responseData}});
            };
        }
        // The contains test is required: operator[] on a const JSON object must not be used with a
        // missing key.
        nlohmann::json data = message.contains("data") ? message["data"] : nlohmann::json();
        // Copied: the handler may replace itself while it runs.
        Handler run = handler->second;
        run(data, responseCallback);
        ++handled;
    }
    return handled;
}

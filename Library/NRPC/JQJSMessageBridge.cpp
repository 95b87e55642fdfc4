#include "NRPC/JQJSMessageBridge.h"

#include "Foundation/NSLog.h"
#include "NRPC/JQScriptString.h"
#include "WebKit/WKWebView.h"
#include "Foundation/KVJSONReading.h"

OBJC_REGISTER(JQJSMessageBridge);

std::shared_ptr<JQJSMessageBridge> JQJSMessageBridge::bridgeForWebView(const std::shared_ptr<WKWebView>& webView) {
    auto bridge = std::make_shared<JQJSMessageBridge>();
    bridge->webView_ = webView;
    return bridge;
}

void JQJSMessageBridge::registerHandler(const std::string& name, Handler handler) {
    handlers_[name] = std::move(handler);
}

void JQJSMessageBridge::removeHandler(const std::string& name) { handlers_.erase(name); }

std::string JQJSMessageBridge::dispatchScript(const nlohmann::json& message) {
    const std::string text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return "window." + kJQMessageBridgeGlobal + " && " + kJQMessageBridgeGlobal + "._handleMessageFromNative('" +
           JQSingleQuotedScriptString(text) + "');";
}

void JQJSMessageBridge::evaluateInPage(const std::string& script) {
    if (auto view = webView_.lock()) view->evaluateJavaScript(script, nullptr);
}

void JQJSMessageBridge::dispatchMessage(const nlohmann::json& message) { evaluateInPage(dispatchScript(message)); }

size_t JQJSMessageBridge::flushMessageQueueString(const std::string& messageQueueString) {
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
        if (auto callbackId = message.find("callbackId"); callbackId != message.end() && callbackId->is_string()) {
            std::weak_ptr<NSObject> weakSelf = weak_from_this();
            std::string responseId = callbackId->get<std::string>();
            responseCallback = [weakSelf, responseId](const nlohmann::json& responseData) {
                auto self = std::static_pointer_cast<JQJSMessageBridge>(weakSelf.lock());
                if (!self) return;
                self->dispatchMessage({{"responseId", responseId}, {"responseData", responseData}});
            };
        }
        nlohmann::json data = message.contains("data") ? message["data"] : nlohmann::json();
        // Copied: the handler may replace itself while it runs.
        Handler run = handler->second;
        run(data, responseCallback);
        ++handled;
    }
    return handled;
}

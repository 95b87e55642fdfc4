#include "WebKit/KVWebEngine.h"
#include "WebKit/WKScriptMessage.h"
#include "WebKit/WKUserContentController.h"

OBJC_REGISTER(WKUserContentController);

namespace {

struct HandlerBinding {
    WKUserContentController::Engine* engine;
    std::string name;
};

std::shared_ptr<WKSecurityOrigin> originOf(const std::shared_ptr<NSURL>& url) {
    if (!url) return std::make_shared<WKSecurityOrigin>("", "", 0);
    std::string host = url->host();
    for (auto& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::make_shared<WKSecurityOrigin>(url->scheme(), host, url->port().value_or(0));
}

void messageReceived(WebKitUserContentManager* manager, WebKitJavascriptResult* result, gpointer data) {
    auto* binding = static_cast<HandlerBinding*>(data);
    WKUserContentController* controller = binding->engine->owner;
    auto handler = controller->kvScriptMessageHandlerForName(binding->name);
    auto* view = static_cast<WKWebView*>(g_object_get_data(G_OBJECT(manager), "kv-web-view"));
    if (!handler || !view) return;
    auto body = kv::webkit::jsonFromValue(webkit_javascript_result_get_js_value(result));
    auto weakView = std::weak_ptr<WKWebView>(std::static_pointer_cast<WKWebView>(view->shared_from_this()));
    // The engine does not say which frame posted: the page's main frame as
    // it stands is what can be told (see WKFrameInfo::kvIsSenderFrameReported).
    auto url = view->URL();
    auto frame = std::make_shared<WKFrameInfo>(true, NSURLRequest(url), originOf(url), weakView, false);
    auto message = std::make_shared<WKScriptMessage>(body.value_or(nullptr), binding->name, frame, weakView);
    auto keep = controller->shared_from_this();
    handler->userContentControllerDidReceiveScriptMessage(controller, message);
}

}  // namespace

namespace kv::webkit {
std::shared_ptr<WKSecurityOrigin> securityOriginOf(const std::shared_ptr<NSURL>& url) { return originOf(url); }
}  // namespace kv::webkit

WKUserContentController::WKUserContentController() : engine_(std::make_unique<Engine>()) { engine_->owner = this; }

WKUserContentController::~WKUserContentController() {
    for (WebKitUserContentManager* manager : engine_->managers) {
        g_signal_handlers_disconnect_matched(manager, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                             reinterpret_cast<gpointer>(messageReceived), nullptr);
    }
}

void WKUserContentController::addUserScript(const std::shared_ptr<WKUserScript>& userScript) {
    if (!userScript) return;
    scripts_.push_back(userScript);
    for (WebKitUserContentManager* manager : engine_->managers) engine_->syncScripts(manager);
}

void WKUserContentController::removeAllUserScripts() {
    scripts_.clear();
    for (WebKitUserContentManager* manager : engine_->managers) engine_->syncScripts(manager);
}

bool WKUserContentController::addScriptMessageHandler(const std::shared_ptr<WKScriptMessageHandler>& scriptMessageHandler,
                                                      const std::string& name) {
    if (!scriptMessageHandler || name.empty() || handlers_.count(name)) return false;
    handlers_[name] = scriptMessageHandler;
    for (WebKitUserContentManager* manager : engine_->managers) engine_->registerHandler(manager, name);
    return true;
}

void WKUserContentController::removeScriptMessageHandlerForName(const std::string& name) {
    if (!handlers_.erase(name)) return;
    for (WebKitUserContentManager* manager : engine_->managers) {
        webkit_user_content_manager_unregister_script_message_handler(manager, name.c_str());
        const std::string signal = "script-message-received::" + name;
        guint id = 0;
        GQuark detail = 0;
        if (!g_signal_parse_name(signal.c_str(), G_OBJECT_TYPE(manager), &id, &detail, FALSE)) continue;
        g_signal_handlers_disconnect_matched(manager, static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DETAIL),
                                             id, detail, nullptr, nullptr, nullptr);
    }
}

void WKUserContentController::removeAllScriptMessageHandlers() {
    std::vector<std::string> names;
    for (const auto& [name, handler] : handlers_) names.push_back(name);
    for (const auto& name : names) removeScriptMessageHandlerForName(name);
}

std::shared_ptr<WKScriptMessageHandler> WKUserContentController::kvScriptMessageHandlerForName(
    const std::string& name) const {
    auto it = handlers_.find(name);
    return it == handlers_.end() ? nullptr : it->second;
}

void WKUserContentController::Engine::attach(WebKitUserContentManager* manager) {
    managers.insert(manager);
    syncScripts(manager);
    for (const auto& [name, handler] : owner->handlers_) registerHandler(manager, name);
}

void WKUserContentController::Engine::detach(WebKitUserContentManager* manager) {
    g_signal_handlers_disconnect_matched(manager, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                         reinterpret_cast<gpointer>(messageReceived), nullptr);
    managers.erase(manager);
}

void WKUserContentController::Engine::syncScripts(WebKitUserContentManager* manager) const {
    webkit_user_content_manager_remove_all_scripts(manager);
    for (const auto& script : owner->scripts_) {
        WebKitUserScript* s = webkit_user_script_new(
            script->source().c_str(),
            script->isForMainFrameOnly() ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
            script->injectionTime() == WKUserScriptInjectionTime::AtDocumentStart ? WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START
                                                                                  : WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END,
            nullptr, nullptr);
        webkit_user_content_manager_add_script(manager, s);
        webkit_user_script_unref(s);
    }
}

void WKUserContentController::Engine::registerHandler(WebKitUserContentManager* manager, const std::string& name) const {
    const std::string signal = "script-message-received::" + name;
    g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(messageReceived),
                          new HandlerBinding{const_cast<Engine*>(this), name},
                          [](gpointer data, GClosure*) { delete static_cast<HandlerBinding*>(data); },
                          static_cast<GConnectFlags>(0));
    webkit_user_content_manager_register_script_message_handler(manager, name.c_str());
}

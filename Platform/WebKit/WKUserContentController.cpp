/*
 * Holds one list of user scripts and one map from name to message handler, and copies both into
 * the engine manager of each attached view. A change is made in the containers and then repeated
 * on the managers in the engine's set; attach replays the whole state for a manager that joins
 * later. Messages take the opposite path: the engine signal arrives with the binding made at
 * registration, the name in it finds the handler and its world, and a WKScriptMessage is built and
 * delivered. Registering and unregistering read the world from the map, so the entry must be there
 * during both.
 */
#include <algorithm>

#include "WebKit/KVWebEngine.h"
#include "WebKit/WKScriptMessage.h"
#include "WebKit/WKUserContentController.h"

OBJC_REGISTER(WKUserContentController);

namespace {

// User data of one signal connection. The connection owns it and deletes it when it is
// disconnected. The engine pointer is not owning, so the connections must be gone before the
// controller's engine is.
struct HandlerBinding {
    WKUserContentController::Engine* engine;
    std::string name;
};

// A null URL gives an origin with an empty scheme and host. Otherwise the host is lowercased, so
// "Example.COM" and "example.com" give equal hosts. A URL without an explicit port gives 0, not
// the default port of its scheme.
std::shared_ptr<WKSecurityOrigin> originOf(const std::shared_ptr<NSURL>& url) {
    if (!url) return std::make_shared<WKSecurityOrigin>("", "", 0);
    std::string host = url->host();
    for (auto& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::make_shared<WKSecurityOrigin>(url->scheme(), host, url->port().value_or(0));
}

void messageReceived(WebKitUserContentManager* manager, WebKitJavascriptResult* result, gpointer data) {
    auto* binding = static_cast<HandlerBinding*>(data);
    WKUserContentController* controller = binding->engine->owner;
    // Handler and world are taken as owning copies: a handler that removes itself from the
    // controller while it is being called stays alive until the call returns.
    auto handler = controller->kvScriptMessageHandlerForName(binding->name);
    auto world = controller->kvContentWorldForName(binding->name);
    // Each started view has its own manager and stores itself there, which is how a controller
    // shared by several views tells which one the message came from. The view's destructor clears
    // the entry, and a null here drops the message.
    auto* view = static_cast<WKWebView*>(g_object_get_data(G_OBJECT(manager), "kv-web-view"));
    if (!handler || !world || !view) return;
    auto body = kv::webkit::jsonFromValue(webkit_javascript_result_get_js_value(result));
    auto weakView = std::weak_ptr<WKWebView>(std::static_pointer_cast<WKWebView>(view->shared_from_this()));
    std::shared_ptr<WKFrameInfo> frame;
    if (controller->kvIsMainFrameOnlyWorld(world)) {
        // Only the main frame runs this world's scripts, so the message is
        // the main frame's, from the document it has committed.
        auto url = view->kvHasEngine() ? view->kvEngine().committedURL : nullptr;
        frame = std::make_shared<WKFrameInfo>(true, NSURLRequest(url), originOf(url), weakView, true);
    } else {
        // The engine does not say which frame posted: the page's main frame
        // as it stands is what can be told (see WKFrameInfo::kvIsSenderFrameReported).
        auto url = view->URL();
        frame = std::make_shared<WKFrameInfo>(true, NSURLRequest(url), originOf(url), weakView, false);
    }
    // A body that cannot be converted is delivered as null; the message itself is not dropped.
    auto message = std::make_shared<WKScriptMessage>(body.value_or(nullptr), binding->name, frame, weakView, world);
    auto keep = controller->shared_from_this();
    handler->userContentControllerDidReceiveScriptMessage(controller, message);
}

// Null stands for the page world and selects the engine calls that take no world name. The pointer
// is borrowed, so the script or handler entry must go on holding the world while it is used.
const char* engineWorldName(const std::shared_ptr<WKContentWorld>& world) {
    return world && !world->kvIsPageWorld() ? world->name().c_str() : nullptr;
}

}  // namespace

namespace kv::webkit {
std::shared_ptr<WKSecurityOrigin> securityOriginOf(const std::shared_ptr<NSURL>& url) { return originOf(url); }
}  // namespace kv::webkit

WKUserContentController::WKUserContentController() : engine_(std::make_unique<Engine>()) { engine_->owner = this; }

WKUserContentController::~WKUserContentController() {
    // Matching on the callback alone finds every connection made here, although each has a
    // different binding as its data.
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
    return addScriptMessageHandler(scriptMessageHandler, WKContentWorld::pageWorld(), name);
}

bool WKUserContentController::addScriptMessageHandler(const std::shared_ptr<WKScriptMessageHandler>& scriptMessageHandler,
                                                      const std::shared_ptr<WKContentWorld>& contentWorld,
                                                      const std::string& name) {
    if (!scriptMessageHandler || !contentWorld || name.empty() || handlers_.count(name)) return false;
    // The entry goes in before the managers are told, because registerHandler looks the world up
    // by name in this map.
    handlers_[name] = Handler{scriptMessageHandler, contentWorld};
    for (WebKitUserContentManager* manager : engine_->managers) engine_->registerHandler(manager, name);
    return true;
}

void WKUserContentController::removeScriptMessageHandlerForName(const std::string& name) {
    removeScriptMessageHandlerForName(name, WKContentWorld::pageWorld());
}

void WKUserContentController::removeScriptMessageHandlerForName(const std::string& name,
                                                                const std::shared_ptr<WKContentWorld>& contentWorld) {
    auto it = handlers_.find(name);
    // Worlds are compared by identity. Naming a world other than the one the handler was added for
    // leaves the handler in place.
    if (it == handlers_.end() || it->second.world != contentWorld) return;
    // The managers come first: unregisterHandler still needs the entry to know the world, and
    // erasing it earlier would send the call to the page world.
    for (WebKitUserContentManager* manager : engine_->managers) engine_->unregisterHandler(manager, name);
    handlers_.erase(it);
}

void WKUserContentController::removeAllScriptMessageHandlers() {
    // Names and worlds are copied out first, since each removal erases from the map being walked.
    // Passing the entry's own world makes the check in the removal succeed.
    std::vector<std::pair<std::string, std::shared_ptr<WKContentWorld>>> names;
    for (const auto& [name, entry] : handlers_) names.emplace_back(name, entry.world);
    for (const auto& [name, world] : names) removeScriptMessageHandlerForName(name, world);
}

std::shared_ptr<WKScriptMessageHandler> WKUserContentController::kvScriptMessageHandlerForName(
    const std::string& name) const {
    auto it = handlers_.find(name);
    return it == handlers_.end() ? nullptr : it->second.handler;
}

std::shared_ptr<WKContentWorld> WKUserContentController::kvContentWorldForName(const std::string& name) const {
    auto it = handlers_.find(name);
    return it == handlers_.end() ? nullptr : it->second.world;
}

bool WKUserContentController::kvIsMainFrameOnlyWorld(const std::shared_ptr<WKContentWorld>& contentWorld) const {
    if (!contentWorld || contentWorld->kvIsPageWorld()) return false;
    // One script of this world that runs in all frames makes the answer false. A world with no
    // user scripts gives true.
    return std::none_of(scripts_.begin(), scripts_.end(), [&](const std::shared_ptr<WKUserScript>& script) {
        return script->contentWorld() == contentWorld && !script->isForMainFrameOnly();
    });
}

void WKUserContentController::Engine::attach(WebKitUserContentManager* manager) {
    managers.insert(manager);
    syncScripts(manager);
    for (const auto& [name, entry] : owner->handlers_) registerHandler(manager, name);
}

void WKUserContentController::Engine::detach(WebKitUserContentManager* manager) {
    g_signal_handlers_disconnect_matched(manager, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                         reinterpret_cast<gpointer>(messageReceived), nullptr);
    managers.erase(manager);
}

void WKUserContentController::Engine::syncScripts(WebKitUserContentManager* manager) const {
    // The manager's scripts are replaced as a whole, so repeated syncs leave no duplicates and the
    // scripts keep the order in which they were added.
    webkit_user_content_manager_remove_all_scripts(manager);
    for (const auto& script : owner->scripts_) {
        const auto frames =
            script->isForMainFrameOnly() ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES;
        const auto time = script->injectionTime() == WKUserScriptInjectionTime::AtDocumentStart
                              ? WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START
                              : WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END;
        const char* world = engineWorldName(script->contentWorld());
        WebKitUserScript* s = world ? webkit_user_script_new_for_world(script->source().c_str(), frames, time, world, nullptr, nullptr)
                                    : webkit_user_script_new(script->source().c_str(), frames, time, nullptr, nullptr);
        webkit_user_content_manager_add_script(manager, s);
        webkit_user_script_unref(s);
    }
}

void WKUserContentController::Engine::registerHandler(WebKitUserContentManager* manager, const std::string& name) const {
    const std::string signal = "script-message-received::" + name;
    // The signal is connected before the name is registered, so no message can arrive without a
    // listener. The name is the signal's detail: for "log" only "script-message-received::log"
    // reaches this binding.
    g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(messageReceived),
                          new HandlerBinding{const_cast<Engine*>(this), name},
                          [](gpointer data, GClosure*) { delete static_cast<HandlerBinding*>(data); },
                          static_cast<GConnectFlags>(0));
    if (const char* world = engineWorldName(owner->kvContentWorldForName(name))) {
        webkit_user_content_manager_register_script_message_handler_in_world(manager, name.c_str(), world);
    } else {
        webkit_user_content_manager_register_script_message_handler(manager, name.c_str());
    }
}

void WKUserContentController::Engine::unregisterHandler(WebKitUserContentManager* manager, const std::string& name) const {
    if (const char* world = engineWorldName(owner->kvContentWorldForName(name))) {
        webkit_user_content_manager_unregister_script_message_handler_in_world(manager, name.c_str(), world);
    } else {
        webkit_user_content_manager_unregister_script_message_handler(manager, name.c_str());
    }
    const std::string signal = "script-message-received::" + name;
    guint id = 0;
    GQuark detail = 0;
    if (!g_signal_parse_name(signal.c_str(), G_OBJECT_TYPE(manager), &id, &detail, FALSE)) return;
    // Matching on signal and detail together removes the connection of this name and leaves those
    // of the other names on the same manager.
    g_signal_handlers_disconnect_matched(manager, static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DETAIL), id,
                                         detail, nullptr, nullptr, nullptr);
}

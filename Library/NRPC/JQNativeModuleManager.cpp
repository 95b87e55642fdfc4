/*
 * Leads a handler or event name to the module class that offers it, and runs handlers. Two
 * process-wide maps, filled from the selectors of the module classes, give the class; each manager
 * then makes one instance of it on first use and keeps it in runningModulesMap_. canReceiveMessage
 * and receiveMessage share moduleForHandler, so both judge a name by the same tests.
 * initWithBridge must come first, because the modules and the bridge type test need the bridge.
 */
#include "NRPC/JQNativeModuleManager.h"

#include <mutex>
#include <unordered_map>

#include "NRPC/JQNativeBridgeContext.h"
#include "NRPC/JQNativeBridgeProtocol.h"
#include "NRPC/JQNativeBridgeRequestMessage.h"
#include "NRPC/JQNativeBridgeResponseMessage.h"

OBJC_REGISTER(JQNativeModuleManager);

namespace {

struct ProcessMaps {
    std::unordered_map<std::string, objc::Class*> handlers;
    std::unordered_map<std::string, objc::Class*> events;
};

bool endsWith(const std::string& text, const std::string& suffix) {
    // The size test comes first because the subtraction would wrap for a text shorter than the
    // suffix, and compare would then throw.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Built once, by the first manager; a module class registered later is never seen.
ProcessMaps& processMaps() {
    // A local static is initialised once even with several threads. The maps are never freed, so
    // references to them stay valid.
    static ProcessMaps* maps = [] {
        auto* built = new ProcessMaps;
        for (objc::Class* cls : JQNativeModuleManager::findSubClass(JQNativeModule::class_())) {
            for (const SEL& selector : cls->instanceMethodList()) {
                if (endsWith(selector, kJQNativeHandlerSuffix)) {
                    // "open:nativeBidgeResponseCallback:" gives "open". If two classes offer the
                    // same name, the one scanned last wins.
                    std::string name = selector.substr(0, selector.find(':'));
                    if (!name.empty()) built->handlers[name] = cls;
                } else if (endsWith(selector, kJQNativeEventSuffix)) {
                    built->events[selector.substr(0, selector.size() - kJQNativeEventSuffix.size())] = cls;
                }
            }
        }
        return built;
    }();
    return *maps;
}

}  // namespace

void JQNativeModuleManager::initWithBridge(const std::weak_ptr<JQNativeBridgeProtocol>& bridge) {
    bridge_ = bridge;
    // Running modules hold the bridge they were made with, so they are let go here and made anew
    // on demand.
    runningModulesMap_.clear();
    processMaps();
}

std::vector<objc::Class*> JQNativeModuleManager::findSubClass(objc::Class* cls) {
    std::vector<objc::Class*> out;
    for (objc::Class* candidate : objc::allClasses()) {
        if (candidate->superclass() == cls) out.push_back(candidate);
    }
    return out;
}

objc::Class* JQNativeModuleManager::handlerClass(const std::string& handlerName) {
    auto& maps = processMaps();
    auto it = maps.handlers.find(handlerName);
    return it == maps.handlers.end() ? nullptr : it->second;
}

objc::Class* JQNativeModuleManager::eventClass(const std::string& eventName) {
    auto& maps = processMaps();
    auto it = maps.events.find(eventName);
    return it == maps.events.end() ? nullptr : it->second;
}

bool JQNativeModuleManager::admits(objc::Class* cls) const {
    auto bridge = bridge_.lock();
    auto context = bridge ? bridge->nativeBridgeContext() : nullptr;
    int64_t type = context ? context->bridgeType() : 0;
    // Both values are bit masks: services 6 admit type 2 (6 & 2 = 2) but not type 1 (6 & 1 = 0).
    // Without a bridge or context the type is 0 and no class is admitted.
    return (JQNativeModule::supportedServicesOfClass(cls) & type) != 0;
}

std::shared_ptr<JQNativeModule> JQNativeModuleManager::nativeModuleForClass(objc::Class* cls) {
    if (!cls || !cls->isSubclassOfClass(JQNativeModule::class_())) return nullptr;
    auto it = runningModulesMap_.find(cls->name());
    if (it != runningModulesMap_.end()) return it->second;
    auto module = std::dynamic_pointer_cast<JQNativeModule>(cls->createInstance());
    if (!module) return nullptr;
    // Set up before it is stored, so a module found in the map has already been given its bridge.
    module->initWithBridge(bridge_);
    runningModulesMap_[cls->name()] = module;
    return module;
}

std::shared_ptr<JQNativeModule> JQNativeModuleManager::moduleForHandler(const std::string& handlerName, objc::IMP* imp) {
    objc::Class* cls = handlerClass(handlerName);
    // Tested before the module is made, so a call never creates one that does not serve this
    // bridge type.
    if (!cls || !admits(cls)) return nullptr;
    auto module = nativeModuleForClass(cls);
    if (!module) return nullptr;
    objc::IMP found = module->isa()->instanceMethod(handlerName + kJQNativeHandlerSuffix);
    // A method with the right name but another signature is refused, because receiveMessage calls
    // it as JQNativeBridgeHandlerSignature.
    if (!found || !found.target<JQNativeBridgeHandlerSignature, NSObject*>()) return nullptr;
    if (imp) *imp = found;
    return module;
}

bool JQNativeModuleManager::canReceiveMessage(const std::shared_ptr<JQNativeBridgeRequestMessage>& request) {
    return request && moduleForHandler(request->handlerName, nullptr) != nullptr;
}

bool JQNativeModuleManager::receiveMessage(const std::shared_ptr<JQNativeBridgeRequestMessage>& request) {
    if (!request) return false;
    objc::IMP imp;
    auto module = moduleForHandler(request->handlerName, &imp);
    if (!module) return false;
    // Stays empty when the page wants no reply, so handlers must test it before calling it.
    JQNativeBridgeHandlerResponse reply;
    if (request->callback) {
        // Holds the request (and through its callback the bridge) strongly, so
        // a handler that answers later still reaches the page.
        std::weak_ptr<JQNativeModuleManager> weakManager =
            std::static_pointer_cast<JQNativeModuleManager>(shared_from_this());
        reply = [request, weakManager](const nlohmann::json& data, const NSErrorPtr& error) {
            auto response = JQNativeBridgeResponseMessage::messageOfData(data, error);
            response->header = request->header;
            request->callback(response);
        };
    }
    objc::callIMP<JQNativeBridgeHandlerSignature>(imp, module.get(), request->data, reply);
    // True means that the handler was run, not that it has replied; it may keep the reply and
    // answer later.
    return true;
}

bool JQNativeModuleManager::canHandleEvent(const std::string& eventName) {
    objc::Class* cls = eventClass(eventName);
    return cls && admits(cls) && nativeModuleForClass(cls) != nullptr;
}

void JQNativeModuleManager::addEventListener(const std::string& eventName) {
    // An unknown event gives a null class and so a null module, and is ignored. The bridge type is
    // not tested here; JQNativeModuleEvent has asked canHandleEvent before.
    if (auto module = nativeModuleForClass(eventClass(eventName))) module->addEventListener(eventName);
}

void JQNativeModuleManager::removeEventListener(const std::string& eventName) {
    if (auto module = nativeModuleForClass(eventClass(eventName))) module->removeEventListener(eventName);
}

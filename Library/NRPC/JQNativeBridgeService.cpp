/*
 * Answers or forwards the messages a bridge receives and sends native events to the page. A
 * received request is split by its protocol: a support question is answered here, an event is
 * accepted without further work, and a call goes to the module manager. Subscriptions pass through
 * to the manager too. initWithNativeBridge must run first, since it makes the manager the rest
 * relies on.
 */
#include "NRPC/JQNativeBridgeService.h"

#include "NRPC/JQNativeBridgeProtocol.h"
#include "NRPC/JQNativeBridgeRequestMessage.h"
#include "NRPC/JQNativeBridgeResponseMessage.h"

OBJC_REGISTER(JQNativeBridgeService);

void JQNativeBridgeService::initWithNativeBridge(const std::weak_ptr<JQNativeBridgeProtocol>& bridge) {
    bridge_ = bridge;
    moduleManager_ = std::make_shared<JQNativeModuleManager>();
    moduleManager_->initWithBridge(bridge);
}

bool JQNativeBridgeService::canReceiveMessage(const std::shared_ptr<JQNativeBridgeRequestMessage>& request) {
    return moduleManager_->canReceiveMessage(request);
}

bool JQNativeBridgeService::receiveMessage(const std::shared_ptr<JQNativeBridgeRequestMessage>& request) {
    if (!request) return false;
    const std::string protocol = request->protocol();
    if (protocol == kJQNativeBridgeProtocolSupport) {
        if (request->callback) {
            auto response = std::make_shared<JQNativeBridgeResponseMessage>();
            response->header = request->header;
            // The handler itself is not run, but the check creates its module if that is not
            // running yet.
            response->code = canReceiveMessage(request) ? 200 : 404;
            request->callback(response);
        }
        return true;
    }
    if (protocol == kJQNativeBridgeProtocolEvent) return true;
    return moduleManager_->receiveMessage(request);
}

bool JQNativeBridgeService::canHandleEvent(const std::string& eventName) {
    return moduleManager_->canHandleEvent(eventName);
}

void JQNativeBridgeService::addEventListener(const std::string& eventName) {
    moduleManager_->addEventListener(eventName);
}

void JQNativeBridgeService::removeEventListener(const std::string& eventName) {
    moduleManager_->removeEventListener(eventName);
}

std::shared_ptr<JQNativeModule> JQNativeBridgeService::moduleOfClass(objc::Class* cls) {
    return moduleManager_->nativeModuleForClass(cls);
}

std::shared_ptr<JQNativeModuleEvent> JQNativeBridgeService::eventModule() {
    // This is the instance the manager runs the page's subscribe calls on, so its listener counts
    // are the current ones.
    if (!eventModule_) eventModule_ = std::dynamic_pointer_cast<JQNativeModuleEvent>(moduleOfClass(JQNativeModuleEvent::class_()));
    return eventModule_;
}

void JQNativeBridgeService::sendEventData(const nlohmann::json& data, const SEL& handlerSEL) {
    // The suffix is cut by its length, 17 characters, so "loginNativeBidgeEvent:" gives "login";
    // the selector must end in it. A shorter one would make the subtraction below wrap.
    if (handlerSEL.size() < kJQNativeEventSuffix.size()) return;
    std::string eventName = handlerSEL.substr(0, handlerSEL.size() - kJQNativeEventSuffix.size());
    auto events = eventModule();
    if (!events || !events->canEmitEvent(eventName)) return;
    auto request = std::make_shared<JQNativeBridgeRequestMessage>();
    request->handlerName = eventName;
    request->data = data;
    request->header = JQNativeBridgeMessageHeader::eventHeader();
    // Once the bridge is gone the event is dropped.
    if (auto bridge = bridge_.lock()) bridge->nativeBridgeSendMessage(request);
}

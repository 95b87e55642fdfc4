// Between a bridge and its modules: the protocol switch of a received call,
// event subscriptions and the events sent to the page.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "NRPC/JQNativeModuleEvent.h"
#include "NRPC/JQNativeModuleManager.h"
#include "Runtime/Runtime.h"

class JQNativeBridgeService : public NSObject {
    OBJC_CLASS(JQNativeBridgeService, NSObject)
public:
    void initWithNativeBridge(const std::weak_ptr<JQNativeBridgeProtocol>& bridge);

    bool canReceiveMessage(const std::shared_ptr<JQNativeBridgeRequestMessage>& request);
    bool receiveMessage(const std::shared_ptr<JQNativeBridgeRequestMessage>& request);
    bool canHandleEvent(const std::string& eventName);
    void addEventListener(const std::string& eventName);
    void removeEventListener(const std::string& eventName);
    // Sends an event named by the event method's selector (the name followed
    // by "NativeBidgeEvent:") when the page listens to it.
    void sendEventData(const nlohmann::json& data, const SEL& handlerSEL);
    std::shared_ptr<JQNativeModule> moduleOfClass(objc::Class* cls);

    std::shared_ptr<JQNativeModuleManager> moduleManager() const { return moduleManager_; }
    std::shared_ptr<JQNativeModuleEvent> eventModule();

private:
    std::weak_ptr<JQNativeBridgeProtocol> bridge_;
    std::shared_ptr<JQNativeModuleManager> moduleManager_;
    std::shared_ptr<JQNativeModuleEvent> eventModule_;
};

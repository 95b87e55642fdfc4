// Finds the module and handler for a call and runs it. The handler and event
// maps are built once per process, by the first manager, from the classes
// whose immediate base is JQNativeModule.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "NRPC/JQNativeModule.h"
#include "Runtime/Runtime.h"

class JQNativeBridgeRequestMessage;

class JQNativeModuleManager : public NSObject {
    OBJC_CLASS(JQNativeModuleManager, NSObject)
public:
    void initWithBridge(const std::weak_ptr<JQNativeBridgeProtocol>& bridge);

    bool canReceiveMessage(const std::shared_ptr<JQNativeBridgeRequestMessage>& request);
    bool receiveMessage(const std::shared_ptr<JQNativeBridgeRequestMessage>& request);
    bool canHandleEvent(const std::string& eventName);
    void addEventListener(const std::string& eventName);
    void removeEventListener(const std::string& eventName);
    std::shared_ptr<JQNativeModule> nativeModuleForClass(objc::Class* cls);

    static std::vector<objc::Class*> findSubClass(objc::Class* cls);

    // The process-wide maps (name to class), for inspection.
    static objc::Class* handlerClass(const std::string& handlerName);
    static objc::Class* eventClass(const std::string& eventName);

private:
    // Steps 1 to 4 of a dispatch: the module and the handler, or none.
    std::shared_ptr<JQNativeModule> moduleForHandler(const std::string& handlerName, objc::IMP* imp);
    bool admits(objc::Class* cls) const;

    std::weak_ptr<JQNativeBridgeProtocol> bridge_;
    std::map<std::string, std::shared_ptr<JQNativeModule>> runningModulesMap_;
};

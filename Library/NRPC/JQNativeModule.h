// The base of every bridge module. A module exposes handlers: instance
// methods in its class's method table whose selector is the handler name
// followed by ":nativeBidgeResponseCallback:" (signature
// JQNativeBridgeHandlerSignature). Only classes whose immediate base is
// JQNativeModule are scanned for handlers.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "Foundation/NSError.h"
#include "Foundation/NSNotificationCenter.h"
#include "Runtime/Runtime.h"

class JQNativeBridgeContext;
class JQNativeBridgeProtocol;
class JQNativeBridgeService;
class UIView;
class UIViewController;
class UINavigationController;
class UINavigationItem;
class UINavigationBar;

// A handler's reply: data (null for none) and an error (or none). Empty when
// the page asked for no reply; every handler must accept that.
using JQNativeBridgeHandlerResponse = std::function<void(const nlohmann::json& data, const NSErrorPtr& error)>;
using JQNativeBridgeHandlerSignature = void(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback);
using JQNativeBridgeEventSignature = void(const NSNotification& notification);

inline const std::string kJQNativeHandlerSuffix = ":nativeBidgeResponseCallback:";
inline const std::string kJQNativeEventSuffix = "NativeBidgeEvent:";

class JQNativeModule : public NSObject {
    OBJC_CLASS(JQNativeModule, NSObject)
public:
    ~JQNativeModule() override;

    // Keeps the bridge weakly; the manager calls it right after making the module.
    virtual void initWithBridge(const std::weak_ptr<JQNativeBridgeProtocol>& bridge);

    // The bridge types the class serves, from its "supportedServices" class
    // method (the base answers -1, every type).
    static int64_t supportedServicesOfClass(objc::Class* cls);

    std::shared_ptr<JQNativeBridgeProtocol> bridge() const { return bridge_.lock(); }
    std::shared_ptr<JQNativeBridgeContext> context() const;
    std::shared_ptr<JQNativeBridgeService> service() const;
    std::shared_ptr<UIViewController> viewController() const;
    std::shared_ptr<UINavigationController> navigationController() const;
    std::shared_ptr<UIView> view() const;
    std::shared_ptr<UINavigationItem> navigationItem() const;
    std::shared_ptr<UINavigationBar> navigationBar() const;
    int64_t bridgeType() const;

    void registerEvent(const std::string& eventName, const std::string& notificationName);
    virtual void addEventListener(const std::string& eventName);
    virtual void removeEventListener(const std::string& eventName);

protected:
    std::map<std::string, std::string> eventMap_;

private:
    std::weak_ptr<JQNativeBridgeProtocol> bridge_;
    // Stands for this module with the notification centre, which holds
    // observers weakly and needs a shared object to hold.
    id observerToken_;
};

// Registers `Class::name` as the handler `name` in an OBJC_REGISTER setup block.
#define JQ_NATIVE_HANDLER(cls, Class, name) \
    (cls)->addMethod(std::string(#name) + kJQNativeHandlerSuffix, &Class::name)

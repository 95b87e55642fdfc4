// The built-in module that lets a page subscribe to native events.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "NRPC/JQNativeModule.h"

// The immediate base must stay JQNativeModule, or the manager's scan would miss both handlers.
class JQNativeModuleEvent : public JQNativeModule {
    OBJC_CLASS(JQNativeModuleEvent, JQNativeModule)
public:
    void _addEventListener(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback);
    void _removeEventListener(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback);

    bool supportEvent(const std::string& eventName) const;
    bool canEmitEvent(const std::string& eventName) const;

private:
    // Subscriptions by event name. An entry stays when its count returns to 0, which canEmitEvent
    // reads as nobody listening.
    std::map<std::string, int64_t> listenerCounts_;
};

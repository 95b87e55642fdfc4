// What a bridge offers its service and modules.
#pragma once

#include <memory>

class JQNativeBridgeContext;
class JQNativeBridgeRequestMessage;
class JQNativeBridgeService;

class JQNativeBridgeProtocol {
public:
    virtual ~JQNativeBridgeProtocol() = default;
    // True when the request was handled.
    virtual bool nativeBridgeReceiveMessage(const std::shared_ptr<JQNativeBridgeRequestMessage>& request) = 0;
    // Delivers an event to the page.
    virtual void nativeBridgeSendMessage(const std::shared_ptr<JQNativeBridgeRequestMessage>& request) = 0;
    virtual std::shared_ptr<JQNativeBridgeService> nativeBridgeService() const = 0;
    virtual std::shared_ptr<JQNativeBridgeContext> nativeBridgeContext() const = 0;
};

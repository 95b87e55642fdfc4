// One call from the page (or one event to it).
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "NRPC/JQNativeBridgeMessageHeader.h"
#include "Runtime/Runtime.h"

class JQNativeBridgeResponseMessage;
using JQNativeBridgeResponseCallback = std::function<void(const std::shared_ptr<JQNativeBridgeResponseMessage>&)>;

class JQNativeBridgeRequestMessage : public NSObject {
    OBJC_CLASS(JQNativeBridgeRequestMessage, NSObject)
public:
    std::string handlerName;
    // Handed to the handler as it is; null stands for none.
    nlohmann::json data;
    std::shared_ptr<JQNativeBridgeMessageHeader> header;
    // Empty when the page asked for no reply.
    JQNativeBridgeResponseCallback callback;

    // Maps `handlerName`, `data` and `_header` by name; a `handlerName` that
    // is not text reads as "".
    static std::shared_ptr<JQNativeBridgeRequestMessage> fromJSON(const nlohmann::json& object);
    nlohmann::json toJSON() const;
    // The header's protocol, or "" without one.
    std::string protocol() const;
};

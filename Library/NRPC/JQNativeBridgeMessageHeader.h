// The header of a bridge message: which kind of message it is and whom it
// concerns. "support" asks whether a handler exists, "event" is an event,
// anything else (or none) is a call.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "Runtime/Runtime.h"

inline const std::string kJQNativeBridgeProtocolSupport = "support";
inline const std::string kJQNativeBridgeProtocolEvent = "event";

class JQNativeBridgeMessageHeader : public NSObject {
    OBJC_CLASS(JQNativeBridgeMessageHeader, NSObject)
public:
    std::optional<std::string> protocol;
    std::optional<std::string> contextID;
    std::optional<std::string> objectID;

    static std::shared_ptr<JQNativeBridgeMessageHeader> eventHeader();

    // Members that are not text are left unset; a value that is not an
    // object gives no header.
    static std::shared_ptr<JQNativeBridgeMessageHeader> fromJSON(const nlohmann::json& value);
    // Unset members are left out.
    nlohmann::json toJSON() const;
};

// One reply to a call.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "Foundation/NSError.h"
#include "NRPC/JQNativeBridgeMessageHeader.h"
#include "Runtime/Runtime.h"

class JQNativeBridgeResponseMessage : public NSObject {
    OBJC_CLASS(JQNativeBridgeResponseMessage, NSObject)
public:
    // null stands for none.
    nlohmann::json data;
    int64_t code = 200;
    std::optional<std::string> message;
    std::shared_ptr<JQNativeBridgeMessageHeader> header;

    // What a call that nothing handled is answered: 404 "method not support".
    static std::shared_ptr<JQNativeBridgeResponseMessage> messageNotSupport();
    // The data, and the error's code and description when there is an error.
    static std::shared_ptr<JQNativeBridgeResponseMessage> messageOfData(const nlohmann::json& data,
                                                                        const NSErrorPtr& error);

    // The reply object an NRPC call gets: members that are none left out.
    nlohmann::json toJSON() const;
};

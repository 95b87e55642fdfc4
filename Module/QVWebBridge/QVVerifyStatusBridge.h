// Tells pages the member's real-name verification status.
#pragma once

#include "NRPC/JQNativeModule.h"

class QVVerifyStatusBridge : public JQNativeModule {
    OBJC_CLASS(QVVerifyStatusBridge, JQNativeModule)
public:
    void getVerifyStatus(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback);
};

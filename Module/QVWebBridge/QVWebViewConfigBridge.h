// Lets a page turn its scroll bouncing off and on.
#pragma once

#include "NRPC/JQNativeModule.h"

class QVWebViewConfigBridge : public JQNativeModule {
    OBJC_CLASS(QVWebViewConfigBridge, JQNativeModule)
public:
    void closeWebViewBounces(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback);
};

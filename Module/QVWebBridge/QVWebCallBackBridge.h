// The page's signal that it has rendered, which keeps the white-page check
// from showing the retry view.
#pragma once

#include "NRPC/JQNativeModule.h"

class QVWebCallBackBridge : public JQNativeModule {
    OBJC_CLASS(QVWebCallBackBridge, JQNativeModule)
public:
    void successCallBack(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback);
};

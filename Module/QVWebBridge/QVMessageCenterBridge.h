// The page's unread-message count. Whether every message is read goes to the
// all-read callback of the shared QVPushMessageManager, which the home
// screen's message button sets (nothing is called while it holds none).
#pragma once

#include "NRPC/JQNativeModule.h"

class QVMessageCenterBridge : public JQNativeModule {
    OBJC_CLASS(QVMessageCenterBridge, JQNativeModule)
public:
    void syncMessageCount(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback);
};

// The page's unread-message count. Whether every message is read goes to the
// all-read callback the home screen's message button sets (handed over with
// setAllReadStatusCallBack; none until then).
#pragma once

#include <functional>

#include "NRPC/JQNativeModule.h"

class QVMessageCenterBridge : public JQNativeModule {
    OBJC_CLASS(QVMessageCenterBridge, JQNativeModule)
public:
    using AllReadStatusCallBack = std::function<void(bool allRead)>;
    static void setAllReadStatusCallBack(AllReadStatusCallBack callBack);

    void syncMessageCount(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback);
};

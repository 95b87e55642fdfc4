// Handlers that act on the page's own screen: closing it, hiding its loading
// view, the status bar style.
#pragma once

#include "NRPC/JQNativeModule.h"

class QVContainerBridge : public JQNativeModule {
    OBJC_CLASS(QVContainerBridge, JQNativeModule)
public:
    void exitWebView(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback);
    void hideLoadingToast(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback);
    void setStatusBarStyle(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback);
};

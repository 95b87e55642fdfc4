// Pages' console log and crash reports.
#pragma once

#include "NRPC/JQNativeModule.h"

// Both handlers answer the page: 200 once the entry is passed on, 500 when the data is unusable.
class QVLoggerBridge : public JQNativeModule {
    OBJC_CLASS(QVLoggerBridge, JQNativeModule)
public:
    void nativeLog(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback);
    void errorReport(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback);
};

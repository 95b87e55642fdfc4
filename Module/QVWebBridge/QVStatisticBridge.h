// Statistics events sent by pages. The statistics engine's page-event entry
// is handed over with setRecorder (the "Statistics" launch module installs
// it); without one the events are dropped.
#pragma once

#include <functional>
#include <string>

#include "NRPC/JQNativeModule.h"

class QVStatisticBridge : public JQNativeModule {
    OBJC_CLASS(QVStatisticBridge, JQNativeModule)
public:
    using Recorder = std::function<void(const std::string& eventJson)>;
    static void setRecorder(Recorder recorder);

    void JQStatisticRecordEvent(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback);
};

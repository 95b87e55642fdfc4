// Statistics events sent by pages. The statistics engine is not part of the
// app yet: its page-event entry (recordH5EventJson) is handed over with
// setRecorder, and until then the events are dropped.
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

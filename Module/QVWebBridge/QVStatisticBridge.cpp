/*
 * Forwards page events as JSON text to a replaceable recorder function, process-wide state behind
 * one mutex. The page gets 200 in every case, even when nothing was recorded.
 */
#include "QVWebBridge/QVStatisticBridge.h"

#include <mutex>

#include "QVWebBridge/QVWebBridgeReply.h"

OBJC_REGISTER(QVStatisticBridge, [](objc::Class* cls) { JQ_NATIVE_HANDLER(cls, QVStatisticBridge, JQStatisticRecordEvent); });

namespace {
std::mutex& recorderMutex() {
    static std::mutex mutex;
    return mutex;
}
QVStatisticBridge::Recorder& recorderStorage() {
    static auto* recorder = new QVStatisticBridge::Recorder;
    return *recorder;
}
}  // namespace

void QVStatisticBridge::setRecorder(Recorder recorder) {
    std::lock_guard lock(recorderMutex());
    recorderStorage() = std::move(recorder);
}

void QVStatisticBridge::JQStatisticRecordEvent(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback) {
    if (data.is_object()) {
        // The copy lets the recorder run outside the lock, so a slow one does not block
        // setRecorder.
        Recorder recorder;
        {
            std::lock_guard lock(recorderMutex());
            recorder = recorderStorage();
        }
        // Invalid UTF-8 is replaced, since dump would throw on it by default.
        if (recorder) recorder(data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    QVBridgeAnswer(callback, QVBridgeReply(200));
}

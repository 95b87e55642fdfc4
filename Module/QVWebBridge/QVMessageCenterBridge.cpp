#include "QVWebBridge/QVMessageCenterBridge.h"

#include <mutex>

#include "QVWebBridge/QVWebBridgeReply.h"

OBJC_REGISTER(QVMessageCenterBridge, [](objc::Class* cls) { JQ_NATIVE_HANDLER(cls, QVMessageCenterBridge, syncMessageCount); });

namespace {
std::mutex& callBackMutex() {
    static std::mutex mutex;
    return mutex;
}
QVMessageCenterBridge::AllReadStatusCallBack& callBackStorage() {
    static auto* callBack = new QVMessageCenterBridge::AllReadStatusCallBack;
    return *callBack;
}
}  // namespace

void QVMessageCenterBridge::setAllReadStatusCallBack(AllReadStatusCallBack callBack) {
    std::lock_guard lock(callBackMutex());
    callBackStorage() = std::move(callBack);
}

void QVMessageCenterBridge::syncMessageCount(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback) {
    if (data.is_object()) {
        const int64_t unread = QVBridgeInteger(data, "unreadCount").value_or(0);
        AllReadStatusCallBack allRead;
        {
            std::lock_guard lock(callBackMutex());
            allRead = callBackStorage();
        }
        if (allRead) allRead(unread <= 0);
    }
    QVBridgeAnswer(callback, QVBridgeReply(200));
}

#include "QVWebBridge/QVMessageCenterBridge.h"

#include "QVPushMessageManager/QVPushMessageManager.h"
#include "QVWebBridge/QVWebBridgeReply.h"

OBJC_REGISTER(QVMessageCenterBridge, [](objc::Class* cls) { JQ_NATIVE_HANDLER(cls, QVMessageCenterBridge, syncMessageCount); });

void QVMessageCenterBridge::syncMessageCount(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback) {
    if (data.is_object()) {
        const int64_t unread = QVBridgeInteger(data, "unreadCount").value_or(0);
        // The home bar's message button holds the callback on the shared
        // manager; a copy, so a callback that replaces itself runs to its end.
        const auto allRead = QVPushMessageManager::instance()->allReadStatusCallBack();
        if (allRead) allRead(unread <= 0);
    }
    QVBridgeAnswer(callback, QVBridgeReply(200));
}

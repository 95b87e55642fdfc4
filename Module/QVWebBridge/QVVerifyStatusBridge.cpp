/*
 * Answers with the current user's verifyStatus inside a 200 reply; with no current user the page
 * reads 0, the same as for a user whose status is 0.
 */
#include "QVWebBridge/QVVerifyStatusBridge.h"

#include "QVUser/QVUserManager.h"
#include "QVWebBridge/QVWebBridgeReply.h"

OBJC_REGISTER(QVVerifyStatusBridge, [](objc::Class* cls) { JQ_NATIVE_HANDLER(cls, QVVerifyStatusBridge, getVerifyStatus); });

void QVVerifyStatusBridge::getVerifyStatus(const nlohmann::json&, const JQNativeBridgeHandlerResponse& callback) {
    if (!callback) return;
    auto user = QVUserManager::currentUser();
    nlohmann::json reply = QVBridgeReply(200, "");
    reply["verifyStatus"] = user ? user->verifyStatus() : 0;
    QVBridgeAnswer(callback, reply);
}

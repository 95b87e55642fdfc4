/*
 * Passes the page's status to its web screen as a success mark: 200 sets it, and another integer
 * such as 500 clears it.
 */
#include "QVWebBridge/QVWebCallBackBridge.h"

#include "QVWebBridge/QVWebBridgeReply.h"
#include "QVWebViewController/QVWebViewController.h"

OBJC_REGISTER(QVWebCallBackBridge, [](objc::Class* cls) { JQ_NATIVE_HANDLER(cls, QVWebCallBackBridge, successCallBack); });

void QVWebCallBackBridge::successCallBack(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback) {
    auto status = QVBridgeInteger(data, "status");
    // The missing case is tested first because indexing a const object by an absent key is
    // undefined; booleans are refused outright.
    if (!status || data["status"].is_boolean()) return QVBridgeAnswer(callback, QVBridgeReply(500, "参数有误！"));
    auto screen = std::dynamic_pointer_cast<QVWebViewController>(viewController());
    // Another kind of screen has no rendered mark: no reply.
    if (!screen) return;
    screen->setIsSuccess(*status == 200);
    QVBridgeAnswer(callback, QVBridgeReply(200));
}

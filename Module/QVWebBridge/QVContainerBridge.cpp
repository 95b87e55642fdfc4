/*
 * Runs page requests against native UI: leaving the controller that hosts the page, hiding its
 * loading view and setting the application's status bar style. The first two answer 200 even when
 * there is no controller, so that reply does not prove that something was closed or hidden.
 */
#include "QVWebBridge/QVContainerBridge.h"

#include "LWRouter/UIViewController+LWControllerTree.h"
#include "QVWebBridge/QVWebBridgeReply.h"
#include "QVWebViewController/QVWebEmptyView.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIViewController.h"

OBJC_REGISTER(QVContainerBridge, [](objc::Class* cls) {
    JQ_NATIVE_HANDLER(cls, QVContainerBridge, exitWebView);
    JQ_NATIVE_HANDLER(cls, QVContainerBridge, hideLoadingToast);
    JQ_NATIVE_HANDLER(cls, QVContainerBridge, setStatusBarStyle);
});

void QVContainerBridge::exitWebView(const nlohmann::json&, const JQNativeBridgeHandlerResponse& callback) {
    if (auto controller = viewController()) lw_back(controller);
    QVBridgeAnswer(callback, QVBridgeReply(200));
}

void QVContainerBridge::hideLoadingToast(const nlohmann::json&, const JQNativeBridgeHandlerResponse& callback) {
    if (auto controller = viewController()) QVWebToast::hideLoadingInView(controller->view());
    QVBridgeAnswer(callback, QVBridgeReply(200));
}

void QVContainerBridge::setStatusBarStyle(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback) {
    auto style = QVBridgeText(data, "style");
    if (!style) return QVBridgeAnswer(callback, QVBridgeReply(500, "设置失败！"));
    // The style names the background: "dark" gives light content. Other text, an empty one
    // included, gives dark content.
    UIApplication::setStatusBarStyle(*style == "dark" ? UIStatusBarStyle::LightContent : UIStatusBarStyle::DarkContent);
    QVBridgeAnswer(callback, QVBridgeReply(200));
}

/*
 * Sets bouncing on the page's scroll view and answers 200 in each case, even when the data is not
 * an object or there is no web view.
 */
#include "QVWebBridge/QVWebViewConfigBridge.h"

#include "QVWebBridge/QVWebBridgeReply.h"
#include "UIKit/UIScrollView.h"
#include "WebKit/WKWebView.h"

OBJC_REGISTER(QVWebViewConfigBridge, [](objc::Class* cls) { JQ_NATIVE_HANDLER(cls, QVWebViewConfigBridge, closeWebViewBounces); });

void QVWebViewConfigBridge::closeWebViewBounces(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback) {
    if (data.is_object()) {
        auto webView = std::dynamic_pointer_cast<WKWebView>(view());
        auto scroll = webView ? webView->scrollView() : nullptr;
        // closeBounces 1 turns bouncing off; 0 or a missing value turns it on.
        if (scroll) scroll->setBounces(QVBridgeInteger(data, "closeBounces").value_or(0) == 0);
    }
    QVBridgeAnswer(callback, QVBridgeReply(200));
}

// Stands in a content controller for a script message handler, holding it
// weakly: the controller keeps its handlers strongly, and a handler that
// owns the web view would otherwise never be released.
#pragma once

#include <memory>

#include "WebKit/WKScriptMessageHandler.h"

class JQScriptMessageDelegate : public WKScriptMessageHandler {
public:
    explicit JQScriptMessageDelegate(const std::shared_ptr<WKScriptMessageHandler>& delegate)
        : scriptDelegate_(delegate) {}
    std::shared_ptr<WKScriptMessageHandler> scriptDelegate() const { return scriptDelegate_.lock(); }

    void userContentControllerDidReceiveScriptMessage(WKUserContentController* controller,
                                                      const std::shared_ptr<WKScriptMessage>& message) override {
        if (auto delegate = scriptDelegate_.lock()) delegate->userContentControllerDidReceiveScriptMessage(controller, message);
    }

private:
    std::weak_ptr<WKScriptMessageHandler> scriptDelegate_;
};

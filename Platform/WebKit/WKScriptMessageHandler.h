// Receives the messages pages post to a handler name (see
// WKUserContentController::addScriptMessageHandler).
#pragma once

#include <memory>

class WKUserContentController;
class WKScriptMessage;

class WKScriptMessageHandler {
public:
    virtual ~WKScriptMessageHandler() = default;
    // Called on the main thread, once per message, in posting order.
    virtual void userContentControllerDidReceiveScriptMessage(WKUserContentController* userContentController,
                                                              const std::shared_ptr<WKScriptMessage>& message) = 0;
};

// Takes the messages pages post to "WKNativeMethodMessage" and ignores them:
// the name is kept so pages that post to it find a handler.
#pragma once

#include "WebKit/WKScriptMessageHandler.h"

class JQWKCallNativeMethodMessageHandler : public WKScriptMessageHandler {
public:
    void userContentControllerDidReceiveScriptMessage(WKUserContentController*,
                                                      const std::shared_ptr<WKScriptMessage>&) override {}
};

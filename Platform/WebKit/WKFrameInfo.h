// Which frame of a page a navigation or a script message comes from.
#pragma once

#include <memory>

#include "Net/NSURLRequest.h"
#include "Runtime/NSObject.h"
#include "WebKit/WKSecurityOrigin.h"

class WKWebView;

class WKFrameInfo : public NSObject {
    OBJC_CLASS(WKFrameInfo, NSObject)
public:
    WKFrameInfo(bool mainFrame, NSURLRequest request, std::shared_ptr<WKSecurityOrigin> securityOrigin,
                std::weak_ptr<WKWebView> webView, bool senderReported = true)
        : mainFrame_(mainFrame),
          request_(std::move(request)),
          securityOrigin_(std::move(securityOrigin)),
          webView_(std::move(webView)),
          senderReported_(senderReported) {}

    bool isMainFrame() const { return mainFrame_; }
    // The frame's current request (its document's URL).
    const NSURLRequest& request() const { return request_; }
    const std::shared_ptr<WKSecurityOrigin>& securityOrigin() const { return securityOrigin_; }
    std::shared_ptr<WKWebView> webView() const { return webView_.lock(); }

    // Whether the engine said which frame this is. The engine behind this
    // platform names neither the frame that posted a script message nor the
    // frame a navigation runs in. A message posted from a named content world
    // whose scripts all run in the main frame only can only come from the main
    // frame: its frame info is the main frame's committed document and answers
    // true. Any other message's frame info describes the page's main frame as
    // it stands and answers false, as does a navigation's target frame, so a
    // handler that must tell a subframe's message or navigation from the
    // page's own cannot rely on isMainFrame() then.
    bool kvIsSenderFrameReported() const { return senderReported_; }

private:
    bool mainFrame_;
    NSURLRequest request_;
    std::shared_ptr<WKSecurityOrigin> securityOrigin_;
    std::weak_ptr<WKWebView> webView_;
    bool senderReported_;
};

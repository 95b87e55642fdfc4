// What a navigation is about to do, for the navigation policy decision.
#pragma once

#include <memory>

#include "Net/NSURLRequest.h"
#include "Runtime/NSObject.h"
#include "WebKit/WKFrameInfo.h"

enum class WKNavigationType {
    LinkActivated = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = -1,
};

class WKNavigationAction : public NSObject {
    OBJC_CLASS(WKNavigationAction, NSObject)
public:
    WKNavigationAction(NSURLRequest request, WKNavigationType navigationType, std::shared_ptr<WKFrameInfo> targetFrame,
                       bool userInitiated = false)
        : request_(std::move(request)),
          navigationType_(navigationType),
          targetFrame_(std::move(targetFrame)),
          userInitiated_(userInitiated) {}

    const NSURLRequest& request() const { return request_; }
    WKNavigationType navigationType() const { return navigationType_; }
    // The frame that navigates; nullptr when the navigation opens a new window.
    // The engine does not say which frame that is (kvIsSenderFrameReported()
    // is false): a subframe's own navigation looks like the main frame's.
    const std::shared_ptr<WKFrameInfo>& targetFrame() const { return targetFrame_; }
    // Whether the engine ran the navigation under a user gesture (a tap or a
    // key the person made, or a script the app itself ran); false for one a
    // page's script started on its own, from a timer or on load.
    bool kvIsUserInitiated() const { return userInitiated_; }

private:
    NSURLRequest request_;
    WKNavigationType navigationType_;
    std::shared_ptr<WKFrameInfo> targetFrame_;
    bool userInitiated_;
};

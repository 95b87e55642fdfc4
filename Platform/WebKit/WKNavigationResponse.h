// The response a navigation received, for the response policy decision.
#pragma once

#include <memory>

#include "Net/NSURLResponse.h"
#include "Runtime/NSObject.h"

class WKNavigationResponse : public NSObject {
    OBJC_CLASS(WKNavigationResponse, NSObject)
public:
    WKNavigationResponse(std::shared_ptr<NSURLResponse> response, bool forMainFrame, bool canShowMIMEType)
        : response_(std::move(response)), forMainFrame_(forMainFrame), canShowMIMEType_(canShowMIMEType) {}

    // An NSHTTPURLResponse for HTTP(S) loads.
    const std::shared_ptr<NSURLResponse>& response() const { return response_; }
    bool isForMainFrame() const { return forMainFrame_; }
    bool canShowMIMEType() const { return canShowMIMEType_; }

private:
    std::shared_ptr<NSURLResponse> response_;
    bool forMainFrame_;
    bool canShowMIMEType_;
};

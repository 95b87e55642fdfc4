// A web view's history, read when asked (a snapshot of the engine's list at
// the call).
#pragma once

#include <memory>
#include <vector>

#include "Runtime/NSObject.h"
#include "WebKit/WKBackForwardListItem.h"

class WKWebView;

class WKBackForwardList : public NSObject {
    OBJC_CLASS(WKBackForwardList, NSObject)
public:
    explicit WKBackForwardList(std::weak_ptr<WKWebView> webView) : webView_(std::move(webView)) {}

    std::shared_ptr<WKBackForwardListItem> currentItem() const;
    std::shared_ptr<WKBackForwardListItem> backItem() const;
    std::shared_ptr<WKBackForwardListItem> forwardItem() const;
    // 0 the current item, -1 the previous one, 1 the next one.
    std::shared_ptr<WKBackForwardListItem> itemAtIndex(long index) const;
    // Nearest first.
    std::vector<std::shared_ptr<WKBackForwardListItem>> backList() const;
    std::vector<std::shared_ptr<WKBackForwardListItem>> forwardList() const;

private:
    std::weak_ptr<WKWebView> webView_;
};

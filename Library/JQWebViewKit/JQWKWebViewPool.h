// Keeps web views for reuse. Screens take a JQBaseWebView with themselves
// as holder and give it back when they go; a view handed back (or whose
// holder went away) stays idle on the blank reuse page for the next screen.
// An idle view is handed out again only after resting more than 2 seconds;
// a request within that time gets a new view. One view is made ahead right
// after launch.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "JQWebViewKit/JQBaseWebView.h"
#include "Runtime/Runtime.h"

class JQWKWebViewPool : public NSObject {
    OBJC_CLASS(JQWKWebViewPool, NSObject)
public:
    static std::shared_ptr<JQWKWebViewPool> sharedInstance();
    // The shared pool's preparation: when `prepare` is on, a new idle view
    // is made on the main queue.
    static void prepareWebView();

    bool prepare() const { return prepare_; }
    void setPrepare(bool prepare) { prepare_ = prepare; }

    // A view held by `holder` (weakly); nullptr for no holder.
    std::shared_ptr<JQBaseWebView> getReusedWebViewForHolder(const std::shared_ptr<NSObject>& holder);
    // Takes a view back; one the pool never handed out is only logged.
    void recycleReusedWebView(const std::shared_ptr<JQBaseWebView>& webView);
    // Drops every idle view.
    void cleanReusableViews();

    // Copies of the two lists, for inspection.
    std::vector<std::shared_ptr<JQBaseWebView>> visiableWebViewSet() const;
    std::vector<std::shared_ptr<JQBaseWebView>> reusableWebViewSet() const;

private:
    void prepareReuseWebView();
    // Views whose holder is gone become idle.
    void tryCompactWeakHolders();

    bool prepare_ = true;
    mutable std::mutex lock_;
    std::vector<std::shared_ptr<JQBaseWebView>> visiableWebViewSet_;
    std::vector<std::shared_ptr<JQBaseWebView>> reusableWebViewSet_;
};

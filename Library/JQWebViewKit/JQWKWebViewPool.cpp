/*
 * Moves web views between two lists, in use and idle, both guarded by lock_. A request first
 * reclaims views whose holder is gone, then takes the front idle view if it has rested long
 * enough, or makes a new one. Recycling moves a view back to the end of the idle list. The views'
 * own reuse callbacks run after the lock is released, because std::mutex is not recursive and a
 * callback that entered the pool again would deadlock.
 */
#include "JQWebViewKit/JQWKWebViewPool.h"

#include <algorithm>

#include "Dispatch/Dispatch.h"
#include "Dispatch/KVClock.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSNotificationCenter.h"
#include "UIKit/UIApplication.h"

OBJC_REGISTER(JQWKWebViewPool);

namespace {
// The pool makes its first view once the app has finished launching: a
// one-time observer set up when the library is loaded.
const bool launchObserverInstalled = [] {
    // The block exists before addObserverForName returns its token, so both share a heap slot that
    // is filled afterwards; the block needs it to remove its own observer.
    auto token = std::make_shared<std::shared_ptr<NSObject>>();
    *token = NSNotificationCenter::defaultCenter()->addObserverForName(
        UIApplicationDidFinishLaunchingNotification, nullptr, nullptr, [token](const NSNotification&) {
            JQWKWebViewPool::prepareWebView();
            if (*token) NSNotificationCenter::defaultCenter()->removeObserver(*token);
            token->reset();
        });
    return true;
}();
}  // namespace

std::shared_ptr<JQWKWebViewPool> JQWKWebViewPool::sharedInstance() {
    static const std::shared_ptr<JQWKWebViewPool> pool = std::make_shared<JQWKWebViewPool>();
    return pool;
}

void JQWKWebViewPool::prepareWebView() {
    sharedInstance()->prepareReuseWebView();
}

void JQWKWebViewPool::prepareReuseWebView() {
    if (!prepare_) return;
    // Held weakly, so a queued block does not keep the pool alive; if the pool is gone, no view is
    // made.
    std::weak_ptr<JQWKWebViewPool> weakSelf = self_as<JQWKWebViewPool>();
    dispatch_async(dispatch_get_main_queue(), [weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        auto webView = JQBaseWebView::webView();
        std::lock_guard guard(self->lock_);
        self->reusableWebViewSet_.push_back(webView);
    });
}

void JQWKWebViewPool::tryCompactWeakHolders() {
    std::vector<std::shared_ptr<JQBaseWebView>> orphans;
    {
        std::lock_guard guard(lock_);
        for (const auto& view : visiableWebViewSet_) {
            if (!view->holderObject()) orphans.push_back(view);
        }
        // Same test as the loop above, under the same lock, so the views collected there leave
        // this list as they join the idle one.
        std::erase_if(visiableWebViewSet_, [](const auto& view) { return !view->holderObject(); });
        reusableWebViewSet_.insert(reusableWebViewSet_.end(), orphans.begin(), orphans.end());
    }
    // Outside the lock: handing back runs the view's own code.
    for (const auto& view : orphans) view->webViewEndReuse();
}

std::shared_ptr<JQBaseWebView> JQWKWebViewPool::getReusedWebViewForHolder(const std::shared_ptr<NSObject>& holder) {
    if (!holder) return nullptr;
    tryCompactWeakHolders();
    std::shared_ptr<JQBaseWebView> webView;
    bool reused = false;
    {
        std::lock_guard guard(lock_);
        if (!reusableWebViewSet_.empty()) {
            const auto& candidate = reusableWebViewSet_.front();
            const auto rested = candidate->recycleDate();
            // Only the front view is considered. Rested 2.5 seconds, it is taken; at 1.5 seconds,
            // or with no recycle date, it stays and a new view is made.
            if (rested && KVClock::wallNow() - *rested > 2.0) {
                // Copied before the erase, since candidate refers to the element being erased.
                webView = candidate;
                reusableWebViewSet_.erase(reusableWebViewSet_.begin());
                reused = true;
            }
        }
        if (!webView) webView = JQBaseWebView::webView();
        visiableWebViewSet_.push_back(webView);
        // Set before the lock is released; otherwise a compaction on another thread could find no
        // holder and make the view idle at once.
        webView->setHolderObject(holder);
    }
    if (reused) webView->webViewWillReuse();
    return webView;
}

void JQWKWebViewPool::recycleReusedWebView(const std::shared_ptr<JQBaseWebView>& webView) {
    if (!webView) return;
    bool handBack = false;
    {
        std::lock_guard guard(lock_);
        auto it = std::find(visiableWebViewSet_.begin(), visiableWebViewSet_.end(), webView);
        if (it != visiableWebViewSet_.end()) {
            visiableWebViewSet_.erase(it);
            reusableWebViewSet_.push_back(webView);
            // Stays false for a view that is already idle, so a second recycle neither lists it
            // twice nor ends its reuse again.
            handBack = true;
        } else if (std::find(reusableWebViewSet_.begin(), reusableWebViewSet_.end(), webView) ==
                   reusableWebViewSet_.end()) {
            NSLog("WKWebViewPool没有在任何地方使用这个webView");
        }
    }
    if (handBack) webView->webViewEndReuse();
}

void JQWKWebViewPool::cleanReusableViews() {
    tryCompactWeakHolders();
    // Declared outside the locked block so that the last references go, and view destructors run,
    // after the lock is released.
    std::vector<std::shared_ptr<JQBaseWebView>> dropped;
    {
        std::lock_guard guard(lock_);
        dropped.swap(reusableWebViewSet_);
    }
}

std::vector<std::shared_ptr<JQBaseWebView>> JQWKWebViewPool::visiableWebViewSet() const {
    std::lock_guard guard(lock_);
    return visiableWebViewSet_;
}

std::vector<std::shared_ptr<JQBaseWebView>> JQWKWebViewPool::reusableWebViewSet() const {
    std::lock_guard guard(lock_);
    return reusableWebViewSet_;
}

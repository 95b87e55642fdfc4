/*
 * Ties a refresh view to its scroll view in two ways: an observation of the content size that
 * calls contentSizeChanged, and a delegate place for one edge on the scroll view's pull-to-refresh
 * engine. Both bindToEngine and addRefreshViewToScrollView use shared_from_this, so a shared_ptr
 * must own the view before they are called. Assigning an unchanged content size serves as the
 * signal to place the view again.
 */
#include "LWUI/Refresh/LWRefreshView.h"

#include <string>

#include "LWUI/Log/LWUIAdditionalLogger.h"
#include "LWUI/Refresh/MSPullToRefreshDelegate.h"
#include "LWUI/Refresh/UIScrollView+MSPullToRefresh.h"

OBJC_REGISTER(LWRefreshView);

bool LWRefreshView::initWithScrollView(const std::shared_ptr<UIScrollView>&, long, bool, CGFloat) { return true; }

void LWRefreshView::setOriginalContentInset(UIEdgeInsets insets) {
    // Both fields are written before the size is assigned, because the observer it triggers may
    // read them.
    originalContentInset_ = insets;
    originalContentInsetSetted_ = true;
    // Assigning the same size again lets the family place itself with the
    // new base inset at once.
    if (auto scrollView = scrollView_.lock()) scrollView->setContentSize(scrollView->contentSize());
}

LWRefreshView::~LWRefreshView() { stopObservingContentSize(); }

void LWRefreshView::addRefreshViewToScrollView(const std::shared_ptr<UIScrollView>& scrollView) {
    if (!scrollView) return;
    scrollView->addSubview(std::dynamic_pointer_cast<UIView>(shared_from_this()));
    // Ending an earlier observation first means a second call leaves one observer, not two.
    stopObservingContentSize();
    std::weak_ptr<LWRefreshView> weak = std::dynamic_pointer_cast<LWRefreshView>(shared_from_this());
    observedScrollView_ = scrollView;
    contentSizeObservation_ =
        scrollView->addObserverForKeyPath("contentSize", [weak](NSObject&, const objc::KeyValueChange&) {
            if (auto self = weak.lock()) self->contentSizeChanged();
        });
}

void LWRefreshView::stopObservingContentSize() {
    // With a zero token or a scroll view already gone there is nothing to remove, so repeated
    // calls and the destructor can use this method.
    if (auto observed = observedScrollView_.lock(); observed && contentSizeObservation_)
        observed->removeObserver(contentSizeObservation_);
    contentSizeObservation_ = 0;
    observedScrollView_.reset();
}

void LWRefreshView::reassignContentSize() {
    if (auto scrollView = scrollView_.lock()) scrollView->setContentSize(scrollView->contentSize());
}

bool LWRefreshView::checkControllerDirection(MSPullToRefreshController* controller, long direction) const {
    // A null controller fails as well. A bottom view (2) asked about direction 3 logs and answers
    // false.
    if (controller && controller == msRefreshController_.get() && direction == refreshDirection_) return true;
    LWUIAdditionalLogger::logWithLevel(5, familyName(), __LINE__, "LWUI", "%s",
                                       (std::string(familyName()) + ": Wrong parameters in delegate methods.").c_str());
    return false;
}

void LWRefreshView::runRefreshingHandler() {
    if (RefreshingHandler handler = refreshingHandler_) handler(std::dynamic_pointer_cast<LWRefreshView>(shared_from_this()));
}

void LWRefreshView::bindToEngine(const std::shared_ptr<UIScrollView>& scrollView, long direction) {
    auto self = std::dynamic_pointer_cast<MSPullToRefreshDelegate>(shared_from_this());
    std::shared_ptr<MSPullToRefreshController> controller =
        scrollView ? lw_getMSPullToRefreshController(*scrollView) : nullptr;
    // An engine already attached is reused, so views on different edges share it, each as delegate
    // of its own direction. Without a scroll view an engine is still made, but attached to
    // nothing.
    if (controller) {
        setMsRefreshController(controller);
        controller->setDelegateWithDirection(self, direction);
    } else {
        controller = MSPullToRefreshController::create(scrollView, self, direction);
        setMsRefreshController(controller);
        if (scrollView && controller) lw_setMSPullToRefreshController(*scrollView, controller);
    }
}

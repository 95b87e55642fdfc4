#include "LWUI/Refresh/LWRefreshView.h"

OBJC_REGISTER(LWRefreshView);

bool LWRefreshView::initWithScrollView(const std::shared_ptr<UIScrollView>&, long, bool, CGFloat) { return true; }

void LWRefreshView::setOriginalContentInset(UIEdgeInsets insets) {
    originalContentInset_ = insets;
    originalContentInsetSetted_ = true;
    // Assigning the same size again lets the family place itself with the
    // new base inset at once.
    if (auto scrollView = scrollView_.lock()) scrollView->setContentSize(scrollView->contentSize());
}

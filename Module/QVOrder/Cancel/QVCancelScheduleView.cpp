/*
 * Places one grouped table under the navigation bar and gives it the rest of the view, first at
 * construction and again at every layout pass.
 */
#include "QVOrder/Cancel/QVCancelScheduleView.h"

#include "JQFoundation/JQLayout.h"
#include "QVOrder/Models/QVOrderCardSupport.h"

OBJC_REGISTER(QVCancelScheduleView);

QVCancelScheduleView::QVCancelScheduleView(CGRect frame) : UIView(frame) {
    setBackgroundColor(QVOrderPalette(&JQStyleConfiguration::background1));
    const CGFloat top = JQNavigationBarHeight();
    qvTableView_ = std::make_shared<UITableView>(
        CGRectMake(0, top, frame.size.width, frame.size.height - top), UITableViewStyle::Grouped);
    qvTableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    qvTableView_->setBackgroundColor(QVOrderPalette(&JQStyleConfiguration::background1));
    addSubview(qvTableView_);
}

void QVCancelScheduleView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGFloat top = JQNavigationBarHeight();
    // Clamped at zero, because a view shorter than the navigation bar would otherwise give the
    // table a negative height.
    qvTableView_->setFrame(CGRectMake(0, top, bounds().size.width, std::max<CGFloat>(0, bounds().size.height - top)));
}

/*
 * Shows the heading above the search history with a button that asks the delegate to remove all
 * records. The subviews are not made in the constructor but anew on each layout pass, so
 * references to the label or button do not outlast the next one.
 */
#include "QVSearch/Classes/QVSearchRecordsHeaderView.h"

#include "JQStyle/UILabel+StyleSpec.h"
#include "QVSearch/Classes/QVSearchImages.h"

OBJC_REGISTER(QVSearchRecordsHeaderView);

QVSearchRecordsHeaderView::QVSearchRecordsHeaderView(std::string reuseIdentifier)
    : UITableViewHeaderFooterView(std::move(reuseIdentifier)) {}

void QVSearchRecordsHeaderView::layoutSubviews() {
    UITableViewHeaderFooterView::layoutSubviews();
    // Without removing the old pair first, each pass would stack another title and button on the
    // header. A type other than 0 then leaves it empty.
    if (leftTitle_) leftTitle_->removeFromSuperview();
    if (rightBtn_) rightBtn_->removeFromSuperview();
    leftTitle_.reset();
    rightBtn_.reset();
    if (type_ == 0) initSubviewsTypeHistory();
}

void QVSearchRecordsHeaderView::initSubviewsTypeHistory() {
    leftTitle_ = std::make_shared<UILabel>();
    setStyleCodeText(leftTitle_, "12_black_bold", kTitle);
    leftTitle_->sizeToFit();
    CGRect title = leftTitle_->frame();
    title.origin = CGPointMake(15, 12);
    leftTitle_->setFrame(title);
    contentView()->addSubview(leftTitle_);

    rightBtn_ = UIButton::buttonWithType(UIButtonType::Custom);
    const CGFloat width = bounds().size.width;
    // The 8 pt insets leave a 14 pt icon inside the 30 pt touch area, and the added 8 lines the
    // icon up with the 15 pt margin. At a width of 375 the button spans 338 to 368 and the icon
    // ends at 360.
    rightBtn_->setFrame(CGRectMake(width - 15 + 8 - 30, 6, 30, 30));
    rightBtn_->setImage(QVSearchImageNamed("search_home_search_delete_nol"), UIControlStateNormal);
    rightBtn_->setImage(QVSearchImageNamed("search_home_search_delete_sel"), UIControlStateHighlighted);
    rightBtn_->setImageEdgeInsets(UIEdgeInsetsMake(8, 8, 8, 8));
    rightBtn_->setAccessibilityLabel(kDeleteLabel);
    std::weak_ptr<QVSearchRecordsHeaderView> weak =
        std::dynamic_pointer_cast<QVSearchRecordsHeaderView>(shared_from_this());
    rightBtn_->addActionForControlEvents(
        [weak](UIControl&) {
            if (auto self = weak.lock())
                self->clickRemoveHistoryRecords();
        },
        UIControlEventTouchUpInside);
    contentView()->addSubview(rightBtn_);
}

void QVSearchRecordsHeaderView::clickRemoveHistoryRecords() {
    if (auto d = delegate()) d->didRemoveAllHistoryRecords();
}

/*
 * Centres one title label in the header, once at construction and again at each layout pass.
 */
#include "QVCart/QVCartYoulikeHeaderView.h"

#include "QVCart/QVCartStyle.h"

OBJC_REGISTER(QVCartYoulikeHeaderView);

QVCartYoulikeHeaderView::QVCartYoulikeHeaderView(CGRect frame)
    : UICollectionReusableView(frame), titleLabel_(std::make_shared<UILabel>()) {
    setBackgroundColor(UIColor::whiteColor());
    titleLabel_->setText("为您推荐");
    titleLabel_->setFont(UIFont::systemFontOfSize(16));
    titleLabel_->setTextColor(qvcart::hex("333333"));
    titleLabel_->setTextAlignment(NSTextAlignmentCenter);
    addSubview(titleLabel_);
    layoutSubviews();
}

void QVCartYoulikeHeaderView::layoutSubviews() {
    UICollectionReusableView::layoutSubviews();
    // The text is measured at the current width and centred vertically: in a 48-point header, a
    // 20-point text starts at y 14.
    const CGFloat height = titleLabel_->sizeThatFits(CGSizeMake(bounds().size.width, CGFLOAT_MAX)).height;
    titleLabel_->setFrame(CGRectMake(0, (bounds().size.height - height) / 2, bounds().size.width, height));
}

/*
 * Sizes a green pill and the white label over it to the text given, then decides whether the badge
 * shows. Each title sets the badge, pill and label to one shared width, and the number at the
 * start of the text then either hides the badge or starts the pop animation.
 */
#include "QVImagePicker/Controls/QVBadgeLabel.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>

#include "Graphics/NSStringDrawing.h"
#include "Graphics/UIFont.h"
#include "QVImagePicker/Helpers/UIColor+QVImagePicker.h"
#include "UIKit/CALayer.h"

OBJC_REGISTER(QVBadgeLabel);

QVBadgeLabel::QVBadgeLabel(CGRect frame) : UIView(frame) {
    setHidden(true);
    setBackgroundColor(UIColor::clearColor());
    backGroudView_ = std::make_shared<UIView>(CGRectMake(0, 0, 20, 20));
    backGroudView_->setBackgroundColor(zq_hexStringToColor("#1FB823"));
    backGroudView_->layer()->setCornerRadius(10);
    addSubview(backGroudView_);
    badgeLabel_ = std::make_shared<UILabel>(CGRectMake(0, 0, 20, 20));
    badgeLabel_->setTextColor(UIColor::whiteColor());
    badgeLabel_->setFont(UIFont::systemFontOfSize(16));
    badgeLabel_->setTextAlignment(NSTextAlignmentCenter);
    badgeLabel_->setBackgroundColor(UIColor::clearColor());
    addSubview(badgeLabel_);
}

void QVBadgeLabel::setTitle(const std::string& title) {
    const CGFloat textWidth =
        NSStringBoundingRectWithSize(title, CGSizeMake(FLT_MAX, 20), NSStringDrawingTruncatesLastVisibleLine, {})
            .size.width;
    // A text 8 wide gives 17, raised to 20: a circle, as the corner radius is 10. A text 30 wide
    // gives 39, a pill with round ends.
    const CGFloat width = std::max<CGFloat>(20, textWidth + 9);
    setFrame(CGRectMake(frame().origin.x, frame().origin.y, width, 20));
    backGroudView_->setFrame(CGRectMake(0, 0, width, 20));
    badgeLabel_->setFrame(CGRectMake(0, 0, width, 20));
    badgeLabel_->setText(title);
    // An empty text, or one that does not start with a number, reads as 0 and hides the badge too.
    if (std::atol(title.c_str()) <= 0) {
        setHidden(true);
        return;
    }
    setHidden(false);
    backGroudView_->setTransform(CGAffineTransformMakeScale(0, 0));
    // The blocks hold the pill itself, so it lives until the animation ends even if the badge is
    // gone by then.
    auto background = backGroudView_;
    UIView::animateWithDuration(
        0.2, [background] { background->setTransform(CGAffineTransformMakeScale(1.1, 1.1)); },
        [background](bool) {
            UIView::animateWithDuration(0.1, [background] { background->setTransform(CGAffineTransformIdentity); });
        });
}

/*
 * Draws a two-character code from four stacked subviews, with the overlay image added last so that
 * it covers both characters. The code is kept nowhere but in the two labels, and reading it back
 * joins their texts. Setting a code only asks for layout; layoutSubviews then sizes, places and
 * tilts the labels from the current bounds.
 */
#include "JQUI/Popup/JQVerificationCodeView.h"

#include "JQUI/Popup/JQPopupSupport.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "LWCommonUtility/UIView+LWFrame.h"

OBJC_REGISTER(JQVerificationCodeView);

namespace {

// CGAffineTransformMakeRotation takes radians: 15 × π / 180 ≈ 0.2618.
constexpr double kTilt = 0.26179938779916667;  // 15 degrees

}  // namespace

JQVerificationCodeView::JQVerificationCodeView() : JQVerificationCodeView(CGRectZero) {}

JQVerificationCodeView::JQVerificationCodeView(CGRect frame) : UIView(frame) {
    loadSubViews();
    setBackgroundColor(JQStylePaletteColor("brand"));
}

void JQVerificationCodeView::loadSubViews() {
    backgroundImageView_ = std::make_shared<UIImageView>(UIImage_jq_imageNamed("commoditydetail_popup_verify_bg", "JQUI"));
    leftLabel_ = std::make_shared<UILabel>();
    leftLabel_->setFont(jqui::fontWithCode("18_bold"));
    leftLabel_->setTextColor(JQStylePaletteColor("gray1"));
    rightLabel_ = std::make_shared<UILabel>();
    rightLabel_->setTextAlignment(NSTextAlignmentRight);
    rightLabel_->setFont(jqui::fontWithCode("18_bold"));
    rightLabel_->setTextColor(JQStylePaletteColor("gray1"));
    lineationImageView_ =
        std::make_shared<UIImageView>(UIImage_jq_imageNamed("commoditydetail_ic_popup_verify_lineation", "JQUI"));
    addSubview(backgroundImageView_);
    addSubview(leftLabel_);
    addSubview(rightLabel_);
    addSubview(lineationImageView_);
}

void JQVerificationCodeView::setVerificationLeftCodeTextRightCodeText(const std::string& left,
                                                                      const std::string& right) {
    leftLabel_->setText(left);
    leftLabel_->sizeToFit();
    rightLabel_->setText(right);
    rightLabel_->sizeToFit();
    setNeedsLayout();
}

std::string JQVerificationCodeView::verificationCodeText() const { return leftLabel_->text() + rightLabel_->text(); }

void JQVerificationCodeView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect bounds = this->bounds();
    backgroundImageView_->setFrame(bounds);
    lineationImageView_->setFrame(bounds);

    // Each pass starts from the labels' upright, fitted size, so that passes
    // repeat the same placement.
    for (const auto& label : {leftLabel_, rightLabel_}) {
        // The last pass's tilt must come off first, because UIKit leaves a view's frame undefined
        // under a transform other than the identity.
        label->setTransform(CGAffineTransformIdentity);
        const CGSize fitted = label->sizeThatFits(CGSizeZero);
        label->setBounds(CGRectMake(0, 0, fitted.width, fitted.height));
    }
    const CGFloat height = bounds.size.height;
    // The left character sits 3 points lower than the right: at height 40 their middles are 23 and
    // 20.
    lw_setMiddleY(*leftLabel_, height / 2 + 3);
    lw_setX(*leftLabel_, bounds.origin.x + 21);
    lw_setMiddleY(*rightLabel_, height / 2);
    lw_setTail(*rightLabel_, bounds.size.width - 21);

    // Tilting waits until both labels are placed. A positive angle turns clockwise in UIKit's
    // coordinates.
    leftLabel_->setTransform(CGAffineTransformMakeRotation(kTilt));
    rightLabel_->setTransform(CGAffineTransformMakeRotation(-kTilt));

    // A bounds change keeps the centre, so a left label 22 high gives the right one a width of 27
    // around the same middle. Its right-aligned text moves with the new right edge.
    CGRect rightBounds = rightLabel_->bounds();
    rightBounds.size.width = leftLabel_->bounds().size.height + 5;
    rightLabel_->setBounds(rightBounds);
}

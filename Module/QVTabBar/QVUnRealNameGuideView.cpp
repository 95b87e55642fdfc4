/*
 * Lays out a speech bubble made of a rounded label and an arrow near its lower right. The width
 * follows the label's text while the height is fixed, and sizing and layout share one measuring
 * helper so that they agree. The owner should give the view the size from sizeThatFits, because
 * the label is placed by its text but the arrow by the view's bounds.
 */
#include "QVTabBar/QVUnRealNameGuideView.h"

#include "JQStyle/JQStyleSpec.h"
#include "QVTabBar/QVTabBarIcons.h"

OBJC_REGISTER(QVUnRealNameGuideView);

namespace {
constexpr CGFloat kHeight = 52;
constexpr CGFloat kLabelHeight = 28;
constexpr CGFloat kLabelExtraWidth = 26;
constexpr CGFloat kArrowWidth = 13;
constexpr CGFloat kArrowHeight = 15;
constexpr CGFloat kArrowBottomInset = 5;
constexpr CGFloat kArrowRightInset = 18;

// The label's fitted size with the extra width the design adds around the text.
CGSize labelFittedSize(const UILabel& label) {
    // Measuring without limits gives the text's natural one-line width. The extra 26 leaves 13
    // points on each side of the centred text, so a text 100 wide gives a label 126 wide.
    CGSize size = label.sizeThatFits(CGSizeMake(CGFLOAT_MAX, CGFLOAT_MAX));
    size.width += kLabelExtraWidth;
    return size;
}
}  // namespace

QVUnRealNameGuideView::QVUnRealNameGuideView(CGRect frame) : UIView(frame) { setupViews(); }

void QVUnRealNameGuideView::setupViews() {
    addSubview(tipsLab());
    addSubview(arrowImageV());
}

// The getter is const and fills a mutable member, which lets the const sizeThatFits measure the
// label even before it has been shown.
const std::shared_ptr<UILabel>& QVUnRealNameGuideView::tipsLab() const {
    if (!tipsLab_) {
        tipsLab_ = std::make_shared<UILabel>();
        JQStyleSpec::setLabelStyleWithCodeText(tipsLab_, "12_black_bold", kTipsText);
        tipsLab_->setTextAlignment(NSTextAlignmentCenter);
        tipsLab_->setBackgroundColor(UIColor::colorWithRed(1.0, 0.792156862745098, 0.33725490196078434, 0.7));
        tipsLab_->layer()->setCornerRadius(13);
        // Clipping makes the rounded corners cut the label's background as well.
        tipsLab_->setClipsToBounds(true);
    }
    return tipsLab_;
}

const std::shared_ptr<UIImageView>& QVUnRealNameGuideView::arrowImageV() const {
    if (!arrowImageV_) {
        arrowImageV_ = std::make_shared<UIImageView>();
        arrowImageV_->setImage(QVTabBarArrowImage());
    }
    return arrowImageV_;
}

// The proposed size is ignored, so the bubble never shrinks or wraps to fit a narrow space.
CGSize QVUnRealNameGuideView::sizeThatFits(CGSize) const { return CGSizeMake(labelFittedSize(*tipsLab()).width, kHeight); }

void QVUnRealNameGuideView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGSize label = labelFittedSize(*tipsLab());
    tipsLab()->setFrame(CGRectMake(0, 0, label.width, kLabelHeight));
    const CGSize size = bounds().size;
    // For bounds of 126 x 52 the arrow's x is 126 - 18 - 13 = 95 and its y is 52 - 5 - 15 = 32,
    // which is 4 points below the label's lower edge at 28.
    arrowImageV()->setFrame(CGRectMake(size.width - kArrowRightInset - kArrowWidth,
                                       size.height - kArrowBottomInset - kArrowHeight, kArrowWidth, kArrowHeight));
}

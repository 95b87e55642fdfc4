/*
 * Builds three small views from fixed point sizes. The city bar frames its subviews itself
 * whenever its text changes, while the bubble and the section header place theirs in
 * layoutSubviews. The bubble measures its message once, in the constructor, and takes its own
 * width from that measurement.
 */
#include "QVShop/QVChangeShopViews.h"

#include "JQStyle/JQStyleSpec.h"
#include "JQStyle/UILabel+StyleSpec.h"
#include "Graphics/UIBezierPath.h"
#include "UIKit/CAShapeLayer.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVCitySwitchView);
OBJC_REGISTER(QVChangeShopBubbleView);
OBJC_REGISTER(QVChangeShopHeaderView);

namespace {

std::shared_ptr<UILabel> changeShopViewLabel(const char* code) {
    auto label = std::make_shared<UILabel>();
    setStyleCode(label, code);
    return label;
}

// Shared by the bubble's box and arrow so that they read as one shape. The colour is translucent,
// so an overlap would show as a darker strip; the frames avoid it by ending the arrow where the
// box starts, at 8.5.
const UIColor& changeShopBubbleColour() {
    static const UIColor colour = UIColor::colorWithRed(12 / 255.0, 12 / 255.0, 12 / 255.0, 0.6);
    return colour;
}

}  // namespace

QVCitySwitchView::QVCitySwitchView()
    : UIView(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, viewHeight())),
      cityNameLabel_(changeShopViewLabel("14_black_bold")),
      lbsImageView_(std::make_shared<UIImageView>(JQStyleSpec::getImageWithName("lbs_ic"))),
      dropdownImageView_(std::make_shared<UIImageView>(JQStyleSpec::getImageWithName("dropdown_arrow_ic"))) {
    setBackgroundColor(UIColor::whiteColor());
    setClipsToBounds(true);
    addSubview(lbsImageView_);
    addSubview(cityNameLabel_);
    addSubview(dropdownImageView_);
    layOut();
}

void QVCitySwitchView::updateWithModel(const std::string& text) {
    cityNameLabel_->setText(text);
    layOut();
}

// The order matters, since each frame starts from the right edge of the one before. The icon spans
// 15 to 30, so the name starts at 34; a name 60 wide ends at 94 and puts the arrow at 98.
void QVCitySwitchView::layOut() {
    // Half of viewHeight(), so the two must change together.
    constexpr CGFloat middle = 22;
    lbsImageView_->setFrame(CGRectMake(15, middle - 7.5, 15, 15));
    cityNameLabel_->sizeToFit();
    const CGSize name = cityNameLabel_->frame().size;
    cityNameLabel_->setFrame(CGRectMake(CGRectGetMaxX(lbsImageView_->frame()) + 4, middle - name.height / 2, name.width,
                                        name.height));
    dropdownImageView_->setFrame(CGRectMake(CGRectGetMaxX(cityNameLabel_->frame()) + 4, middle - 2.5, 9, 5));
}

QVChangeShopBubbleView::QVChangeShopBubbleView(const std::optional<std::string>& message)
    : msgLabel_(changeShopViewLabel("14_white_regular")), bgView_(std::make_shared<UIView>()), arrowView_(std::make_shared<UIView>()) {
    msgLabel_->setText(message.value_or(""));
    msgLabel_->sizeToFit();
    bgView_->setBackgroundColor(changeShopBubbleColour());
    bgView_->layer()->setCornerRadius(4);
    bgView_->setClipsToBounds(true);
    bgView_->addSubview(msgLabel_);

    auto triangle = CAShapeLayer::layer();
    auto path = UIBezierPath::bezierPath();
    // The base lies on the arrow view's bottom edge and the tip is at x 20.5. These points are
    // fixed, so the arrow stays near the left end however long the message is.
    path.moveToPoint(CGPointMake(12, 8.5));
    path.addLineToPoint(CGPointMake(29, 8.5));
    path.addLineToPoint(CGPointMake(20.5, 0));
    path.closePath();
    triangle->path = path.CGPath();
    triangle->fillColor = changeShopBubbleColour().CGColor();
    triangle->strokeColor = std::nullopt;
    arrowView_->layer()->addSublayer(triangle);

    addSubview(arrowView_);
    addSubview(bgView_);
    // Has to follow sizeToFit above, because viewWidth() reads the label's measured frame.
    setFrame(CGRectMake(0, 0, viewWidth(), viewHeight()));
}

CGFloat QVChangeShopBubbleView::viewWidth() const { return msgLabel_->frame().size.width + 30; }

void QVChangeShopBubbleView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGSize size = bounds().size;
    arrowView_->setFrame(CGRectMake(0, 0, size.width, arrowViewHeight()));
    // At the height set by the constructor the box starts at 48.5 - 40 = 8.5, just under the
    // arrow.
    bgView_->setFrame(CGRectMake(0, size.height - 40, size.width, 40));
    // In the box's own coordinates, where 20 is half its height.
    msgLabel_->setCenter(CGPointMake(size.width / 2, 20));
}

QVChangeShopHeaderView::QVChangeShopHeaderView(std::string reuseIdentifier)
    : UITableViewHeaderFooterView(std::move(reuseIdentifier)), titleLabel_(changeShopViewLabel("12_gray2_regular")) {
    contentView()->addSubview(titleLabel_);
}

void QVChangeShopHeaderView::setTitle(const std::string& title) {
    title_ = title;
    titleLabel_->setText(title);
    // The new text may need another width, so the label is measured and placed again in the next
    // layout pass.
    setNeedsLayout();
}

void QVChangeShopHeaderView::layoutSubviews() {
    UITableViewHeaderFooterView::layoutSubviews();
    titleLabel_->sizeToFit();
    const CGSize size = titleLabel_->frame().size;
    titleLabel_->setFrame(CGRectMake(15, (bounds().size.height - size.height) / 2, size.width, size.height));
}

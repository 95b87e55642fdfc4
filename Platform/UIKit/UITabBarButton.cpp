/*
 * Shows one bar item as an image, a title and a badge. kvConfigure makes the three subviews on its
 * first call and then copies the item's current state into them; layoutSubviews places them. The
 * bar repeats kvConfigure at each of its layouts, so it has to be cheap to run again.
 */
#include "UIKit/UITabBarButton.h"

#include <algorithm>

OBJC_REGISTER(UITabBarButton);

void UITabBarButton::kvConfigure(const std::shared_ptr<UITabBarItem>& item, bool selected, const UIColor& selectedColor,
                                 const UIColor& unselectedColor) {
    item_ = item;
    // The three subviews are made together, so label_ stands for all of them in the null checks.
    if (!label_) {
        imageView_ = std::make_shared<UIImageView>();
        imageView_->setContentMode(UIViewContentMode::Center);
        addSubview(imageView_);
        label_ = std::make_shared<UILabel>();
        label_->setFont(UIFont::systemFontOfSizeWeight(10, UIFontWeightMedium));
        label_->setTextAlignment(NSTextAlignmentCenter);
        addSubview(label_);
        badge_ = std::make_shared<UILabel>();
        badge_->setFont(UIFont::systemFontOfSize(13));
        badge_->setTextColor(UIColor::whiteColor());
        badge_->setTextAlignment(NSTextAlignmentCenter);
        badge_->setClipsToBounds(true);
        addSubview(badge_);
    }
    setSelected(selected);
    setEnabled(item->isEnabled());
    // Text and color are written only when they differ, which spares the label needless changes on
    // repeated calls.
    if (label_->text() != item->title()) label_->setText(item->title());
    const UIColor color = selected ? selectedColor : unselectedColor;
    if (label_->textColor() != color) label_->setTextColor(color);
    imageView_->setImage(selected ? item->selectedImage() : item->image());
    const auto& badge = item->badgeValue();
    // A missing value hides the badge; an empty string still shows it, without text.
    badge_->setHidden(!badge.has_value());
    if (badge && badge_->text() != *badge) badge_->setText(*badge);
    badge_->setBackgroundColor(item->badgeColor().value_or(UIColor::colorWithRed(1, 59.0 / 255, 48.0 / 255, 1)));
    setNeedsLayout();
}

void UITabBarButton::layoutSubviews() {
    UIControl::layoutSubviews();
    // Layout may run before the first kvConfigure, when there is nothing to place.
    if (!label_) return;
    const CGRect b = bounds();
    auto item = item_.lock();
    const UIOffset adjust = item ? item->titlePositionAdjustment() : UIOffsetZero;
    const CGSize is = imageView_->image() ? imageView_->image()->size() : CGSizeMake(0, 0);
    // Centers the image at its own size: 25 wide in a 97.5-wide button gives x = 36.25.
    imageView_->setFrame(CGRectMake((b.size.width - is.width) / 2, 4, is.width, is.height));
    const CGSize ls = label_->sizeThatFits(CGSizeZero);
    label_->setFrame(CGRectMake(adjust.horizontal, 35 + adjust.vertical, b.size.width, ls.height));
    if (!badge_->isHidden()) {
        CGSize s = badge_->sizeThatFits(CGSizeZero);
        // Text 7 wide gives max(18, 17) = 18, a circle with the corner radius of 9; text 20 wide
        // gives a pill of 30.
        s.width = std::max<CGFloat>(18, s.width + 10);
        s.height = 18;
        badge_->setFrame(CGRectMake(b.size.width / 2 + 6, 2, s.width, s.height));
        badge_->layer()->setCornerRadius(9);
    }
}

std::string UITabBarButton::accessibilityLabel() const {
    std::string own = UIView::accessibilityLabel();
    // The button's own label wins, then the item's accessibility label, then its title.
    if (!own.empty()) return own;
    auto item = item_.lock();
    if (!item) return {};
    return item->accessibilityLabel().empty() ? item->title() : item->accessibilityLabel();
}

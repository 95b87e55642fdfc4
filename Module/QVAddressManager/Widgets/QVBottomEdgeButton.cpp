/*
 * Paints the button by state and places its title and image by hand. The colour setters and state
 * changes end in redraw, which picks the colours for the current state, while layoutSubviews
 * centres the content and rounds the ends. Touch handling can widen the active area and keep
 * touches from passing through.
 */
#include "QVAddressManager/Widgets/QVBottomEdgeButton.h"

#include <cmath>

#include "JQFoundation/UIColor+JQHex.h"
#include "JQUI/Views/UIButton+JQEnlargeEdge.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIWindow.h"

OBJC_REGISTER(QVBottomEdgeButton);

void QVBottomEdgeButton::redraw() {
    std::optional<UIColor> background, border;
    // Pressed wins over disabled, and disabled over selected.
    if (isHighlighted()) {
        background = highlightedBackgroundColor_;
        if (!background && normalBackgroundColor_) background = normalBackgroundColor_->colorWithAlphaComponent(0.8);
        border = highlightedBorderColor_;
    } else if (!isEnabled()) {
        background = disabledBackgroundColor_;
        border = disabledBorderColor_;
    } else if (isSelected()) {
        background = selectedBackgroundColor_;
        border = selectedBorderColor_;
    } else {
        background = normalBackgroundColor_;
        border = normalBorderColor_;
    }
    // A state without a colour of its own leaves the last one painted in place; it does not return
    // to the normal colour.
    if (background) setBackgroundColor(background);
    if (border) layer()->setBorderColor(border->CGColor());
}

void QVBottomEdgeButton::setHighlighted(bool highlighted) {
    // The base class goes first because redraw reads the state back from it.
    UIButton::setHighlighted(highlighted);
    redraw();
}

void QVBottomEdgeButton::setSelected(bool selected) {
    UIButton::setSelected(selected);
    redraw();
}

void QVBottomEdgeButton::setEnabled(bool enabled) {
    UIButton::setEnabled(enabled);
    redraw();
    if (enabled) setAlpha(1);
    else if (disabledAlpha != 0) setAlpha(disabledAlpha);
}

void QVBottomEdgeButton::applyGoldWithRoundCornerStyle() {
    setNormalBackgroundColor(UIColor_colorWithHexString("C5A866", 1));
    roundCornerEnabled = true;
    // The corner radius depends on the height, so it is set during layout.
    setNeedsLayout();
}

void QVBottomEdgeButton::layoutSubviews() {
    UIButton::layoutSubviews();
    CGFloat lift = 0;
    // Half the inset is enough to shift the centre: an inset of 34 lifts the content by 17.
    if (adapteSafeAreaBottom)
        if (auto window = UIApplication::keyWindow()) lift = window->safeAreaInsets().bottom / 2;
    const CGFloat width = bounds().size.width;
    auto title = titleLabel();
    auto image = imageView();
    const CGFloat t = title ? title->frame().size.width : 0;
    const CGFloat i = image && image->image() ? image->frame().size.width : 0;
    const CGFloat m = labelAndImageMargin;
    const CGFloat centreY = bounds().size.height / 2 - lift;
    CGRect titleFrame = title ? title->frame() : CGRectZero;
    CGRect imageFrame = image ? image->frame() : CGRectZero;
    // A positive margin puts the title first, otherwise the image leads and the gap is -m. With
    // width 300, image 20 and title 60, m = 10 gives title x 105 and image x 175; m = -10 gives
    // image x 105 and title x 135.
    if (m > 0) {
        titleFrame.origin.x = (width - i - t - m) / 2;
        imageFrame.origin.x = CGRectGetMaxX(titleFrame) + m;
    } else {
        imageFrame.origin.x = (width - i - t + m) / 2;
        titleFrame.origin.x = imageFrame.origin.x + i - m;
    }
    titleFrame.origin.y = centreY - titleFrame.size.height / 2;
    imageFrame.origin.y = centreY - imageFrame.size.height / 2;
    if (title) title->setFrame(CGRectIntegral(titleFrame));
    if (image && image->image()) image->setFrame(imageFrame);
    if (roundCornerEnabled) {
        layer()->setCornerRadius(bounds().size.height / 2);
        setClipsToBounds(true);
    }
}

bool QVBottomEdgeButton::pointInside(CGPoint point, UIEvent* event) const {
    // Positive insets enlarge the touch area: with a left inset of 10, x = -5 is still inside.
    const UIEdgeInsets inset = customTouchInset(*this);
    const CGSize size = bounds().size;
    return point.x > -inset.left && point.y > -inset.top && point.y < size.height + inset.bottom &&
           point.x < size.width + inset.right;
}

std::shared_ptr<UIView> QVBottomEdgeButton::hitTest(CGPoint point, UIEvent* event) {
    if (!needBlockNextResponder) return UIButton::hitTest(point, event);
    if (isHidden() || alpha() <= 0.01 || !pointInside(point, event)) return nullptr;
    const auto& views = subviews();
    // Later subviews lie on top, so they are asked first.
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        const CGPoint converted = (*it)->convertPointFromView(point, this);
        if (auto hit = (*it)->hitTest(converted, event)) return hit;
    }
    // Returned even while disabled, so the touch does not reach a view behind the button.
    return self_as<UIView>();
}

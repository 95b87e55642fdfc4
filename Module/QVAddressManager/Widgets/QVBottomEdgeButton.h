// The action button along the bottom of a screen ("+添加地址", "保存"):
// background and border colours per state (pressed falls back to the normal
// colour at 80 %), an alpha while disabled, rounded ends, and content lifted
// clear of the home-indicator area when it reaches into it.
#pragma once

#include <any>
#include <optional>

#include "UIKit/UIButton.h"

class QVBottomEdgeButton : public UIButton {
    OBJC_CLASS(QVBottomEdgeButton, UIButton)
public:
    using UIButton::UIButton;

    void setNormalBackgroundColor(std::optional<UIColor> c) { normalBackgroundColor_ = c; redraw(); }
    void setHighlightedBackgroundColor(std::optional<UIColor> c) { highlightedBackgroundColor_ = c; redraw(); }
    void setSelectedBackgroundColor(std::optional<UIColor> c) { selectedBackgroundColor_ = c; redraw(); }
    void setDisabledBackgroundColor(std::optional<UIColor> c) { disabledBackgroundColor_ = c; redraw(); }
    void setNormalBorderColor(std::optional<UIColor> c) { normalBorderColor_ = c; redraw(); }
    void setHighlightedBorderColor(std::optional<UIColor> c) { highlightedBorderColor_ = c; redraw(); }
    void setSelectedBorderColor(std::optional<UIColor> c) { selectedBorderColor_ = c; redraw(); }
    void setDisabledBorderColor(std::optional<UIColor> c) { disabledBorderColor_ = c; redraw(); }
    const std::optional<UIColor>& normalBackgroundColor() const { return normalBackgroundColor_; }

    bool needBlockNextResponder = false;
    CGFloat labelAndImageMargin = 0;
    CGFloat disabledAlpha = 0;
    bool adapteSafeAreaBottom = false;
    bool roundCornerEnabled = false;
    std::any model;

    void setHighlighted(bool highlighted) override;
    void setSelected(bool selected) override;
    void setEnabled(bool enabled) override;

    // The brand's gold ("C5A866") with rounded ends.
    void applyGoldWithRoundCornerStyle();

    void layoutSubviews() override;
    bool pointInside(CGPoint point, UIEvent* event) const override;
    std::shared_ptr<UIView> hitTest(CGPoint point, UIEvent* event) override;

private:
    void redraw();

    std::optional<UIColor> normalBackgroundColor_, highlightedBackgroundColor_, selectedBackgroundColor_,
        disabledBackgroundColor_;
    std::optional<UIColor> normalBorderColor_, highlightedBorderColor_, selectedBorderColor_, disabledBorderColor_;
};

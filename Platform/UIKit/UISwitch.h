// The on/off switch: a tap toggles it and sends ValueChanged.
#pragma once

#include "UIKit/UIControl.h"

class UISwitch : public UIControl {
    OBJC_CLASS(UISwitch, UIControl)
public:
    UISwitch();
    explicit UISwitch(CGRect frame);

    bool isOn() const { return on_; }
    // Goes through the two-argument form, so both share its early return for an unchanged value.
    void setOn(bool on) { setOn(on, false); }
    // Set by code: no ValueChanged.
    void setOn(bool on, bool animated);
    std::optional<UIColor> onTintColor() const { return onTintColor_; }
    // Asks for a redraw even when the color is the same; an empty optional clears the tint.
    void setOnTintColor(std::optional<UIColor> c) { onTintColor_ = std::move(c); setNeedsDisplay(); }
    std::optional<UIColor> thumbTintColor() const { return thumbTintColor_; }
    void setThumbTintColor(std::optional<UIColor> c) { thumbTintColor_ = std::move(c); setNeedsDisplay(); }

    // 51 x 31, whatever the frame asks.
    CGSize sizeThatFits(CGSize size) const override { return CGSizeMake(51, 31); }
    CGSize intrinsicContentSize() const override { return CGSizeMake(51, 31); }
    void endTrackingWithTouch(UITouch* touch, UIEvent* event) override;

private:
    // Starts off, so setOn(false) on a new switch returns early.
    bool on_ = false;
    // Empty means no tint was set, and the getter passes that on without a default.
    std::optional<UIColor> onTintColor_;
    std::optional<UIColor> thumbTintColor_;
};

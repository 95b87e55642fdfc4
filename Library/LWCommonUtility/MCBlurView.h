// A blurred background: a view whose content is the blur of what lies
// behind it, dark (style 1) or extra light (any other style). The blurring
// layer is `bgView`, which clips to its bounds and follows the view's
// bounds on layout; `maskView`, when someone sets it, does the same.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "Graphics/UIColor.h"
#include "LWCommonUtility/LWBlurEffectView.h"
#include "UIKit/UIView.h"

class MCBlurView : public UIView {
    OBJC_CLASS(MCBlurView, UIView)
public:
    MCBlurView(uint64_t style, CGRect frame);
    explicit MCBlurView(CGRect frame) : MCBlurView(0, frame) {}
    explicit MCBlurView(uint64_t style) : MCBlurView(style, CGRectZero) {}

    // 1 dark, any other value light; fixed at creation.
    uint64_t style() const { return style_; }
    const std::shared_ptr<LWBlurEffectView>& bgView() const { return bgView_; }
    std::shared_ptr<UIView> maskView() const { return maskView_; }
    void setMaskView(std::shared_ptr<UIView> view) { maskView_ = std::move(view); setNeedsLayout(); }

    // The effect view's tint colour.
    std::optional<UIColor> blurTintColor() const;
    void setBlurTintColor(std::optional<UIColor> color);
    // Only a background without blur would use it: always nil, and setting it
    // changes nothing.
    std::optional<UIColor> unblurTintColor() const { return std::nullopt; }
    void setUnblurTintColor(std::optional<UIColor>) {}

    void layoutSubviews() override;

private:
    uint64_t style_;
    std::shared_ptr<LWBlurEffectView> bgView_;
    std::shared_ptr<UIView> maskView_;
};

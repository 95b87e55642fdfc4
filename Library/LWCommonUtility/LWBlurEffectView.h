#pragma once

#include <optional>

#include "Graphics/UIColor.h"
#include "UIKit/UIView.h"

// The view that blurs what is drawn behind it (the platform's visual-effect
// view stand-in): a Gaussian blur over the pixels under its bounds, then a
// wash of the style's colour (dark or extra light) and the tint colour.
class LWBlurEffectView : public UIView {
    OBJC_CLASS(LWBlurEffectView, UIView)
public:
    enum class Style { Dark, ExtraLight };
    explicit LWBlurEffectView(Style style);
    Style style() const { return style_; }
    // The blur radius in points.
    static constexpr CGFloat kBlurRadius = 10;

    // A colour laid over the blur (nullopt: none).
    std::optional<UIColor> effectTintColor() const { return tint_; }
    void setEffectTintColor(std::optional<UIColor> color);

    void drawRect(CGRect rect) override;

private:
    Style style_;
    std::optional<UIColor> tint_;
};

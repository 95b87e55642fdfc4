// The app's button: background and border colours follow the control state
// from per-state colour fields; it can fade itself when disabled, place its
// image on either side of its title with a fixed gap, enlarge its touch area
// (customTouchInset) and optionally take every touch inside it.
#pragma once

#include <any>
#include <memory>
#include <optional>

#include "JQUI/Views/UIButton+JQEnlargeEdge.h"
#include "UIKit/UIButton.h"
#include "Graphics/UIColor.h"

class JQButton : public UIButton {
    OBJC_CLASS(JQButton, UIButton)
public:
    JQButton() = default;
    explicit JQButton(CGRect frame) : UIButton(frame) {}

    // ---------------------------------------------------------------- state colours
    // Each setter stores the colour and redraws.
    const std::optional<UIColor>& normalBackgroundColor() const { return normalBackgroundColor_; }
    void setNormalBackgroundColor(std::optional<UIColor> c);
    const std::optional<UIColor>& highlightedBackgroundColor() const { return highlightedBackgroundColor_; }
    void setHighlightedBackgroundColor(std::optional<UIColor> c);
    const std::optional<UIColor>& selectedBackgroundColor() const { return selectedBackgroundColor_; }
    void setSelectedBackgroundColor(std::optional<UIColor> c);
    const std::optional<UIColor>& disabledBackgroundColor() const { return disabledBackgroundColor_; }
    void setDisabledBackgroundColor(std::optional<UIColor> c);
    const std::optional<UIColor>& normalBorderColor() const { return normalBorderColor_; }
    void setNormalBorderColor(std::optional<UIColor> c);
    const std::optional<UIColor>& highlightedBorderColor() const { return highlightedBorderColor_; }
    void setHighlightedBorderColor(std::optional<UIColor> c);
    const std::optional<UIColor>& selectedBorderColor() const { return selectedBorderColor_; }
    void setSelectedBorderColor(std::optional<UIColor> c);
    const std::optional<UIColor>& disabledBorderColor() const { return disabledBorderColor_; }
    void setDisabledBorderColor(std::optional<UIColor> c);

    // Applies the colours of the current state: highlighted, else disabled,
    // else selected, else normal. A missing colour leaves the current one.
    void redraw();

    // ---------------------------------------------------------------- other fields
    // When true the button answers hit tests itself and swallows every touch
    // inside its area, even while disabled.
    bool needBlockNextResponder() const { return needBlockNextResponder_; }
    void setNeedBlockNextResponder(bool v) { needBlockNextResponder_ = v; }
    // Gap between title and image: > 0 title then image, < 0 image then title.
    double labelAndImageMargin() const { return labelAndImageMargin_; }
    void setLabelAndImageMargin(double m) { labelAndImageMargin_ = m; setNeedsLayout(); }
    // Alpha while disabled; 0 leaves the alpha alone.
    double disabledAlpha() const { return disabledAlpha_; }
    void setDisabledAlpha(double a) { disabledAlpha_ = a; }
    // A free slot for the caller's object.
    const std::any& model() const { return model_; }
    void setModel(std::any model) { model_ = std::move(model); }

    // ---------------------------------------------------------------- overrides
    void setHighlighted(bool highlighted) override;
    void setSelected(bool selected) override;
    void setEnabled(bool enabled) override;
    bool pointInside(CGPoint point, UIEvent* event) const override;
    std::shared_ptr<UIView> hitTest(CGPoint point, UIEvent* event) override;
    void layoutSubviews() override;

    // Title/image edge insets for a title left of its image / above it.
    void layoutLeftTitleRightImageWithSpace(int space);
    void layoutTopTitleBottomImageWithSpace(int space);

    // ---------------------------------------------------------------- factories
    // Each makes a button of class T (JQButton or a subclass) with the
    // standard look; the border is one pixel wide, the corner radius 2 and
    // the layer clips, unless the look says otherwise.
    template <class T = JQButton> static std::shared_ptr<T> jq_BlackHollowButton() { return styled<T>(&applyBlackHollow); }
    template <class T = JQButton> static std::shared_ptr<T> jq_BlackHollowClearButton() { return styled<T>(&applyBlackHollowClear); }
    template <class T = JQButton> static std::shared_ptr<T> jq_BlackHollowButtonWithRedHighted() { return styled<T>(&applyBlackHollowWithRedHighted); }
    template <class T = JQButton> static std::shared_ptr<T> jq_BlackHollowButtonWithSelecteState() { return styled<T>(&applyBlackHollowWithSelecteState); }
    template <class T = JQButton> static std::shared_ptr<T> jq_RedHollowButtonWithSelecteState() { return styled<T>(&applyRedHollowWithSelecteState); }
    template <class T = JQButton> static std::shared_ptr<T> jq_RedHollowButton() { return styled<T>(&applyRedHollow); }
    template <class T = JQButton> static std::shared_ptr<T> jq_RedClearHollowButton() { return styled<T>(&applyRedClearHollow); }
    template <class T = JQButton> static std::shared_ptr<T> jq_RedClearHollowButtonMailLogin() { return styled<T>(&applyRedClearHollowMailLogin); }
    template <class T = JQButton> static std::shared_ptr<T> jq_YellowHollowButton() { return styled<T>(&applyYellowHollow); }
    template <class T = JQButton> static std::shared_ptr<T> jq_YellowFillButton() { return styled<T>(&applyYellowFill); }
    template <class T = JQButton> static std::shared_ptr<T> jq_RedFillButton() { return styled<T>(&applyRedFill); }
    template <class T = JQButton> static std::shared_ptr<T> jq_LightRedHollowButton() { return styled<T>(&applyLightRedHollow); }
    template <class T = JQButton> static std::shared_ptr<T> jq_RedButtonWhiteWhenDisable() { return styled<T>(&applyRedButtonWhiteWhenDisable); }
    template <class T = JQButton> static std::shared_ptr<T> jq_blueButtonWhiteWhenDisable() { return styled<T>(&applyBlueButtonWhiteWhenDisable); }
    template <class T = JQButton> static std::shared_ptr<T> jq_newAddressButton() { return styled<T>(&applyNewAddress); }
    template <class T = JQButton> static std::shared_ptr<T> jq_redeemButton() { return styled<T>(&applyRedeem); }
    template <class T = JQButton> static std::shared_ptr<T> jq_goldenFillButton() { return styled<T>(&applyGoldenFill); }
    // White fill, F9F9F9 when highlighted, titles in `titleColor`; no border,
    // radius or clipping.
    template <class T = JQButton>
    static std::shared_ptr<T> jq_GrayFillButton(const UIColor& titleColor) {
        auto button = std::make_shared<T>();
        applyGrayFill(*button, titleColor);
        return button;
    }

    // Image buttons sized to fit their image.
    template <class T = JQButton>
    static std::shared_ptr<T> jq_buttonWithImage(std::shared_ptr<UIImage> image) {
        return jq_buttonWithImage<T>(std::move(image), nullptr);
    }
    template <class T = JQButton>
    static std::shared_ptr<T> jq_buttonWithImage(std::shared_ptr<UIImage> image, std::shared_ptr<UIImage> highlightImage) {
        auto button = std::make_shared<T>();
        button->setImage(std::move(image), UIControlStateNormal);
        if (highlightImage) button->setImage(std::move(highlightImage), UIControlStateHighlighted);
        button->sizeToFit();
        return button;
    }

    // Restyle an existing button; border width, radius and fonts stay.
    static void changeToRedHollowButton(JQButton& button);
    static void changeToBlackHollowButton(JQButton& button);
    static void changeToHighlightRedHollowButton(JQButton& button);
    static void changeToHighlightBlackHollowButton(JQButton& button);

    // The looks, applied to a fresh button (the factories' bodies).
    static void applyBlackHollow(JQButton& b);
    static void applyBlackHollowClear(JQButton& b);
    static void applyBlackHollowWithRedHighted(JQButton& b);
    static void applyBlackHollowWithSelecteState(JQButton& b);
    static void applyRedHollowWithSelecteState(JQButton& b);
    static void applyRedHollow(JQButton& b);
    static void applyRedClearHollow(JQButton& b);
    static void applyRedClearHollowMailLogin(JQButton& b);
    static void applyYellowHollow(JQButton& b);
    static void applyYellowFill(JQButton& b);
    static void applyRedFill(JQButton& b);
    static void applyLightRedHollow(JQButton& b);
    static void applyRedButtonWhiteWhenDisable(JQButton& b);
    static void applyBlueButtonWhiteWhenDisable(JQButton& b);
    static void applyGrayFill(JQButton& b, const UIColor& titleColor);
    static void applyNewAddress(JQButton& b);
    static void applyRedeem(JQButton& b);
    static void applyGoldenFill(JQButton& b);

private:
    template <class T>
    static std::shared_ptr<T> styled(void (*apply)(JQButton&)) {
        auto button = std::make_shared<T>();
        apply(*button);
        return button;
    }

    std::optional<UIColor> normalBackgroundColor_, highlightedBackgroundColor_, selectedBackgroundColor_,
        disabledBackgroundColor_;
    std::optional<UIColor> normalBorderColor_, highlightedBorderColor_, selectedBorderColor_, disabledBorderColor_;
    bool needBlockNextResponder_ = false;
    double labelAndImageMargin_ = 0;
    double disabledAlpha_ = 0;
    std::any model_;
};

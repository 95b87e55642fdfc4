// Buttons: a control with a title, an image and a background image per
// control state, laid out within its content insets.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Graphics/NSAttributedString.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

enum class UIButtonType { Custom = 0, System = 1, DetailDisclosure = 2, InfoLight = 3, InfoDark = 4, ContactAdd = 5, Close = 7 };

// Per-state values fall back to the normal state's when a state has none.
class UIButton : public UIControl {
    OBJC_CLASS(UIButton, UIControl)
public:
    // A custom button.
    UIButton();
    explicit UIButton(CGRect frame);
    static std::shared_ptr<UIButton> buttonWithType(UIButtonType type);
    UIButtonType buttonType() const { return type_; }

    void setTitle(const std::string& title, UIControlState state);
    void setTitleColor(std::optional<UIColor> color, UIControlState state);
    void setAttributedTitle(std::optional<NSAttributedString> title, UIControlState state);
    void setImage(std::shared_ptr<UIImage> image, UIControlState state);
    void setBackgroundImage(std::shared_ptr<UIImage> image, UIControlState state);

    std::string titleForState(UIControlState state) const;
    // The colour set for the state, else the normal state's, else the
    // type's default (white for custom buttons, the tint for system ones).
    UIColor titleColorForState(UIControlState state) const;
    std::optional<NSAttributedString> attributedTitleForState(UIControlState state) const;
    std::shared_ptr<UIImage> imageForState(UIControlState state) const;
    std::shared_ptr<UIImage> backgroundImageForState(UIControlState state) const;

    std::string currentTitle() const { return titleForState(state()); }
    UIColor currentTitleColor() const { return titleColorForState(state()); }
    std::optional<NSAttributedString> currentAttributedTitle() const { return attributedTitleForState(state()); }
    std::shared_ptr<UIImage> currentImage() const { return imageForState(state()); }
    std::shared_ptr<UIImage> currentBackgroundImage() const { return backgroundImageForState(state()); }

    // Made on first use; they show the current state's values.
    const std::shared_ptr<UILabel>& titleLabel() const;
    const std::shared_ptr<UIImageView>& imageView() const;
    const std::shared_ptr<UIImageView>& kvBackgroundImageView() const;

    UIEdgeInsets contentEdgeInsets() const { return contentEdgeInsets_; }
    void setContentEdgeInsets(UIEdgeInsets i) { contentEdgeInsets_ = i; contentDidChange(); }
    UIEdgeInsets titleEdgeInsets() const { return titleEdgeInsets_; }
    void setTitleEdgeInsets(UIEdgeInsets i) { titleEdgeInsets_ = i; setNeedsLayout(); }
    UIEdgeInsets imageEdgeInsets() const { return imageEdgeInsets_; }
    void setImageEdgeInsets(UIEdgeInsets i) { imageEdgeInsets_ = i; setNeedsLayout(); }
    bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool v) { adjustsImageWhenHighlighted_ = v; }
    bool adjustsImageWhenDisabled() const { return adjustsImageWhenDisabled_; }
    void setAdjustsImageWhenDisabled(bool v) { adjustsImageWhenDisabled_ = v; }

    virtual CGRect backgroundRectForBounds(CGRect bounds) const { return bounds; }
    virtual CGRect contentRectForBounds(CGRect bounds) const { return UIEdgeInsetsInsetRect(bounds, contentEdgeInsets_); }
    virtual CGRect titleRectForContentRect(CGRect contentRect) const;
    virtual CGRect imageRectForContentRect(CGRect contentRect) const;

    void layoutSubviews() override;
    // Image plus title side by side, plus the content insets.
    CGSize sizeThatFits(CGSize size) const override;
    CGSize intrinsicContentSize() const override { return sizeThatFits(CGSizeZero); }

    std::string accessibilityLabel() const override;
    std::string description() const override;

    // Sent through the method table ("hitTest:withEvent:"), so a replacement
    // installed for UIButton applies to every button. The table's own entry is
    // the view's hit test. Other views do not go through the table.
    std::shared_ptr<UIView> hitTest(CGPoint point, UIEvent* event) override;

    // The title's shadow colour per state (falls back to the normal
    // state's); nullopt: none set.
    void setTitleShadowColor(std::optional<UIColor> color, UIControlState state);
    std::optional<UIColor> titleShadowColorForState(UIControlState state) const;

protected:
    void kvStateDidChange() override;
    // A button backed by a layer of another class (the platform's
    // +layerClass); see UIView(layer, frame). A custom button.
    explicit UIButton(std::shared_ptr<CALayer> layer, CGRect frame = CGRectZero);

private:
    template <class T>
    static const T* lookup(const std::map<UIControlState, T>& map, UIControlState state);
    void contentDidChange();
    void updateContent() const;
    CGSize titleSize() const;
    // Image and title rectangles together (one computation serves both).
    void contentRects(CGRect contentRect, CGRect* imageRect, CGRect* titleRect) const;

    UIButtonType type_ = UIButtonType::Custom;
    std::map<UIControlState, std::string> titles_;
    std::map<UIControlState, UIColor> titleColors_;
    std::map<UIControlState, UIColor> titleShadowColors_;
    std::map<UIControlState, NSAttributedString> attributedTitles_;
    std::map<UIControlState, std::shared_ptr<UIImage>> images_;
    std::map<UIControlState, std::shared_ptr<UIImage>> backgroundImages_;
    mutable std::shared_ptr<UILabel> titleLabel_;
    mutable std::shared_ptr<UIImageView> imageView_;
    mutable std::shared_ptr<UIImageView> backgroundView_;
    mutable std::optional<NSAttributedString> appliedAttributedTitle_;
    UIEdgeInsets contentEdgeInsets_{};
    UIEdgeInsets titleEdgeInsets_{};
    UIEdgeInsets imageEdgeInsets_{};
    bool adjustsImageWhenHighlighted_ = true;
    bool adjustsImageWhenDisabled_ = true;
};

// The navigation bar: the navigation items (title, bar button items, back
// button) of a navigation controller's stack.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Graphics/NSAttributedString.h"
#include "UIKit/UIBarCommon.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIView.h"

class UINavigationBar : public UIView {
    OBJC_CLASS(UINavigationBar, UIView)
public:
    UINavigationBar();
    explicit UINavigationBar(CGRect frame);

    const std::vector<std::shared_ptr<UINavigationItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<UINavigationItem>> items, bool animated = false);
    void pushNavigationItem(const std::shared_ptr<UINavigationItem>& item, bool animated = false);
    std::shared_ptr<UINavigationItem> popNavigationItemAnimated(bool animated = false);
    std::shared_ptr<UINavigationItem> topItem() const { return items_.empty() ? nullptr : items_.back(); }
    std::shared_ptr<UINavigationItem> backItem() const {
        return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
    }

    UIBarStyle barStyle() const { return barStyle_; }
    void setBarStyle(UIBarStyle style) { barStyle_ = style; setNeedsDisplay(); }
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent) { translucent_ = translucent; applyBackgroundColor(); setNeedsDisplay(); }
    std::optional<UIColor> barTintColor() const { return barTintColor_; }
    void setBarTintColor(std::optional<UIColor> color) {
        barTintColor_ = std::move(color);
        applyBackgroundColor();
        setNeedsLayout();
        setNeedsDisplay();
    }
    const std::optional<NSAttributes>& titleTextAttributes() const { return titleTextAttributes_; }
    void setTitleTextAttributes(std::optional<NSAttributes> attributes);
    void setBackgroundImage(std::shared_ptr<UIImage> image, UIBarMetrics metrics);
    std::shared_ptr<UIImage> backgroundImageForBarMetrics(UIBarMetrics metrics) const;
    std::shared_ptr<UIImage> shadowImage() const { return shadowImage_; }
    void setShadowImage(std::shared_ptr<UIImage> image) { shadowImage_ = std::move(image); setNeedsLayout(); }
    std::shared_ptr<UIImage> backIndicatorImage() const { return backIndicatorImage_; }
    void setBackIndicatorImage(std::shared_ptr<UIImage> image) { backIndicatorImage_ = std::move(image); setNeedsLayout(); }

    // 44 points high.
    CGSize sizeThatFits(CGSize size) const override;
    void layoutSubviews() override;

    // The bar's own parts. The background (the bar's first subview, which
    // also covers the status bar area above the bar) and the hairline inside
    // it, hanging 1 / scale below the bar's bottom edge, exist from the
    // start; the others are made on first layout.
    std::shared_ptr<UIButton> kvBackButton() const { return backButton_; }
    std::shared_ptr<UILabel> kvTitleLabel() const { return titleLabel_; }
    std::shared_ptr<UIImageView> kvBackgroundView() const { return backgroundView_; }
    std::shared_ptr<UIImageView> kvShadowView() const { return shadowView_; }
    // Called when the back button is tapped (the navigation controller pops).
    void kvSetBackAction(std::function<void()> action) { backAction_ = std::move(action); }

    static constexpr CGFloat kHeight = 44;

private:
    void ensureParts();
    void layoutBackground();
    // The background view's colour follows the tint and translucency when
    // they are set, not on every layout, so a colour set on the background
    // view itself stays until the next change.
    void applyBackgroundColor();
    std::vector<std::shared_ptr<UINavigationItem>> items_;
    UIBarStyle barStyle_ = UIBarStyle::Default;
    bool translucent_ = true;
    std::optional<UIColor> barTintColor_;
    std::optional<NSAttributes> titleTextAttributes_;
    std::map<UIBarMetrics, std::shared_ptr<UIImage>> backgroundImages_;
    std::shared_ptr<UIImage> shadowImage_;
    std::shared_ptr<UIImage> backIndicatorImage_;
    std::shared_ptr<UIImageView> backgroundView_;
    std::shared_ptr<UIImageView> shadowView_;
    std::shared_ptr<UIButton> backButton_;
    std::shared_ptr<UILabel> titleLabel_;
    std::vector<std::shared_ptr<UIView>> itemViews_;
    std::shared_ptr<UIView> shownTitleView_;
    std::function<void()> backAction_;
};

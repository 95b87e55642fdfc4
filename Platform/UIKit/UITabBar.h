// The tab bar: a row of items (title, image, selected image, badge), one
// selected, at the bottom of a tab bar controller.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UIKit/UIControl.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationBar.h"

class UITabBarItem : public UIBarItem {
    OBJC_CLASS(UITabBarItem, UIBarItem)
public:
    UITabBarItem() = default;
    UITabBarItem(std::string title, std::shared_ptr<UIImage> image, std::shared_ptr<UIImage> selectedImage);
    UITabBarItem(std::string title, std::shared_ptr<UIImage> image, long tag);

    // The image shown while selected; the image when none was set.
    std::shared_ptr<UIImage> selectedImage() const { return selectedImage_ ? selectedImage_ : image(); }
    void setSelectedImage(std::shared_ptr<UIImage> image) { selectedImage_ = std::move(image); changed(); }
    const std::optional<std::string>& badgeValue() const { return badgeValue_; }
    void setBadgeValue(std::optional<std::string> value) { badgeValue_ = std::move(value); changed(); }
    std::optional<UIColor> badgeColor() const { return badgeColor_; }
    void setBadgeColor(std::optional<UIColor> color) { badgeColor_ = std::move(color); changed(); }
    UIOffset titlePositionAdjustment() const { return titlePositionAdjustment_; }
    void setTitlePositionAdjustment(UIOffset offset) { titlePositionAdjustment_ = offset; changed(); }

private:
    std::shared_ptr<UIImage> selectedImage_;
    std::optional<std::string> badgeValue_;
    std::optional<UIColor> badgeColor_;
    UIOffset titlePositionAdjustment_{};
};

class UITabBar;

class UITabBarDelegate {
public:
    virtual ~UITabBarDelegate() = default;
    // (The selector is "tabBar:didSelectItem:".)
    virtual void tabBarDidSelectItem(UITabBar* tabBar, const std::shared_ptr<UITabBarItem>& item) {}
};

// One item's view in the bar.
class UITabBarButton : public UIControl {
    OBJC_CLASS(UITabBarButton, UIControl)
public:
    UITabBarButton() = default;
    void kvConfigure(const std::shared_ptr<UITabBarItem>& item, bool selected, const UIColor& selectedColor,
                     const UIColor& unselectedColor);
    std::shared_ptr<UITabBarItem> item() const { return item_.lock(); }
    std::shared_ptr<UILabel> kvTitleLabel() const { return label_; }
    std::shared_ptr<UIImageView> kvImageView() const { return imageView_; }
    std::shared_ptr<UILabel> kvBadgeLabel() const { return badge_; }
    void layoutSubviews() override;
    std::string accessibilityLabel() const override;

private:
    std::weak_ptr<UITabBarItem> item_;
    std::shared_ptr<UILabel> label_;
    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<UILabel> badge_;
};

class UITabBar : public UIView {
    OBJC_CLASS(UITabBar, UIView)
public:
    UITabBar();
    explicit UITabBar(CGRect frame);

    const std::vector<std::shared_ptr<UITabBarItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<UITabBarItem>> items, bool animated = false);
    std::shared_ptr<UITabBarItem> selectedItem() const { return selectedItem_.lock(); }
    void setSelectedItem(const std::shared_ptr<UITabBarItem>& item);

    std::shared_ptr<UITabBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UITabBarDelegate>& delegate) { delegate_ = delegate; }

    std::optional<UIColor> barTintColor() const { return barTintColor_; }
    void setBarTintColor(std::optional<UIColor> color) { barTintColor_ = std::move(color); setNeedsLayout(); }
    std::optional<UIColor> unselectedItemTintColor() const { return unselectedItemTintColor_; }
    void setUnselectedItemTintColor(std::optional<UIColor> color) { unselectedItemTintColor_ = std::move(color); setNeedsLayout(); }
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent) { translucent_ = translucent; setNeedsLayout(); }
    std::shared_ptr<UIImage> backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(std::shared_ptr<UIImage> image) { backgroundImage_ = std::move(image); setNeedsLayout(); }
    std::shared_ptr<UIImage> shadowImage() const { return shadowImage_; }
    void setShadowImage(std::shared_ptr<UIImage> image) { shadowImage_ = std::move(image); setNeedsLayout(); }
    std::shared_ptr<UIImage> selectionIndicatorImage() const { return selectionIndicatorImage_; }
    void setSelectionIndicatorImage(std::shared_ptr<UIImage> image) { selectionIndicatorImage_ = std::move(image); }

    // 49 points plus the bottom safe-area inset of the window.
    CGSize sizeThatFits(CGSize size) const override;
    void layoutSubviews() override;

    // The item buttons, in item order (made at layout).
    const std::vector<std::shared_ptr<UITabBarButton>>& kvButtons() const { return buttons_; }
    // Called with the index of a tapped item (the tab bar controller selects).
    void kvSetTapHandler(std::function<void(size_t)> handler) { tapHandler_ = std::move(handler); }
    void kvTapItemAtIndex(size_t index);

    static constexpr CGFloat kHeight = 49;

private:
    void rebuildButtons();
    std::vector<std::shared_ptr<UITabBarItem>> items_;
    std::weak_ptr<UITabBarItem> selectedItem_;
    std::weak_ptr<UITabBarDelegate> delegate_;
    std::optional<UIColor> barTintColor_;
    std::optional<UIColor> unselectedItemTintColor_;
    bool translucent_ = true;
    std::shared_ptr<UIImage> backgroundImage_;
    std::shared_ptr<UIImage> shadowImage_;
    std::shared_ptr<UIImage> selectionIndicatorImage_;
    std::shared_ptr<UIImageView> backgroundView_;
    std::shared_ptr<UIImageView> shadowView_;
    std::vector<std::shared_ptr<UITabBarButton>> buttons_;
    bool buttonsDirty_ = true;
    std::function<void(size_t)> tapHandler_;
};

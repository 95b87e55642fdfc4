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
#include "UIKit/UITabBarButton.h"
#include "UIKit/UITabBarItem.h"

class UITabBar;

// Hears of taps on the bar, not of a selection set by code. The default body is empty, so
// overriding is optional.
class UITabBarDelegate {
public:
    virtual ~UITabBarDelegate() = default;
    // (The selector is "tabBar:didSelectItem:".)
    virtual void tabBarDidSelectItem(UITabBar* tabBar, const std::shared_ptr<UITabBarItem>& item) {}
};

// Owns its items and buttons but holds the selected item and the delegate weakly.
class UITabBar : public UIView {
    OBJC_CLASS(UITabBar, UIView)
public:
    UITabBar();
    explicit UITabBar(CGRect frame);

    const std::vector<std::shared_ptr<UITabBarItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<UITabBarItem>> items, bool animated = false);
    // Null when nothing is selected or when the selected item has been freed.
    std::shared_ptr<UITabBarItem> selectedItem() const { return selectedItem_.lock(); }
    void setSelectedItem(const std::shared_ptr<UITabBarItem>& item);

    std::shared_ptr<UITabBarDelegate> delegate() const { return delegate_.lock(); }
    // The caller must keep the delegate alive; once it is freed, taps reach just the tap handler.
    void setDelegate(const std::shared_ptr<UITabBarDelegate>& delegate) { delegate_ = delegate; }

    std::optional<UIColor> barTintColor() const { return barTintColor_; }
    // An empty color brings back the default near-white background.
    void setBarTintColor(std::optional<UIColor> color) { barTintColor_ = std::move(color); setNeedsLayout(); }
    std::optional<UIColor> unselectedItemTintColor() const { return unselectedItemTintColor_; }
    void setUnselectedItemTintColor(std::optional<UIColor> color) { unselectedItemTintColor_ = std::move(color); setNeedsLayout(); }
    bool isTranslucent() const { return translucent_; }
    // Changes the look just while neither a background image nor a bar tint is set: the default
    // color is then 80% opaque instead of solid.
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
    // Ignores an index past the last item. A button's action calls it with the index captured when
    // the button was made.
    void kvTapItemAtIndex(size_t index);

    // Also the height of each button, which keeps the buttons in the top 49 points and out of the
    // bottom inset.
    static constexpr CGFloat kHeight = 49;

private:
    // Discards the old buttons and makes one per item, including null items, so that indexes in
    // both lists match.
    void rebuildButtons();
    std::vector<std::shared_ptr<UITabBarItem>> items_;
    // Weak because items_ holds the items; setItems clears it when the item is no longer in the
    // list.
    std::weak_ptr<UITabBarItem> selectedItem_;
    std::weak_ptr<UITabBarDelegate> delegate_;
    std::optional<UIColor> barTintColor_;
    std::optional<UIColor> unselectedItemTintColor_;
    bool translucent_ = true;
    std::shared_ptr<UIImage> backgroundImage_;
    std::shared_ptr<UIImage> shadowImage_;
    std::shared_ptr<UIImage> selectionIndicatorImage_;
    // Null until the first layout, which makes this view and shadowView_ together; a check of this
    // one covers both.
    std::shared_ptr<UIImageView> backgroundView_;
    std::shared_ptr<UIImageView> shadowView_;
    // Matches items_ in length and order after a layout, but may be stale between setItems and the
    // next one.
    std::vector<std::shared_ptr<UITabBarButton>> buttons_;
    bool buttonsDirty_ = true;
    std::function<void(size_t)> tapHandler_;
};

// The navigation bar and what it shows: navigation items (title, bar button
// items, back button) of a navigation controller's stack.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Graphics/NSAttributedString.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIImage.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

class UINavigationBar;

class UIBarItem : public NSObject {
    OBJC_CLASS(UIBarItem, NSObject)
public:
    const std::string& title() const { return title_; }
    virtual void setTitle(std::string title) { title_ = std::move(title); changed(); }
    std::shared_ptr<UIImage> image() const { return image_; }
    virtual void setImage(std::shared_ptr<UIImage> image) { image_ = std::move(image); changed(); }
    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; changed(); }
    UIEdgeInsets imageInsets() const { return imageInsets_; }
    void setImageInsets(UIEdgeInsets insets) { imageInsets_ = insets; changed(); }
    void setTitleTextAttributes(std::optional<NSAttributes> attributes, unsigned state);
    std::optional<NSAttributes> titleTextAttributesForState(unsigned state) const;
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }

    // The bar showing the item is told to lay out again.
    void kvSetOwner(const std::shared_ptr<UIView>& owner) { owner_ = owner; }

protected:
    void changed();

private:
    std::string title_;
    std::shared_ptr<UIImage> image_;
    long tag_ = 0;
    bool enabled_ = true;
    UIEdgeInsets imageInsets_{};
    std::map<unsigned, NSAttributes> titleAttributes_;
    std::string accessibilityLabel_;
    std::weak_ptr<UIView> owner_;
};

enum class UIBarButtonItemStyle { Plain = 0, Bordered = 1, Done = 2 };
enum class UIBarButtonSystemItem {
    Done = 0, Cancel, Edit, Save, Add, FlexibleSpace, FixedSpace, Compose, Reply, Action, Organize, Bookmarks,
    Search, Refresh, Stop, Camera, Trash, Play, Pause, Rewind, FastForward, Undo, Redo, PageCurl, Close,
};

class UIBarButtonItem : public UIBarItem {
    OBJC_CLASS(UIBarButtonItem, UIBarItem)
public:
    UIBarButtonItem() = default;
    UIBarButtonItem(std::string title, UIBarButtonItemStyle style, const id& target, SEL action);
    UIBarButtonItem(std::shared_ptr<UIImage> image, UIBarButtonItemStyle style, const id& target, SEL action);
    explicit UIBarButtonItem(std::shared_ptr<UIView> customView);
    // A system item; its title is the platform's English word ("Done", "Cancel", ...).
    UIBarButtonItem(UIBarButtonSystemItem systemItem, const id& target, SEL action);

    UIBarButtonItemStyle style() const { return style_; }
    void setStyle(UIBarButtonItemStyle style) { style_ = style; changed(); }
    id target() const { return target_.lock(); }
    void setTarget(const id& target) { target_ = target; }
    const SEL& action() const { return action_; }
    void setAction(SEL action) { action_ = std::move(action); }
    std::shared_ptr<UIView> customView() const { return customView_; }
    void setCustomView(std::shared_ptr<UIView> view) { customView_ = std::move(view); changed(); }
    CGFloat width() const { return width_; }
    void setWidth(CGFloat width) { width_ = width; changed(); }
    std::optional<UIColor> tintColor() const { return tintColor_; }
    void setTintColor(std::optional<UIColor> color) { tintColor_ = std::move(color); changed(); }
    std::optional<UIBarButtonSystemItem> systemItem() const { return systemItem_; }

    // The view the bar shows: the custom view, else a button made for the
    // item that sends its action (with the item as sender) when tapped.
    std::shared_ptr<UIView> kvView();

private:
    UIBarButtonItemStyle style_ = UIBarButtonItemStyle::Plain;
    std::weak_ptr<NSObject> target_;
    SEL action_;
    std::shared_ptr<UIView> customView_;
    std::shared_ptr<UIButton> button_;
    CGFloat width_ = 0;
    std::optional<UIColor> tintColor_;
    std::optional<UIBarButtonSystemItem> systemItem_;
};

using UIBarButtonItemPtr = std::shared_ptr<UIBarButtonItem>;

class UINavigationItem : public NSObject {
    OBJC_CLASS(UINavigationItem, NSObject)
public:
    UINavigationItem() = default;
    explicit UINavigationItem(std::string title) : title_(std::move(title)) {}

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    std::shared_ptr<UIView> titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<UIView> view);
    const std::string& prompt() const { return prompt_; }
    void setPrompt(std::string prompt) { prompt_ = std::move(prompt); changed(); }

    UIBarButtonItemPtr leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
    void setLeftBarButtonItem(UIBarButtonItemPtr item, bool animated = false);
    const std::vector<UIBarButtonItemPtr>& leftBarButtonItems() const { return left_; }
    void setLeftBarButtonItems(std::vector<UIBarButtonItemPtr> items, bool animated = false);
    UIBarButtonItemPtr rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
    void setRightBarButtonItem(UIBarButtonItemPtr item, bool animated = false);
    // The first is the rightmost.
    const std::vector<UIBarButtonItemPtr>& rightBarButtonItems() const { return right_; }
    void setRightBarButtonItems(std::vector<UIBarButtonItemPtr> items, bool animated = false);
    // What the next item's back button shows (its title; else this item's title).
    UIBarButtonItemPtr backBarButtonItem() const { return back_; }
    void setBackBarButtonItem(UIBarButtonItemPtr item) { back_ = std::move(item); changed(); }
    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool hides, bool animated = false);
    bool leftItemsSupplementBackButton() const { return leftItemsSupplementBackButton_; }
    void setLeftItemsSupplementBackButton(bool v) { leftItemsSupplementBackButton_ = v; changed(); }

    void kvSetBar(const std::shared_ptr<UINavigationBar>& bar);

private:
    void changed();
    std::string title_;
    std::shared_ptr<UIView> titleView_;
    std::string prompt_;
    std::vector<UIBarButtonItemPtr> left_;
    std::vector<UIBarButtonItemPtr> right_;
    UIBarButtonItemPtr back_;
    bool hidesBackButton_ = false;
    bool leftItemsSupplementBackButton_ = false;
    std::weak_ptr<UINavigationBar> bar_;
};

enum class UIBarStyle { Default = 0, Black = 1 };
enum class UIBarMetrics { Default = 0, Compact = 1, DefaultPrompt = 101, CompactPrompt = 102 };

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

// Bar button items: the buttons of navigation bars and toolbars.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "UIKit/UIBarItem.h"
#include "UIKit/UIButton.h"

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

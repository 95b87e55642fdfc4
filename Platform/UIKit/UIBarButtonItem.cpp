/*
 * Builds bar button items from a title, an image, a custom view or a system item, and supplies the
 * view that a bar shows for them. The constructors store their arguments and make no button;
 * kvView makes one when first asked and then keeps it. Each later kvView call copies the item's
 * current title, image and enabled state onto that same button. A tap reads the action and target
 * from the item at that moment, so changing them needs no new button.
 */
#include "UIKit/UIBarButtonItem.h"

#include "UIKit/UIApplication.h"

OBJC_REGISTER(UIBarButtonItem);

namespace {
// Action reads "Share" and Trash reads "Delete"; the two spaces and PageCurl have no word and get
// an empty string.
const char* systemItemTitle(UIBarButtonSystemItem item) {
    switch (item) {
        case UIBarButtonSystemItem::Done: return "Done";
        case UIBarButtonSystemItem::Cancel: return "Cancel";
        case UIBarButtonSystemItem::Edit: return "Edit";
        case UIBarButtonSystemItem::Save: return "Save";
        case UIBarButtonSystemItem::Add: return "Add";
        case UIBarButtonSystemItem::Compose: return "Compose";
        case UIBarButtonSystemItem::Reply: return "Reply";
        case UIBarButtonSystemItem::Action: return "Share";
        case UIBarButtonSystemItem::Organize: return "Organize";
        case UIBarButtonSystemItem::Bookmarks: return "Bookmarks";
        case UIBarButtonSystemItem::Search: return "Search";
        case UIBarButtonSystemItem::Refresh: return "Refresh";
        case UIBarButtonSystemItem::Stop: return "Stop";
        case UIBarButtonSystemItem::Camera: return "Camera";
        case UIBarButtonSystemItem::Trash: return "Delete";
        case UIBarButtonSystemItem::Play: return "Play";
        case UIBarButtonSystemItem::Pause: return "Pause";
        case UIBarButtonSystemItem::Rewind: return "Rewind";
        case UIBarButtonSystemItem::FastForward: return "Fast Forward";
        case UIBarButtonSystemItem::Undo: return "Undo";
        case UIBarButtonSystemItem::Redo: return "Redo";
        case UIBarButtonSystemItem::Close: return "Close";
        default: return "";
    }
}
}  // namespace

UIBarButtonItem::UIBarButtonItem(std::string title, UIBarButtonItemStyle style, const id& target, SEL action)
    : style_(style), target_(target), action_(std::move(action)) {
    // Qualified, so the base setter runs without virtual dispatch from inside a constructor. No
    // owner is set yet, so its change notice reaches no bar.
    UIBarItem::setTitle(std::move(title));
}

UIBarButtonItem::UIBarButtonItem(std::shared_ptr<UIImage> image, UIBarButtonItemStyle style, const id& target, SEL action)
    : style_(style), target_(target), action_(std::move(action)) {
    UIBarItem::setImage(std::move(image));
}

UIBarButtonItem::UIBarButtonItem(std::shared_ptr<UIView> customView) : customView_(std::move(customView)) {}

UIBarButtonItem::UIBarButtonItem(UIBarButtonSystemItem systemItem, const id& target, SEL action)
    : target_(target), action_(std::move(action)), systemItem_(systemItem) {
    UIBarItem::setTitle(systemItemTitle(systemItem));
}

std::shared_ptr<UIView> UIBarButtonItem::kvView() {
    if (customView_) return customView_;
    // Spaces have no view of their own, so callers must expect null. A custom view is checked
    // first and wins over the system item.
    if (systemItem_ == UIBarButtonSystemItem::FlexibleSpace || systemItem_ == UIBarButtonSystemItem::FixedSpace) {
        return nullptr;
    }
    if (!button_) {
        button_ = UIButton::buttonWithType(UIButtonType::System);
        // The item owns the button and the button owns this action, so a strong capture would keep
        // both alive for good. shared_from_this needs the item to be held by a shared_ptr already.
        std::weak_ptr<UIBarButtonItem> weak = std::static_pointer_cast<UIBarButtonItem>(shared_from_this());
        button_->addActionForControlEvents(
            [weak](UIControl&) {
                auto item = weak.lock();
                // An item without an action ignores the tap. A target that is gone is still passed
                // on, as null.
                if (!item || item->action_.empty()) return;
                id target = item->target_.lock();
                if (auto app = UIApplication::sharedApplication()) {
                    app->sendAction(item->action_, target, item, nullptr);
                } else {
                    UIApplication::kvPerformAction(item->action_, target, item, nullptr);
                }
            },
            UIControlEventTouchUpInside);
    }
    // The button's setters ask for a new layout even when the value is the same, so title and
    // image are compared first.
    if (button_->titleForState(UIControlStateNormal) != title()) button_->setTitle(title(), UIControlStateNormal);
    if (button_->imageForState(UIControlStateNormal) != image()) button_->setImage(image(), UIControlStateNormal);
    button_->setEnabled(isEnabled());
    if (tintColor_) button_->setTintColor(tintColor_);
    if (auto attrs = titleTextAttributesForState(UIControlStateNormal)) {
        if (attrs->font && button_->titleLabel()->font() != *attrs->font) button_->titleLabel()->setFont(*attrs->font);
        if (attrs->foregroundColor) button_->setTitleColor(attrs->foregroundColor, UIControlStateNormal);
    }
    if (!accessibilityLabel().empty()) button_->setAccessibilityLabel(accessibilityLabel());
    return button_;
}

/*
 * Lays out a row of equal-width buttons over a background and a thin shadow line. Changes to the
 * items, selection or colors are stored and wait for layoutSubviews, which makes the background
 * views once, rebuilds stale buttons and configures each button from its item. A tap goes from a
 * button to kvTapItemAtIndex, which tells the delegate and then the tap handler but leaves the
 * selection alone.
 */
#include "UIKit/UITabBar.h"

#include <algorithm>

#include "UIKit/UIKitInternal.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"

OBJC_REGISTER(UITabBar);

UITabBar::UITabBar() : UITabBar(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, kHeight)) {}

UITabBar::UITabBar(CGRect frame) : UIView(frame) {}

void UITabBar::setItems(std::vector<std::shared_ptr<UITabBarItem>> items, bool) {
    items_ = std::move(items);
    // Null while no shared_ptr owns the bar, as during construction; the items then get a null
    // owner.
    auto self = std::dynamic_pointer_cast<UIView>(weak_from_this().lock());
    for (const auto& item : items_) {
        if (item) item->kvSetOwner(self);
    }
    auto selected = selectedItem();
    // A selection missing from the new items is dropped, not moved to a neighbor.
    if (selected && std::find(items_.begin(), items_.end(), selected) == items_.end()) selectedItem_.reset();
    // Swapping four items for four others keeps the count equal, so without this flag
    // layoutSubviews would keep the old buttons.
    buttonsDirty_ = true;
    setNeedsLayout();
}

void UITabBar::setSelectedItem(const std::shared_ptr<UITabBarItem>& item) {
    selectedItem_ = item;
    setNeedsLayout();
}

void UITabBar::kvTapItemAtIndex(size_t index) {
    if (index >= items_.size()) return;
    // The delegate or the handler may release the last other reference to the bar, so this one
    // holds it until both return.
    auto keep = shared_from_this();
    auto item = items_[index];
    if (auto d = delegate()) d->tabBarDidSelectItem(this, item);
    if (tapHandler_) tapHandler_(index);
}

CGSize UITabBar::sizeThatFits(CGSize size) const {
    CGFloat bottom = 0;
    if (auto w = window()) bottom = w->safeAreaInsets().bottom;
    else bottom = UIScreen::mainScreen()->safeAreaInsets().bottom;
    // A width of 0 or less falls back to the current width. With a bottom inset of 34 the height
    // is 49 + 34 = 83.
    return CGSizeMake(size.width > 0 ? size.width : bounds().size.width, kHeight + bottom);
}

void UITabBar::rebuildButtons() {
    for (const auto& b : buttons_) b->removeFromSuperview();
    buttons_.clear();
    // Captured raw: the bar owns its buttons and they own the closures, so a shared_ptr here would
    // form a cycle.
    UITabBar* self = this;
    for (size_t i = 0; i < items_.size(); ++i) {
        auto button = std::make_shared<UITabBarButton>();
        button->addActionForControlEvents([self, i](UIControl&) { self->kvTapItemAtIndex(i); },
                                          UIControlEventTouchUpInside);
        addSubview(button);
        buttons_.push_back(button);
    }
    buttonsDirty_ = false;
}

void UITabBar::layoutSubviews() {
    UIView::layoutSubviews();
    if (!backgroundView_) {
        backgroundView_ = std::make_shared<UIImageView>();
        insertSubviewAtIndex(backgroundView_, 0);
        shadowView_ = std::make_shared<UIImageView>();
        insertSubviewAboveSubview(shadowView_, backgroundView_);
    }
    const CGRect b = bounds();
    backgroundView_->setFrame(b);
    backgroundView_->setImage(backgroundImage_);
    backgroundView_->setBackgroundColor(backgroundImage_ ? std::nullopt
                                                         : std::optional<UIColor>(barTintColor_.value_or(
                                                               UIColor::colorWithWhite(0.97, translucent_ ? 0.8 : 1.0))));
    const CGFloat hairline = kv::uikit::hairlineWidth();
    const CGFloat shadowHeight = shadowImage_ ? std::min<CGFloat>(shadowImage_->size().height, 1) : hairline;
    // Sits just above the bar's top edge, hence the negative y.
    shadowView_->setFrame(CGRectMake(0, -shadowHeight, b.size.width, shadowHeight));
    shadowView_->setImage(shadowImage_);
    shadowView_->setBackgroundColor(shadowImage_ ? std::nullopt : std::optional<UIColor>(UIColor::colorWithWhite(0, 0.3)));
    if (buttonsDirty_ || buttons_.size() != items_.size()) rebuildButtons();
    // Avoids dividing by zero. A bar 390 wide with 4 items gives 97.5 each, so the third starts at
    // 195.
    const CGFloat w = items_.empty() ? 0 : b.size.width / static_cast<CGFloat>(items_.size());
    const UIColor selectedColor = tintColor();
    const UIColor unselectedColor = unselectedItemTintColor_.value_or(UIColor::colorWithWhite(0.57, 1));
    auto selected = selectedItem();
    for (size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setFrame(CGRectMake(w * static_cast<CGFloat>(i), 0, w, kHeight));
        buttons_[i]->kvConfigure(items_[i], items_[i] == selected, selectedColor, unselectedColor);
    }
}

/*
 * Keeps a row of item views and a colour view behind them in step with the bar's settings. Setters
 * for the style, tint and background store their value and recompute the colour view, while
 * setItems swaps the item views and places them. Layout repeats both steps, so the bar follows a
 * change of size or of an item's view. The item list and the view list are parallel: entry i of
 * one belongs to entry i of the other.
 */
#include "UIKit/UIToolbar.h"

#include <algorithm>

OBJC_REGISTER(UIToolbar);

UIToolbar::UIToolbar() { updateBackground(); }

UIToolbar::UIToolbar(CGRect frame) : UIView(frame) { updateBackground(); }

void UIToolbar::ensureBackground() {
    // Created once; updateBackground calls this first, so it can rely on the view being there.
    if (backgroundView_) return;
    backgroundView_ = std::make_shared<UIImageView>();
    // Touches on the bar's empty parts then go to the bar and not to the colour view.
    backgroundView_->setUserInteractionEnabled(false);
    // Index 0 is the back of the subview list, which keeps the colour behind the items.
    insertSubviewAtIndex(backgroundView_, 0);
}

void UIToolbar::setBarStyle(UIBarStyle style) {
    barStyle_ = style;
    updateBackground();
}

void UIToolbar::setTranslucent(bool translucent) {
    translucent_ = translucent;
    updateBackground();
}

void UIToolbar::setBarTintColor(std::optional<UIColor> color) {
    barTintColor_ = std::move(color);
    updateBackground();
}

void UIToolbar::setBackgroundColor(std::optional<UIColor> color) {
    // The base class stores the colour first because updateBackground reads backgroundColor() to
    // decide whether the style's colour is needed.
    UIView::setBackgroundColor(std::move(color));
    updateBackground();
}

void UIToolbar::updateBackground() {
    ensureBackground();
    backgroundView_->setFrame(bounds());
    std::optional<UIColor> colour = barTintColor_;
    if (!colour && !backgroundColor()) {
        // The style's own colour; a bar with a background colour of its own
        // shows that instead.
        if (barStyle_ == UIBarStyle::Black) {
            colour = UIColor::colorWithWhite(0.11, translucent_ ? 0.8 : 1.0);
        } else {
            colour = UIColor::colorWithWhite(0.97, translucent_ ? 0.8 : 1.0);
        }
    }
    // When the bar has its own background colour and no tint, this is empty and clears the colour
    // view, letting the bar's colour show through.
    backgroundView_->setBackgroundColor(colour);
}

void UIToolbar::setItems(std::vector<UIBarButtonItemPtr> items, bool /*animated*/) {
    for (const auto& view : itemViews_) {
        // A view that has since moved to another superview is left where it is.
        if (view && view->superview().get() == this) view->removeFromSuperview();
    }
    itemViews_.clear();
    items_ = std::move(items);
    // The loops below and in layoutItems dereference each item without a null check.
    std::erase(items_, nullptr);
    // Items tell the bar to lay out again when they change (a bar made on
    // the stack has no shared owner to give them).
    const auto self = std::static_pointer_cast<UIView>(weak_from_this().lock());
    for (const auto& item : items_) {
        if (self) item->kvSetOwner(self);
        auto view = item->kvView();
        // Pushed even when null, so that the indexes still match items_.
        itemViews_.push_back(view);
        if (view) addSubview(view);
    }
    layoutItems();
}

CGSize UIToolbar::sizeThatFits(CGSize size) const { return CGSizeMake(size.width, kHeight); }

void UIToolbar::layoutSubviews() {
    UIView::layoutSubviews();
    updateBackground();
    layoutItems();
}

void UIToolbar::layoutItems() {
    const CGFloat W = bounds().size.width;
    const CGFloat H = bounds().size.height;
    // An item's view may be a new one now (a title changed on a titled item).
    for (size_t i = 0; i < items_.size(); ++i) {
        auto view = items_[i]->kvView();
        // Adding a view marks the bar for layout again; on the repeat the views match and the loop
        // changes nothing.
        if (view == itemViews_[i]) continue;
        if (itemViews_[i] && itemViews_[i]->superview().get() == this) itemViews_[i]->removeFromSuperview();
        itemViews_[i] = view;
        if (view) addSubview(view);
    }

    // First pass: the widths of the items that are not flexible.
    std::vector<CGSize> sizes(items_.size());
    CGFloat used = 0;
    size_t flexible = 0;
    size_t placed = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        const UIBarButtonItem& item = *items_[i];
        if (item.systemItem() == UIBarButtonSystemItem::FlexibleSpace) {
            ++flexible;
            continue;
        }
        if (item.systemItem() == UIBarButtonSystemItem::FixedSpace) {
            used += item.width();
            continue;
        }
        UIView* view = itemViews_[i].get();
        // An item without a view takes neither width nor spacing, and the second pass skips it in
        // the same way.
        if (!view) continue;
        CGSize s = view->frame().size;
        // A custom view with a usable size keeps it; other views are measured for the bar's
        // height.
        if (!item.customView() || s.width <= 0 || s.height <= 0) s = view->sizeThatFits(CGSizeMake(0, H));
        if (!item.customView()) s = CGSizeMake(std::max<CGFloat>(s.width, 44), H);
        // An explicit width overrides both the measured width and the minimum of 44.
        if (item.width() > 0) s.width = item.width();
        sizes[i] = s;
        used += s.width;
        ++placed;
    }
    if (placed > 1) used += kItemSpacing * static_cast<CGFloat>(placed - 1);
    // With W 320 and two 44-point items around one flexible space, used is 96 and spare is 320 -
    // 32 - 96 = 192. The items land at x 16 and 260, the last ending at 304. When the items are
    // too wide, spare is 0 and they run past the right end.
    const CGFloat spare = std::max<CGFloat>(0, W - 2 * kEdgeMargin - used);
    const CGFloat flexibleWidth = flexible ? spare / static_cast<CGFloat>(flexible) : 0;

    // Second pass: left to right.
    CGFloat x = kEdgeMargin;
    bool first = true;
    for (size_t i = 0; i < items_.size(); ++i) {
        const UIBarButtonItem& item = *items_[i];
        if (item.systemItem() == UIBarButtonSystemItem::FlexibleSpace) {
            x += flexibleWidth;
            continue;
        }
        if (item.systemItem() == UIBarButtonSystemItem::FixedSpace) {
            x += item.width();
            continue;
        }
        UIView* view = itemViews_[i].get();
        if (!view) continue;
        // Spacing goes before each placed item but the first, even after a space item, which
        // matches the placed - 1 gaps counted above.
        if (!first) x += kItemSpacing;
        first = false;
        const CGSize s = sizes[i];
        view->setFrame(CGRectMake(x, (H - s.height) / 2, s.width, s.height));
        x += s.width;
    }
}

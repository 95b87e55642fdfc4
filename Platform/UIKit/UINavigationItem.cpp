/*
 * Stores what one stack entry shows in a navigation bar and asks that bar for a new layout after
 * each change. The bar button setters first run kvSetBar again with the current bar, so that new
 * items get their owner before the layout request.
 */
#include "UIKit/UINavigationItem.h"

#include "UIKit/UINavigationBar.h"

OBJC_REGISTER(UINavigationItem);

// Does nothing while no bar is attached or once the bar is gone; the stored values stay for a
// later bar.
void UINavigationItem::changed() {
    if (auto bar = bar_.lock()) bar->setNeedsLayout();
}

void UINavigationItem::kvSetBar(const std::shared_ptr<UINavigationBar>& bar) {
    bar_ = bar;
    for (const auto& list : {&left_, &right_}) {
        for (const auto& item : *list) {
            // The list setters accept null entries, so they are skipped here.
            if (item) item->kvSetOwner(bar);
        }
    }
    if (back_) back_->kvSetOwner(bar);
}

void UINavigationItem::setTitle(std::string title) {
    title_ = std::move(title);
    changed();
}

void UINavigationItem::setTitleView(std::shared_ptr<UIView> view) {
    titleView_ = std::move(view);
    changed();
}

void UINavigationItem::setLeftBarButtonItem(UIBarButtonItemPtr item, bool) {
    left_.clear();
    // A null item leaves the list empty.
    if (item) left_.push_back(std::move(item));
    kvSetBar(bar_.lock());
    changed();
}

void UINavigationItem::setLeftBarButtonItems(std::vector<UIBarButtonItemPtr> items, bool) {
    left_ = std::move(items);
    kvSetBar(bar_.lock());
    changed();
}

void UINavigationItem::setRightBarButtonItem(UIBarButtonItemPtr item, bool) {
    right_.clear();
    if (item) right_.push_back(std::move(item));
    kvSetBar(bar_.lock());
    changed();
}

void UINavigationItem::setRightBarButtonItems(std::vector<UIBarButtonItemPtr> items, bool) {
    right_ = std::move(items);
    kvSetBar(bar_.lock());
    changed();
}

void UINavigationItem::setHidesBackButton(bool hides, bool) {
    hidesBackButton_ = hides;
    changed();
}

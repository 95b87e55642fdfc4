// Navigation items: what a navigation bar shows for one controller of the
// stack (title, bar button items, back button).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Runtime.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIView.h"

class UINavigationBar;

// Holds the values and a weak link to the bar showing them. Setters work with or without a bar:
// they store the value, then call changed(), which reaches the bar only if one is attached and
// alive.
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

    // The single-item getter and setter share the list with the plural ones: after setting items A
    // and B this answers A, and setting C alone then leaves just C.
    UIBarButtonItemPtr leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
    // The animated flag is ignored here and in the other setters that take it.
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

    // Attaches the item to a bar and makes that bar the owner of its left, right and back items.
    // Passing nullptr detaches it and clears their owner the same way. It requests no layout
    // itself.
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
    // Weak, so an item that outlives its bar neither keeps it alive nor reaches a dead one.
    std::weak_ptr<UINavigationBar> bar_;
};

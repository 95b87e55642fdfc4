// The toolbar: a bar of bar button items laid out in one row, left to
// right. Flexible spaces share the width the other items leave; fixed spaces
// take their width. Keyboard accessory bars are toolbars.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIBarCommon.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIView.h"

class UIToolbar : public UIView {
    OBJC_CLASS(UIToolbar, UIView)
public:
    UIToolbar();
    explicit UIToolbar(CGRect frame);

    const std::vector<UIBarButtonItemPtr>& items() const { return items_; }
    // The items' views become the bar's subviews at once, placed in a row.
    void setItems(std::vector<UIBarButtonItemPtr> items, bool animated = false);

    UIBarStyle barStyle() const { return barStyle_; }
    void setBarStyle(UIBarStyle style);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent);
    // The bar's colour; without one the bar shows its own background colour
    // when it has one, else the style's colour.
    std::optional<UIColor> barTintColor() const { return barTintColor_; }
    void setBarTintColor(std::optional<UIColor> color);
    void setBackgroundColor(std::optional<UIColor> color) override;

    // 44 points high, as wide as asked.
    CGSize sizeThatFits(CGSize size) const override;
    void layoutSubviews() override;

    // The view painting the bar's colour, behind the items.
    std::shared_ptr<UIImageView> kvBackgroundView() const { return backgroundView_; }

    static constexpr CGFloat kHeight = 44;
    // From the bar's ends to the first and last item, and between items.
    static constexpr CGFloat kEdgeMargin = 16;
    static constexpr CGFloat kItemSpacing = 8;

private:
    void ensureBackground();
    void updateBackground();
    void layoutItems();
    std::vector<UIBarButtonItemPtr> items_;
    std::vector<std::shared_ptr<UIView>> itemViews_;
    UIBarStyle barStyle_ = UIBarStyle::Default;
    bool translucent_ = true;
    std::optional<UIColor> barTintColor_;
    std::shared_ptr<UIImageView> backgroundView_;
};

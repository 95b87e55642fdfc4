// The view of one item in a tab bar.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UIControl.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITabBarItem.h"

// One item's view in the bar.
class UITabBarButton : public UIControl {
    OBJC_CLASS(UITabBarButton, UIControl)
public:
    UITabBarButton() = default;
    // Must run before the subviews exist for layout or the accessors below; the item must not be
    // null.
    void kvConfigure(const std::shared_ptr<UITabBarItem>& item, bool selected, const UIColor& selectedColor,
                     const UIColor& unselectedColor);
    // Null before the first kvConfigure and after the item has been freed.
    std::shared_ptr<UITabBarItem> item() const { return item_.lock(); }
    std::shared_ptr<UILabel> kvTitleLabel() const { return label_; }
    std::shared_ptr<UIImageView> kvImageView() const { return imageView_; }
    std::shared_ptr<UILabel> kvBadgeLabel() const { return badge_; }
    void layoutSubviews() override;
    std::string accessibilityLabel() const override;

private:
    // Weak, so a button does not keep alive an item the bar has dropped.
    std::weak_ptr<UITabBarItem> item_;
    // Null until the first kvConfigure, like the two views below.
    std::shared_ptr<UILabel> label_;
    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<UILabel> badge_;
};

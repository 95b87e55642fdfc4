// The mall's cart button: a 27 × 27 cart icon with a red count badge at its
// top right ("1" … "99", "99+" from 100, hidden at 0 and below). It asks the
// server for the count when it is made and on every updateCount; a failed
// call or an answer that is not a number leaves the badge as it was. A tap
// opens the cart ("zuderezado://shoppingcart").
#pragma once

#include <memory>

#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

class QVMallShopCartView : public UIView {
    OBJC_CLASS(QVMallShopCartView, UIView)
public:
    static constexpr const char* kCartURL = "zuderezado://shoppingcart";
    static constexpr CGFloat kSide = 27;

    // Builds the view and asks for the count.
    static std::shared_ptr<QVMallShopCartView> create();

    void updateCount();
    void processWithCount(double count);
    void tapAction();

    const std::shared_ptr<UIImageView>& iconImageView() const { return iconImageView_; }
    const std::shared_ptr<UILabel>& countLabel() const { return countLabel_; }

    void layoutSubviews() override;
    CGSize intrinsicContentSize() const override { return CGSizeMake(kSide, kSide); }

private:
    void build();

    std::shared_ptr<UIImageView> iconImageView_;
    std::shared_ptr<UILabel> countLabel_;
};

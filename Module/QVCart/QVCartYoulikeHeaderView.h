// A header for the recommendations under the cart: "为您推荐" centred on
// white. The cart screen does not use it; the recommendation list brings a
// header of its own.
#pragma once

#include <memory>

#include "UIKit/UICollectionReusableView.h"
#include "UIKit/UILabel.h"

class QVCartYoulikeHeaderView : public UICollectionReusableView {
    OBJC_CLASS(QVCartYoulikeHeaderView, UICollectionReusableView)
public:
    QVCartYoulikeHeaderView() : QVCartYoulikeHeaderView(CGRectZero) {}
    explicit QVCartYoulikeHeaderView(CGRect frame);
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<UILabel> titleLabel_;
};

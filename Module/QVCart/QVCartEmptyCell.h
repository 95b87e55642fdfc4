// The empty cart: a picture and "挑点喜欢的装进购物车".
#pragma once

#include <memory>

#include "UIKit/UICollectionViewCell.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

// Holds its two subviews as members so that layoutSubviews can place them again on later passes,
// and exposes only the title to callers.
class QVCartEmptyCell : public UICollectionViewCell {
    OBJC_CLASS(QVCartEmptyCell, UICollectionViewCell)
public:
    QVCartEmptyCell();
    const std::shared_ptr<UILabel>& title() const { return title_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<UIImageView> picture_;
    std::shared_ptr<UILabel> title_;
};

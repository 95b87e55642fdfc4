// The header above the recommendations: "为您推荐" on white, clipped so
// that a collapsed header shows nothing.
#pragma once

#include <memory>

#include "UIKit/UICollectionReusableView.h"
#include "UIKit/UILabel.h"

class QVCommodityReusableView : public UICollectionReusableView {
    OBJC_CLASS(QVCommodityReusableView, UICollectionReusableView)
public:
    QVCommodityReusableView();
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<UILabel> titleLabel_;
};

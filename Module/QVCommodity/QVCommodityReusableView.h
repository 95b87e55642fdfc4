// The header above the recommendations: "为您推荐" on white, clipped so
// that a collapsed header shows nothing. After a failed first page it
// offers "加载失败，点击重试" instead.
#pragma once

#include <functional>
#include <memory>

#include "UIKit/UIButton.h"
#include "UIKit/UICollectionReusableView.h"
#include "UIKit/UILabel.h"

class QVCommodityReusableView : public UICollectionReusableView {
    OBJC_CLASS(QVCommodityReusableView, UICollectionReusableView)
public:
    static constexpr const char* kRetryTitle = "加载失败，点击重试";
    QVCommodityReusableView();
    // A retry action shows the retry button in place of the title; an empty
    // one shows the title.
    void setRetryAction(std::function<void()> retry);
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UIButton>& retryButton() const { return retryButton_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIButton> retryButton_;
    std::function<void()> retry_;
};

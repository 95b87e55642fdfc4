// The bubble over the mine tab asking the member to complete the real-name
// check: a yellow label and an arrow under its right end.
#pragma once

#include <memory>

#include "UIKit/UIKit.h"

class QVUnRealNameGuideView : public UIView {
    OBJC_CLASS(QVUnRealNameGuideView, UIView)
public:
    QVUnRealNameGuideView() : QVUnRealNameGuideView(CGRectZero) {}
    explicit QVUnRealNameGuideView(CGRect frame);

    // (label width, 52)
    CGSize sizeThatFits(CGSize size) const override;
    void layoutSubviews() override;

    // Made on first use.
    const std::shared_ptr<UILabel>& tipsLab() const;
    const std::shared_ptr<UIImageView>& arrowImageV() const;

    static constexpr const char* kTipsText = "申购前请完善身份信息";

private:
    void setupViews();
    mutable std::shared_ptr<UILabel> tipsLab_;
    mutable std::shared_ptr<UIImageView> arrowImageV_;
};

// The game-tab guide: a text image over an animated arrow (112.5 x 67.5).
#pragma once

#include <memory>

#include "UIKit/UIKit.h"

class QVTabBarGameGuideView : public UIView {
    OBJC_CLASS(QVTabBarGameGuideView, UIView)
public:
    QVTabBarGameGuideView() : QVTabBarGameGuideView(CGRectZero) {}
    explicit QVTabBarGameGuideView(CGRect frame);
    // Made and sized to (text width, arrow bottom).
    static std::shared_ptr<QVTabBarGameGuideView> defaultView();

    // Made on first use.
    const std::shared_ptr<UIImageView>& textImageView() const;
    const std::shared_ptr<UIImageView>& arrowImageView() const;

private:
    mutable std::shared_ptr<UIImageView> textImageView_;
    mutable std::shared_ptr<UIImageView> arrowImageView_;
};

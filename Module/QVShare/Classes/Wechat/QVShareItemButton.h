// One destination of the WeChat share panel: its logo over its title, and
// the share type it stands for (1 chat, 2 moments).
#pragma once

#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

class QVShareItemButton : public UIButton {
    OBJC_CLASS(QVShareItemButton, UIButton)
public:
    QVShareItemButton();

    long shareType = 0;
    const std::shared_ptr<UIImageView>& logoIV() const { return logoIV_; }
    const std::shared_ptr<UILabel>& titleL() const { return titleL_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<UIImageView> logoIV_;
    std::shared_ptr<UILabel> titleL_;
};

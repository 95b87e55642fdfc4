// The pay result page's content: the top picture, the white card with the
// state icon, the title, the failure text and the button. States: 1 paid,
// 2 failed, 3 paying (the state at creation).
#pragma once

#include <memory>

#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

class QVPayResultView : public UIView {
    OBJC_CLASS(QVPayResultView, UIView)
public:
    static constexpr long kPaid = 1;
    static constexpr long kFailed = 2;
    static constexpr long kPaying = 3;

    explicit QVPayResultView(CGRect frame);

    void setResult(long result);
    long result() const { return result_; }

    const std::shared_ptr<UIImageView>& qvTopBackgroundIV() const { return topBackground_; }
    const std::shared_ptr<UIView>& qvBackgroundV() const { return card_; }
    const std::shared_ptr<UIButton>& qvStatusIconBtn() const { return icon_; }
    const std::shared_ptr<UILabel>& qvStatusL() const { return status_; }
    const std::shared_ptr<UILabel>& qvStatusContentL() const { return content_; }
    const std::shared_ptr<UIButton>& qvStatusBtn() const { return button_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<UIImageView> topBackground_;
    std::shared_ptr<UIView> card_;
    std::shared_ptr<UIButton> icon_;
    std::shared_ptr<UILabel> status_;
    std::shared_ptr<UILabel> content_;
    std::shared_ptr<UIButton> button_;
    long result_ = kPaying;
};

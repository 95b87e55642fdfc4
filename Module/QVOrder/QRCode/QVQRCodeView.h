// The pickup code card: the date, the countdown to the next renewal in big
// digits with its tenths, the QR code and the expired overlay.
#pragma once

#include <memory>

#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

class QVQRCodeView : public UIView {
    OBJC_CLASS(QVQRCodeView, UIView)
public:
    explicit QVQRCodeView(CGRect frame);

    const std::shared_ptr<UIImageView>& qvXiaoXunIV() const { return xiaoXun_; }
    const std::shared_ptr<UIImageView>& qvTitleBGIV() const { return titleBackground_; }
    const std::shared_ptr<UILabel>& qvTitleL() const { return title_; }
    const std::shared_ptr<UILabel>& qvDateL() const { return date_; }
    const std::shared_ptr<UILabel>& qvTimeL() const { return time_; }
    const std::shared_ptr<UILabel>& qvSecL() const { return tenths_; }
    const std::shared_ptr<UILabel>& qvSubNoticeL() const { return subNotice_; }
    const std::shared_ptr<UILabel>& qvNoticeL() const { return notice_; }
    const std::shared_ptr<UILabel>& qvInvalidTitleL() const { return invalid_; }
    const std::shared_ptr<UIView>& qvBackgroundV() const { return card_; }
    const std::shared_ptr<UIButton>& qvQRcodeBtn() const { return qr_; }

    // YES: date and countdown shown, long notices hidden; NO the reverse
    // (title notice only).
    void setQrcodeStyleValid(bool valid);
    void layoutSubviews() override;

private:
    std::shared_ptr<UIImageView> xiaoXun_, titleBackground_;
    std::shared_ptr<UILabel> title_, date_, time_, tenths_, subNotice_, notice_, invalid_;
    std::shared_ptr<UIView> card_;
    std::shared_ptr<UIButton> qr_;
    CGFloat cardTop_ = 96;
};

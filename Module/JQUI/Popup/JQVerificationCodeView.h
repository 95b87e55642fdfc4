// The picture of a picture code: two characters tilted in opposite
// directions over a background picture, under a lineation overlay.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

class JQVerificationCodeView : public UIView {
    OBJC_CLASS(JQVerificationCodeView, UIView)
public:
    JQVerificationCodeView();
    explicit JQVerificationCodeView(CGRect frame);

    void loadSubViews();
    // Sets the two characters and sizes each label to fit.
    void setVerificationLeftCodeTextRightCodeText(const std::string& left, const std::string& right);
    // The left character followed by the right one.
    std::string verificationCodeText() const;
    void layoutSubviews() override;

    const std::shared_ptr<UIImageView>& backgroundImageView() const { return backgroundImageView_; }
    const std::shared_ptr<UILabel>& leftLabel() const { return leftLabel_; }
    const std::shared_ptr<UILabel>& rightLabel() const { return rightLabel_; }
    const std::shared_ptr<UIImageView>& lineationImageView() const { return lineationImageView_; }

private:
    std::shared_ptr<UIImageView> backgroundImageView_;
    std::shared_ptr<UILabel> leftLabel_;
    std::shared_ptr<UILabel> rightLabel_;
    std::shared_ptr<UIImageView> lineationImageView_;
};

// The user notice ("用户须知") a member accepts before the identity check
// and the payment of won reservations: the notice text with bold passages
// and three agreement links, the "我已阅读并同意" box, and the agree button,
// disabled for its first ten seconds while it counts down.
//
// The agree callback runs on every agree tap with the box ticked; without
// it the sheet shows "请阅读并同意协议".
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "JQUI/Views/JQButton.h"
#include "QVCommon/OVJQRACTimer.h"
#include "QVLogin/QVLoginPolicyLabel.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIView.h"

class QVReservationAlertView : public UIView {
    OBJC_CLASS(QVReservationAlertView, UIView)
public:
    // Sized screen width x (screen height - 103); the countdown starts at once.
    static std::shared_ptr<QVReservationAlertView> create();
    QVReservationAlertView() = default;

    static std::string privacyText();
    static std::vector<std::string> boldTexts();

    // The agree signal's subscriber (one; a later one replaces it).
    void subscribeConfirmTapped(std::function<void()> block) { confirmTapped_ = std::move(block); }

    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UIScrollView>& textScrollView() const { return textScrollView_; }
    const std::shared_ptr<QVLoginPolicyLabel>& contentTextLabel() const { return contentTextLabel_; }
    const std::shared_ptr<UIButton>& checkBoxBtn() const { return checkBoxBtn_; }
    const std::shared_ptr<JQButton>& confirmBtn() const { return confirmBtn_; }
    std::string checkBoxImageName() const { return checkBoxImageName_; }

    void layoutSubviews() override;

private:
    void setUp();
    bool countdownTick();
    void confirmTapped();

    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIScrollView> textScrollView_;
    std::shared_ptr<QVLoginPolicyLabel> contentTextLabel_;
    std::shared_ptr<UIView> hintContainerView_;
    std::shared_ptr<UIButton> checkBoxBtn_;
    std::shared_ptr<UILabel> confirmHintLabel_;
    std::shared_ptr<JQButton> confirmBtn_;
    std::shared_ptr<OVJQRACTimer> timer_;
    int counter_ = 10;
    std::string checkBoxImageName_ = "checkbox_disable";
    std::function<void()> confirmTapped_;
};

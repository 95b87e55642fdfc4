// The agreement line under the code field: a check box and the text
// "我已阅读并同意《i澜岫平台服务协议》 《i澜岫隐私政策》" whose two titles open
// the agreements as web pages. The login screen refuses to log in until the
// box is ticked (agreed).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Graphics/NSAttributedString.h"
#include "QVLogin/QVLoginPolicyLabel.h"
#include "UIKit/UIButton.h"

class QVLoginPolicyView : public UIView {
    OBJC_CLASS(QVLoginPolicyView, UIView)
public:
    static constexpr const char* kSoftwareTitle = "《i澜岫平台服务协议》";
    static constexpr const char* kPrivateTitle = "《i澜岫隐私政策》";

    // init: the check box and the label (two-step: the box targets the view).
    static std::shared_ptr<QVLoginPolicyView> create();
    QVLoginPolicyView() = default;

    bool isAgreed() const { return agreed_; }
    void setAgreed(bool agreed) { agreed_ = agreed; }

    const std::shared_ptr<UIButton>& checkButton() const { return checkButton_; }
    const std::shared_ptr<QVLoginPolicyLabel>& policyLabel() const { return policyLabel_; }

    void layoutSubviews() override;

    // The two agreement pages ("<H5 host>/qv/agreement/software" and ".../private").
    static std::string softwareAgreementURL();
    static std::string privateAgreementURL();

private:
    void setUp();
    void checkTapped();

    bool agreed_ = false;
    std::shared_ptr<UIButton> checkButton_;
    std::shared_ptr<QVLoginPolicyLabel> policyLabel_;
};

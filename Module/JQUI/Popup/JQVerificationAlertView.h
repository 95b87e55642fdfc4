// The picture-code prompt: two adjacent characters of a built-in corpus,
// tilted in opposite directions over a background picture with a lineation
// overlay (JQVerificationCodeView). The user types them; confirm tells the
// delegate whether the text equals the code exactly. A tap on the picture or
// on "看不清，换一个" draws a new pair. Shown through JQAlertContainerView at
// level 2000 with constraint layout; moves up when the keyboard would cover it.
#pragma once

#include <memory>
#include <string>

#include "JQUI/Views/JQButton.h"
#include "JQUI/Views/JQShiftTextField.h"
#include "JQUI/Popup/JQVerificationCodeView.h"
#include "Graphics/NSAttributedString.h"
#include "Foundation/NSNotificationCenter.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITextField.h"
#include "UIKit/UIView.h"

class JQVerificationAlertView;

// The single message is optional; the default does nothing.
class JQVerificationAlertViewDelegate {
public:
    virtual ~JQVerificationAlertViewDelegate() = default;
    virtual void verificationAlertViewDidCompleteVerification(JQVerificationAlertView* alert, bool success) {}
};

class JQVerificationAlertView : public UIView, public UITextFieldDelegate {
    OBJC_CLASS(JQVerificationAlertView, UIView)
public:
    // -initWithFrame: / +new: builds the alert and draws the first code; the
    // size comes from constraints (width 300).
    static std::shared_ptr<JQVerificationAlertView> initWithFrame(CGRect frame = CGRectZero);
    JQVerificationAlertView();
    ~JQVerificationAlertView() override;

    void show();
    // Empties the field, disables confirm and takes the alert away; the
    // delegate is not told.
    void hide();
    void changeVerificationCode();
    // Two adjacent characters of the corpus.
    static std::string randomVerificationCodeText();
    // The corpus the codes are drawn from.
    static const std::u16string& verificationCorpus();

    void cancel(const id& sender);
    void confirm(const id& sender);
    void textDidChanged();
    void tapGestureHandler(UIGestureRecognizer& recognizer);
    void keyboardWillShow(const NSNotification& notification);
    void keyboardWillHide(const NSNotification& notification);
    static NSAttributedString normalPlaceHolder(const std::string& text);

    std::shared_ptr<JQVerificationAlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<JQVerificationAlertViewDelegate>& d) { delegate_ = d; }
    const std::shared_ptr<UILabel>& label() const { return label_; }
    const std::shared_ptr<JQVerificationCodeView>& codeView() const { return codeView_; }
    const std::shared_ptr<UIButton>& changeCodeBtn() const { return changeCodeBtn_; }
    const std::shared_ptr<JQShiftTextField>& textField() const { return textField_; }
    const std::shared_ptr<UIView>& horizonLine() const { return horizonLine_; }
    const std::shared_ptr<UIView>& verticalLine() const { return verticalLine_; }
    const std::shared_ptr<JQButton>& cancelBtn() const { return cancelBtn_; }
    const std::shared_ptr<JQButton>& confirmBtn() const { return confirmBtn_; }

private:
    void setUp();

    std::weak_ptr<JQVerificationAlertViewDelegate> delegate_;
    std::shared_ptr<UILabel> label_;
    std::shared_ptr<JQVerificationCodeView> codeView_;
    std::shared_ptr<UIButton> changeCodeBtn_;
    std::shared_ptr<JQShiftTextField> textField_;
    std::shared_ptr<UIView> horizonLine_;
    std::shared_ptr<UIView> verticalLine_;
    std::shared_ptr<JQButton> cancelBtn_;
    std::shared_ptr<JQButton> confirmBtn_;
};

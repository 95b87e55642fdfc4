// The bottom sheet with the identity-verification service agreement that a
// member who is not yet verified must agree to before the real-name form:
// the agreement text (highlighted passages), a tick box with the consent
// sentence, a confirm button disabled for a ten-second countdown, and a
// close button. The host wraps it in a QVBottomPopupView, subscribes to
// confirmTappedSignal and is the delegate of the close button.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "JQUI/Views/JQButton.h"
#include "QVCommon/OVJQRACTimer.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScrollView.h"

class QVAuthPolicyAlertDelegate {
public:
    virtual ~QVAuthPolicyAlertDelegate() = default;
    virtual void didClickCloseBtn() = 0;
};

class QVAuthPolicyAlertView;

// Taps of the sheet's confirm button while the box is ticked. Each signal
// read from the sheet delivers to the subscribers made through it.
class QVAuthConfirmSignal {
public:
    explicit QVAuthConfirmSignal(std::weak_ptr<QVAuthPolicyAlertView> sheet) : sheet_(std::move(sheet)) {}
    void subscribeNext(std::function<void()> next);

private:
    std::weak_ptr<QVAuthPolicyAlertView> sheet_;
};

class QVAuthPolicyAlertView : public UIView {
    OBJC_CLASS(QVAuthPolicyAlertView, UIView)
public:
    // `new`: sized to the screen's width and its height less 103 points, laid
    // out, countdown started.
    static std::shared_ptr<QVAuthPolicyAlertView> create();

    static const std::string& privacyText();
    static const std::vector<std::string>& boldTexts();
    static const std::vector<std::string>& underlineTexts();

    const std::shared_ptr<UILabel>& titleLabel();
    const std::shared_ptr<UIView>& hintContainerView();
    const std::shared_ptr<UILabel>& confirmHintLabel();
    const std::shared_ptr<UIButton>& checkBoxBtn();
    const std::shared_ptr<JQButton>& confirmBtn();
    const std::shared_ptr<UIButton>& closeBtn();
    const std::shared_ptr<UIScrollView>& textScrollView();
    const std::shared_ptr<UILabel>& contentTextLabel();
    const std::shared_ptr<OVJQRACTimer>& timer() const { return timer_; }

    void setDelegate(const std::shared_ptr<QVAuthPolicyAlertDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<QVAuthPolicyAlertDelegate> delegate() const { return delegate_.lock(); }

    std::shared_ptr<QVAuthConfirmSignal> confirmTappedSignal();
    void clickCloseBtn();

    void layoutSubviews() override;

    QVAuthPolicyAlertView() = default;
    ~QVAuthPolicyAlertView() override;

private:
    friend class QVAuthConfirmSignal;
    void loadSubViews();
    void updateUI();
    void updateContentText();
    void updateLayout();
    void startCountdown();
    void confirmTapped();

    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIView> hintContainerView_;
    std::shared_ptr<UILabel> confirmHintLabel_;
    std::shared_ptr<UIButton> checkBoxBtn_;
    std::shared_ptr<JQButton> confirmBtn_;
    std::shared_ptr<UIButton> closeBtn_;
    std::shared_ptr<UIScrollView> textScrollView_;
    std::shared_ptr<UILabel> contentTextLabel_;
    std::shared_ptr<OVJQRACTimer> timer_;
    std::weak_ptr<QVAuthPolicyAlertDelegate> delegate_;
    std::vector<std::function<void()>> subscribers_;
    int countdown_ = 10;
};

// The SMS-code login screen ("zuderezado://login"): phone number, SMS code
// (with the countdown button that asks for it), the agreement box and the
// login button. A login that the server answers with kQVNetCaptchaRequiredCode
// (4025) runs the captcha and retries with its result. On success the member
// record is stored, the login notification posted and the window root flipped
// to the tab bar.
#pragma once

#include <memory>
#include <string>

#include "JQUI/Base/JQBaseController.h"
#include "QVLogin/JQCountDownButton.h"
#include "QVLogin/QVLoginPolicyView.h"
#include "QVLogin/QVCodeSendRequest.h"
#include "QVLogin/QVLoginRequest.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITextField.h"

class QVLoginViewController : public JQBaseController, public LWRouteTargetProtocol, public UITextFieldDelegate {
    OBJC_CLASS(QVLoginViewController, JQBaseController)
public:
    static constexpr const char* kURLPath = "zuderezado://login";
    static constexpr unsigned long kCountdownSeconds = 60;

    QVLoginViewController() = default;
    ~QVLoginViewController() override;

    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override {}

    // Views and requests, made on first use.
    const std::shared_ptr<UITextField>& phoneField();
    const std::shared_ptr<UIView>& line1();
    const std::shared_ptr<UITextField>& codeField();
    const std::shared_ptr<UIView>& line2();
    const std::shared_ptr<JQCountDownButton>& countDownButton();
    const std::shared_ptr<UIButton>& loginButton();
    const std::shared_ptr<QVLoginPolicyView>& policyView();
    const std::shared_ptr<UIImageView>& xiaoxiuLogo();
    const std::shared_ptr<UILabel>& xiaoxiuQuote();
    const std::shared_ptr<QVCodeSendRequest>& codeSendReq();
    const std::shared_ptr<QVLoginRequest>& loginReq();
    const std::shared_ptr<UILabel>& bottomTipsLabel();

    void sendCode();
    void login();
    void qvCodeEnvent();
    void alert(const std::string& text);
    void switchNavigationController();
    void enterBackground();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // UITextFieldDelegate
    bool textFieldShouldReturn(UITextField* textField) override;
    void textFieldDidBeginEditing(UITextField* textField) override {}

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;

private:
    void layoutLoginViews();
    void loginSucceeded(const QVUserInfoModel& model);
    void loginFailed(const NSErrorPtr& error);

    std::shared_ptr<UITextField> phoneField_;
    std::shared_ptr<UIView> line1_;
    std::shared_ptr<UITextField> codeField_;
    std::shared_ptr<UIView> line2_;
    std::shared_ptr<JQCountDownButton> countDownButton_;
    std::shared_ptr<UIButton> loginButton_;
    std::shared_ptr<QVLoginPolicyView> policyView_;
    std::shared_ptr<UIImageView> xiaoxiuLogo_;
    std::shared_ptr<UILabel> xiaoxiuQuote_;
    std::shared_ptr<QVCodeSendRequest> codeSendReq_;
    std::shared_ptr<QVLoginRequest> loginReq_;
    std::shared_ptr<UILabel> bottomTipsLabel_;
    id backgroundObserver_;
    // The background task begun when the app last left the foreground.
    UIBackgroundTaskIdentifier backgroundTask_ = UIBackgroundTaskInvalid;
};

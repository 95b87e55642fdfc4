// The real-name check ("zuderezado://certification", optional parameter
// "frompage"): the member submits name and ID-card number and later sees
// the state of the check (form, in review, verified, failed). A member not
// yet verified first agrees to the identity agreement sheet. The ID number
// is shown in full where the member checks it (the form, the confirmation
// and the submitted state) and masked in the states the server reports.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Foundation/NSError.h"
#include "JQUI/Base/JQBaseController.h"
#include "JQUI/Popup/JQAlertView.h"
#include "QVAuth/QVAuthPolicyAlertView.h"
#include "QVAuth/QVIDAuthItemView.h"
#include "QVCommon/QVBottomPopupView.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

// One controller covers both the form and the later states, so the same rows, labels and buttons
// are declared once instead of a screen per state. A status query has two outcomes, the server's
// JSON in querySucceeded or an error in queryFailed, and in review, verified and failed each have
// a private display method. Submitting is split between a public startNameAuth and a private
// submit that takes the two texts as arguments. What the class keeps besides its views is small:
// the agreement flag, the page it was opened from and one layout flag.
class QVIDAuthViewController : public JQBaseController, public LWRouteTargetProtocol, public QVAuthPolicyAlertDelegate {
    OBJC_CLASS(QVIDAuthViewController, JQBaseController)
public:
    static constexpr const char* kURLPath = "zuderezado://certification";

    // Builds a new string on each call, so the caller owns the result.
    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override;

    // The getters from here to xiaoxiuQuote are not const, so a const controller cannot call them.
    // They return a reference to a shared_ptr; copy it to share ownership of the view.
    const std::shared_ptr<QVIDAuthItemView>& nameView();
    const std::shared_ptr<QVIDAuthItemView>& credentialView();
    const std::shared_ptr<QVIDAuthItemView>& credentialNumView();
    const std::shared_ptr<QVIDAuthItemView>& phoneNumView();
    const std::shared_ptr<UILabel>& failedLabel();
    const std::shared_ptr<UIButton>& authButton();
    const std::shared_ptr<UIButton>& checkButton();
    const std::shared_ptr<UILabel>& policyLabel();
    const std::shared_ptr<UIImageView>& xiaoxiuLogo();
    const std::shared_ptr<UILabel>& xiaoxiuQuote();
    // Returns the stored pointer as it is, which is null until something assigns it.
    const std::shared_ptr<QVBottomPopupView>& bottomPopupView() const { return bottomPopupView_; }
    bool agreed() const { return agreed_; }
    const std::string& fromPage() const { return fromPage_; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;

    // QVAuthPolicyAlertDelegate
    void didClickCloseBtn() override;

    void queryAuthStatus();
    void showPrivacyAlertIfNeeded();
    // Both parameters are strings, so swapped arguments still compile: name first, then number.
    void setAuthStatus(const std::string& name, const std::string& number);
    void authButtonAutoLayout();
    void changeStyleCode(const std::string& styleCode);
    void startNameAuth();
    void unregistClicked();
    void unRegistAction();
    void handleUregistFailed(const std::optional<std::string>& message);
    void alert(const std::string& message);
    // Unlike the one-argument overload, this one hands the alert back. attrNotice has no value by
    // default, so callers with plain text can leave it off.
    std::shared_ptr<JQAlertView> alert(const std::string& message, const std::string& cancelTitle,
                                       JQAlertViewBlock cancelBlock, const std::string& enterTitle,
                                       JQAlertViewBlock enterBlock,
                                       const std::optional<NSAttributedString>& attrNotice = std::nullopt);

private:
    void initializeViews();
    void authButtonTapped();
    void querySucceeded(const nlohmann::json& data);
    void queryFailed(const NSErrorPtr& error);
    void submit(const std::string& name, const std::string& number);
    void showInReview();
    void showVerified();
    void showFailed(const std::string& reason);
    void hideConsentAndMascot(bool hideMascot);

    std::shared_ptr<QVIDAuthItemView> nameView_;
    std::shared_ptr<QVIDAuthItemView> credentialView_;
    std::shared_ptr<QVIDAuthItemView> credentialNumView_;
    std::shared_ptr<QVIDAuthItemView> phoneNumView_;
    std::shared_ptr<UILabel> failedLabel_;
    std::shared_ptr<UIButton> authButton_;
    std::shared_ptr<UIButton> checkButton_;
    std::shared_ptr<UILabel> policyLabel_;
    std::shared_ptr<UIImageView> xiaoxiuLogo_;
    std::shared_ptr<UILabel> xiaoxiuQuote_;
    std::shared_ptr<QVBottomPopupView> bottomPopupView_;
    bool agreed_ = false;
    // Starts empty. fromPage() returns a reference to this member, so copy the text if it must
    // outlive the controller.
    std::string fromPage_;
    bool buttonBelowRows_ = false;
};

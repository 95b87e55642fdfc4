// The first-launch privacy agreement, shown in a window of its own above
// the app until the member agrees. The login screen calls
//
//   JQPrivacyCheck::instance()->check(nullptr, [] { /* start push */ });
//
// each time it comes on screen. Agreeing stores the agreed version under
// "kPrivacyCloudyAgreementAlertAgreed", runs the block and posts
// "kPrivacyCloudyAgreementAlertDidAgreed"; refusing twice ends the process.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/CGGeometry.h"
#include "Graphics/NSAttributedString.h"
#include "Graphics/NSRange.h"
#include "QVCommon/JQPrivacyModel.h"
#include "Runtime/Runtime.h"

class JQAlertView;
class UIGestureRecognizer;
class UILabel;
class UIWindow;

inline constexpr const char* kPrivacyCloudyAgreementAlertAgreed = "kPrivacyCloudyAgreementAlertAgreed";
inline constexpr const char* kPrivacyCloudyAgreementAlertDidAgreed = "kPrivacyCloudyAgreementAlertDidAgreed";

// The segments appended in order, each in its colour at the font size.
NSMutableAttributedString JQPrivacyDetailInfo(const std::vector<JQPrivacyTextSegment>& segments, double fontSize);

// Whether a point in a label (its own coordinates) falls on a character of
// `range` of the label's text, laid out as the label lays it out.
bool JQDidTapAttributedTextInLabel(const UILabel& label, CGPoint location, NSRange range);

class JQPrivacyCheck : public NSObject {
    OBJC_CLASS(JQPrivacyCheck, NSObject)
public:
    using AgreedBlock = std::function<void()>;

    static std::shared_ptr<JQPrivacyCheck> instance();

    // Keeps the block. With a model, shows it at once; without one, shows the
    // built-in agreement when none was agreed yet, and does nothing (the
    // block does not run) when an agreement is stored.
    void check(const std::shared_ptr<JQPrivacyModel>& model, AgreedBlock agreedBlock);
    // Builds and shows the agreement window for a model.
    void innerCheckPrivacy(const std::shared_ptr<JQPrivacyModel>& model);
    // Hit-tests the links of the message label.
    void handleTapOnLabel(UIGestureRecognizer& tap);
    // Opens a link (the web page screen) unless the network is down.
    void privacyClicked(const std::string& link, const std::string& title);

    // The built-in agreement (version 2).
    std::shared_ptr<JQPrivacyModel> localDefaultModel() const;
    // True when a version is stored.
    bool isPrivacyAgreed() const;

    // The addresses of the two agreement links ("<H5 host>/qv/agreement/...").
    static std::string getSoftware();
    static std::string getPrivate();

    const std::shared_ptr<UIWindow>& privacyWindow() const { return privacyWindow_; }
    const std::shared_ptr<JQPrivacyModel>& privacyModel() const { return privacyModel_; }
    const std::shared_ptr<UILabel>& infoLabel() const { return infoLabel_; }
    const AgreedBlock& agreedBlock() const { return agreedBlock_; }

    // The two alerts of the window (the second only after a refusal).
    const std::shared_ptr<JQAlertView>& agreementAlert() const { return agreementAlert_; }
    const std::shared_ptr<JQAlertView>& declineAlert() const { return declineAlert_; }

    // Tests: drops the window and the kept block.
    void resetForTesting();

private:
    void agree();
    void decline();
    void confirmDecline();
    void showAgainAfterDecline();

    std::shared_ptr<UIWindow> privacyWindow_;
    std::shared_ptr<JQPrivacyModel> privacyModel_;
    std::shared_ptr<UILabel> infoLabel_;
    AgreedBlock agreedBlock_;
    std::shared_ptr<JQAlertView> agreementAlert_;
    std::shared_ptr<JQAlertView> declineAlert_;
};

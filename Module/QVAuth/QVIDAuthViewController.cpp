/*
 * Runs the real-name form from loading to result. viewDidLoad builds the views and starts the
 * status check; the server's answer, or the stored user record if the query fails, decides whether
 * the form stays editable or turns into read-only rows with a result. The single button changes
 * its job with its title: submit, go back or close the account. Request callbacks hold the
 * controller weakly and write to the current user's record, which outlives the screen. A
 * submission needs plausible lengths, the consent kept in agreed_ and a confirming alert.
 */
#include "QVAuth/QVIDAuthViewController.h"

#include <algorithm>

#include "Foundation/NSString.h"
#include "JQFoundation/JQJSONField.h"
#include "JQFoundation/NSObject+JQTypedValue.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQStyle/UILabel+StyleSpec.h"
#include "JQUI/Base/UIViewController+JQNavigationBar.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "Kits/Bugly/Bugly.h"
#include "LWRouter/UIViewController+LWControllerTree.h"
#include "QVAuth/QVIdentityAuthProtocol.h"
#include "QVAuth/QVRealNameAuthRequest.h"
#include "QVLog/QVLogger.h"
#include "QVNetworking/QVMediator.h"
#include "QVNetworking/QVRequestError.h"
#include "QVNetworking/QVServerCodes.h"
#include "QVUser/QVRealNameAuthQueryRequest.h"
#include "QVUser/QVUserManager.h"
#include "QVUser/QVUserUnregistManager.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVIDAuthViewController);
LW_EXPORT_ROUTE(QVIDAuthViewController);
JQ_EXPORT_URL_PATH(QVIDAuthViewController);

namespace {

constexpr const char* kLogPrefix = "QVAuth";
// The button titles double as the screen's state: authButtonTapped compares the current title with
// these constants to choose the action. A title set from another literal would leave the button
// without effect. The verified title has no action because showVerified disables the button.
constexpr const char* kSubmitTitle = "提交认证";
constexpr const char* kBackTitle = "返回";
constexpr const char* kUnregistTitle = "注销账号";
constexpr const char* kVerifiedTitle = "认证成功";
constexpr const char* kInReviewText = "*认证资料已提交，审核中，请稍后查看。违反法律法规的认证信息将认证失败";
constexpr const char* kFailedText = "*认证失败，身份信息错误";
constexpr const char* kRowStyle = "16_gray3_bold";

UIColor screenColor(const std::string& code) { return JQStylePaletteColor(code); }

// A server value of the wrong kind counts as absent.
std::optional<std::string> textOf(const nlohmann::json& info, const char* key) {
    const nlohmann::json* value = jq_stringValue(jqfield::member(info, key));
    if (!value) return std::nullopt;
    return value->get<std::string>();
}

// A number, or a text of digits only: a status is never read out of the
// front of a longer text ("2abc"), nor from a boolean.
int64_t authStatusOf(const nlohmann::json& info) {
    const nlohmann::json* value = jqfield::member(info, "authStatus");
    if (!value) return 0;
    if (value->is_number()) return jqfield::integer(info, "authStatus");
    if (value->is_string()) {
        const std::string& text = value->get_ref<const std::string&>();
        // Text that is empty, signed or longer than nine digits gives 0, the same as a missing
        // status: \"-1\" and \"1234567890\" are both refused. The length limit keeps the number at
        // 999999999 or less, so it cannot overflow.
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9) return 0;
        return jqfield::integerOfText(text);
    }
    return 0;
}

// What the log says of a failure: its code and the server's message, never
// the answer itself.
std::string describe(const NSErrorPtr& error) {
    // The failure callbacks hand over their error unchecked, so a null one has to be printable.
    if (!error) return "(null)";
    return NSStringFormat("Error Domain=%s Code=%ld", QVErrorMessage(*error).c_str(), error->code);
}

}  // namespace

std::shared_ptr<LWControllerRouterConfig> QVIDAuthViewController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

void QVIDAuthViewController::receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) {
    if (!param) return;
    // The pointer form of any_cast yields null for another type where the reference form would
    // throw. Parameters that are not a JSON object, or a page name that is not text, leave
    // fromPage_ as it was.
    if (const auto* params = std::any_cast<nlohmann::json>(&param->params); params && params->is_object()) {
        if (auto page = textOf(*params, "frompage")) fromPage_ = *page;
    }
}

// ------------------------------------------------------------ views

const std::shared_ptr<QVIDAuthItemView>& QVIDAuthViewController::nameView() {
    // No view type is set because create already makes an input row; setAuthStatus turns it into a
    // display row once there is a result.
    if (!nameView_) {
        nameView_ = QVIDAuthItemView::create();
        nameView_->leftLabel()->setText("姓名");
        nameView_->setPlaceholder("请输入真实姓名");
    }
    return nameView_;
}

const std::shared_ptr<QVIDAuthItemView>& QVIDAuthViewController::credentialView() {
    if (!credentialView_) {
        credentialView_ = QVIDAuthItemView::create();
        credentialView_->setViewType(QVIDAuthItemView::kDisplayRow);
        credentialView_->leftLabel()->setText("证件类型");
        credentialView_->rightLabel()->setText("居民身份证");
    }
    return credentialView_;
}

const std::shared_ptr<QVIDAuthItemView>& QVIDAuthViewController::credentialNumView() {
    if (!credentialNumView_) {
        credentialNumView_ = QVIDAuthItemView::create();
        credentialNumView_->leftLabel()->setText("证件号码");
        credentialNumView_->setPlaceholder("请输入证件号码");
    }
    return credentialNumView_;
}

const std::shared_ptr<QVIDAuthItemView>& QVIDAuthViewController::phoneNumView() {
    if (!phoneNumView_) {
        phoneNumView_ = QVIDAuthItemView::create();
        phoneNumView_->setViewType(QVIDAuthItemView::kDisplayRow);
        phoneNumView_->leftLabel()->setText("手机号");
        // The masked number is read when the row is first built and is not refreshed afterwards.
        phoneNumView_->rightLabel()->setText(QVUserManager::currentUser()->mobileMasking());
    }
    return phoneNumView_;
}

// Starts without text. viewDidLayoutSubviews tests for that emptiness when it decides how far the
// button sits below the rows.
const std::shared_ptr<UILabel>& QVIDAuthViewController::failedLabel() {
    if (!failedLabel_) {
        failedLabel_ = std::make_shared<UILabel>();
        failedLabel_->setTextColor(screenColor(JQStyleConfiguration::sharedInstance()->red()));
        failedLabel_->setNumberOfLines(2);
        if (auto font = JQStyleSpec::fontWithFontCode("12_regular")) failedLabel_->setFont(*font);
    }
    return failedLabel_;
}

const std::shared_ptr<UIButton>& QVIDAuthViewController::authButton() {
    if (!authButton_) {
        authButton_ = std::make_shared<UIButton>();
        authButton_->layer()->setCornerRadius(2);
        authButton_->layer()->setMasksToBounds(true);
        authButton_->setTitle(kSubmitTitle, UIControlStateNormal);
        authButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        authButton_->setBackgroundColor(screenColor(JQStyleConfiguration::sharedInstance()->gold()));
        authButton_->titleLabel()->setFont(UIFont::systemFontOfSizeWeight(16, UIFontWeightSemibold));
        // The controller owns the button and the button owns the handler, so a strong capture
        // would keep both alive after the screen closes.
        std::weak_ptr<QVIDAuthViewController> weakSelf = self_as<QVIDAuthViewController>();
        authButton_->addActionForControlEvents(
            [weakSelf](UIControl&) {
                if (auto self = weakSelf.lock()) self->authButtonTapped();
            },
            UIControlEventTouchUpInside);
    }
    return authButton_;
}

const std::shared_ptr<UIButton>& QVIDAuthViewController::checkButton() {
    if (!checkButton_) {
        checkButton_ = std::make_shared<UIButton>();
        checkButton_->setImage(JQStyleSpec::getImageWithName("checkbox_disable"), UIControlStateNormal);
        checkButton_->setImage(JQStyleSpec::getImageWithName("checkbox_selected"), UIControlStateSelected);
        std::weak_ptr<QVIDAuthViewController> weakSelf = self_as<QVIDAuthViewController>();
        checkButton_->addActionForControlEvents(
            [weakSelf](UIControl& control) {
                auto self = weakSelf.lock();
                if (!self) return;
                // agreed_ and the selected flag must change together: startNameAuth trusts
                // agreed_, while the member sees the flag. agreed_ is set from the old flag before
                // that is flipped. The agreement sheet's confirmation sets the same pair.
                self->agreed_ = !control.isSelected();
                control.setSelected(!control.isSelected());
            },
            UIControlEventTouchUpInside);
    }
    return checkButton_;
}

const std::shared_ptr<UILabel>& QVIDAuthViewController::policyLabel() {
    if (!policyLabel_) {
        policyLabel_ = std::make_shared<UILabel>();
        policyLabel_->setNumberOfLines(0);
        setStyleCodeText(policyLabel_, "12_gray2_regular",
                         "身份信息（真实姓名、身份证号码）属于敏感个人信息，请填写账号本人的信息，勾选并提交后即代表您同意并授权敏感信息");
    }
    return policyLabel_;
}

const std::shared_ptr<UIImageView>& QVIDAuthViewController::xiaoxiuLogo() {
    if (!xiaoxiuLogo_) {
        xiaoxiuLogo_ = std::make_shared<UIImageView>();
        // If the bundle or the picture cannot be found, the image view stays empty and the layout
        // still reserves its place.
        if (auto bundle = NSBundle_jq_bundleNamed("QVAuth")) {
            if (auto path = bundle->pathForResource("xiaoxiu_auth", "gif"))
                xiaoxiuLogo_->setImage(UIImage::imageWithContentsOfFile(*path));
        }
        xiaoxiuLogo_->startAnimating();
    }
    return xiaoxiuLogo_;
}

const std::shared_ptr<UILabel>& QVIDAuthViewController::xiaoxiuQuote() {
    if (!xiaoxiuQuote_) {
        xiaoxiuQuote_ = std::make_shared<UILabel>();
        xiaoxiuQuote_->setNumberOfLines(0);
        NSParagraphStyle paragraph;
        paragraph.lineSpacing = 8;
        paragraph.alignment = NSTextAlignmentLeft;
        NSAttributes attributes;
        attributes.font = UIFont::systemFontOfSizeWeight(14, UIFontWeightRegular);
        attributes.foregroundColor = screenColor(JQStyleConfiguration::sharedInstance()->black());
        attributes.paragraphStyle = paragraph;
        xiaoxiuQuote_->setAttributedText(NSAttributedString("请如实输入姓名和身份证号码，确认无误后提交", attributes));
    }
    return xiaoxiuQuote_;
}

// ------------------------------------------------------------ lifecycle

void QVIDAuthViewController::viewDidLoad() {
    // The views are built before the status is queried, because queryAuthStatus may fill the input
    // fields at once and lay the agreement sheet over the form.
    JQBaseController::viewDidLoad();
    jq_applyClearBgBlackTitleStyle(*this);
    setTitle("实名认证");
    initializeViews();
    queryAuthStatus();
}

void QVIDAuthViewController::initializeViews() {
    const auto& root = view();
    for (const auto& v : std::initializer_list<std::shared_ptr<UIView>>{
             nameView(), credentialView(), credentialNumView(), phoneNumView(), failedLabel(), policyLabel(),
             checkButton(), authButton(), xiaoxiuLogo(), xiaoxiuQuote()})
        root->addSubview(v);
    // Called directly so that the frames are set at once, without waiting for the next layout
    // pass.
    viewDidLayoutSubviews();
}

// Computes every frame from the view's width, so it can be repeated at will, and other methods
// call it to apply a changed state. The rows lie 62.5 apart, with tops at 120, 182.5, 245 and
// 307.5, which puts the phone row's bottom at 332.5.
void QVIDAuthViewController::viewDidLayoutSubviews() {
    JQBaseController::viewDidLayoutSubviews();
    const CGFloat width = view()->bounds().size.width;
    const CGFloat rowWidth = std::max<CGFloat>(0, width - 40);
    CGFloat top = 120;
    for (const auto& row : {nameView(), credentialView(), credentialNumView(), phoneNumView()}) {
        row->setFrame(CGRectMake(20, top, rowWidth, 25));
        top += 25 + 37.5;
    }
    const CGFloat phoneBottom = CGRectGetMaxY(phoneNumView()->frame());
    const CGSize failed = failedLabel()->sizeThatFits(CGSizeMake(rowWidth, 0));
    // The reason and the consent text occupy nearly the same place, 20 and 25 below the phone row.
    // The states that show a reason therefore hide the consent views.
    failedLabel()->setFrame(CGRectMake(20, phoneBottom + 20, rowWidth, failed.height));
    const CGFloat policyWidth = std::max<CGFloat>(0, width - 64);
    const CGSize policy = policyLabel()->sizeThatFits(CGSizeMake(policyWidth, 0));
    policyLabel()->setFrame(CGRectMake(44, phoneBottom + 25, policyWidth, policy.height));
    checkButton()->setFrame(CGRectMake(20, phoneBottom + 25, 18, 18));
    const CGFloat buttonWidth = std::max<CGFloat>(0, width - 30);
    CGFloat buttonTop = CGRectGetMaxY(policyLabel()->frame()) + 30;
    // Without the flag the button hangs below the consent text. With it, the button follows the
    // reason at a distance of 20 or, if there is none, sits 40 below the phone row, at 372.5.
    if (buttonBelowRows_) {
        const bool hasReason = !failedLabel()->text().empty();
        buttonTop = hasReason ? CGRectGetMaxY(failedLabel()->frame()) + 20 : phoneBottom + 40;
    }
    authButton()->setFrame(CGRectMake(15, buttonTop, buttonWidth, 48));
    const CGFloat logoTop = CGRectGetMaxY(authButton()->frame()) + (UIScreen::mainScreen()->bounds().size.width <= 375 ? 60 : 80);
    xiaoxiuLogo()->setFrame(CGRectMake(40, logoTop, 140, 140));
    // The quote starts at 196, to the right of the picture and a 16 point gap, and keeps 40 free
    // on the right: a view 375 wide leaves it 139.
    const CGFloat quoteWidth = std::max<CGFloat>(0, width - 40 - (40 + 140 + 16));
    const CGSize quote = xiaoxiuQuote()->sizeThatFits(CGSizeMake(quoteWidth, 0));
    xiaoxiuQuote()->setFrame(CGRectMake(40 + 140 + 16, logoTop, quoteWidth, quote.height));
}

void QVIDAuthViewController::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    // A touch outside the input fields closes the keyboard.
    view()->endEditing(true);
    JQBaseController::touchesBegan(touches, event);
}

// ------------------------------------------------------------ status

void QVIDAuthViewController::queryAuthStatus() {
    auto user = QVUserManager::currentUser();
    // Only a member without a status is shown the agreement. If an id code is already stored, it
    // and the name fill the form and no query is sent; otherwise the query runs as it does for
    // members with a status.
    if (user->verifyStatus() == kQVVerifyStatusNone) {
        showPrivacyAlertIfNeeded();
        const auto idCode = user->idCode();
        if (idCode && !idCode->empty()) {
            nameView()->inputField()->setText(user->userName().value_or(""));
            credentialNumView()->inputField()->setText(*idCode);
            return;
        }
    }
    jq_showWhiteLoading(view());
    std::weak_ptr<QVIDAuthViewController> weakSelf = self_as<QVIDAuthViewController>();
    auto request = std::make_shared<QVRealNameAuthQueryRequest>();
    request->startWithSuccess(
        [weakSelf](const auto&, const auto&, const std::any& data) {
            const nlohmann::json* raw = QVRawData(data);
            // An answer that is not an object is replaced by an empty one, so the key lookups
            // below remain valid and the status reads as 0.
            const nlohmann::json info = raw && raw->is_object() ? *raw : nlohmann::json::object();
            if (auto self = weakSelf.lock()) {
                self->querySucceeded(info);
                return;
            }
            // The screen is gone: the record still follows the server.
            auto user = QVUserManager::currentUser();
            // Fields missing from the answer leave the stored values alone, but the status is
            // always overwritten: anything outside 1 to 3, such as 7, is stored as 0. Keep this in
            // step with querySucceeded.
            if (auto name = textOf(info, "idCardName")) user->setUserName(*name);
            if (auto number = textOf(info, "idCardNo")) user->setIdCode(*number);
            user->setIdType(0);
            const int64_t status = authStatusOf(info);
            user->setVerifyStatus(status >= 1 && status <= 3 ? status : 0);
            user->persist();
        },
        [weakSelf](const auto&, const NSErrorPtr& error) {
            if (auto self = weakSelf.lock()) self->queryFailed(error);
        });
}

// Must come before authButtonAutoLayout, which moves the button only once both consent views are
// hidden.
void QVIDAuthViewController::hideConsentAndMascot(bool hideMascot) {
    checkButton()->setHidden(true);
    policyLabel()->setHidden(true);
    if (hideMascot) {
        xiaoxiuLogo()->setHidden(true);
        xiaoxiuQuote()->setHidden(true);
    }
}

// Like showVerified and showFailed, this changes contents and visibility but no frames; the caller
// follows up with authButtonAutoLayout.
void QVIDAuthViewController::showInReview() {
    authButton()->setTitle(kBackTitle, UIControlStateNormal);
    hideConsentAndMascot(true);
    failedLabel()->setText(kInReviewText);
    changeStyleCode(kRowStyle);
}

void QVIDAuthViewController::showVerified() {
    // A finished verification leaves nothing to do here, so the button merely displays the result.
    // The reason label is not filled in this state.
    authButton()->setEnabled(false);
    authButton()->setTitle(kVerifiedTitle, UIControlStateNormal);
    authButton()->setBackgroundColor(screenColor(JQStyleConfiguration::sharedInstance()->gray1()));
    hideConsentAndMascot(true);
    changeStyleCode(kRowStyle);
}

void QVIDAuthViewController::showFailed(const std::string& reason) {
    // The new title also changes what a tap does: after a failed verification the button offers to
    // close the account, not to submit again.
    authButton()->setTitle(kUnregistTitle, UIControlStateNormal);
    failedLabel()->setText(reason);
    hideConsentAndMascot(true);
    changeStyleCode(kRowStyle);
}

void QVIDAuthViewController::querySucceeded(const nlohmann::json& info) {
    jq_hideLoading(view());
    auto user = QVUserManager::currentUser();
    // The record is updated before the rows, because the name and the masked number shown below
    // are read back from it. A field missing from the answer thus falls back to the stored value.
    if (auto name = textOf(info, "idCardName")) user->setUserName(*name);
    if (auto number = textOf(info, "idCardNo")) user->setIdCode(*number);
    user->setIdType(0);
    const std::string name = user->userName().value_or("");
    int64_t status = authStatusOf(info);
    switch (status) {
        case kQVVerifyStatusInReview:
            setAuthStatus(name, user->idCodeMasking());
            showInReview();
            break;
        case kQVVerifyStatusVerified:
            setAuthStatus(name, user->idCodeMasking());
            showVerified();
            break;
        case kQVVerifyStatusFailed: {
            setAuthStatus(name, user->idCodeMasking());
            std::string reason = kFailedText;
            if (auto message = textOf(info, "failMsg"))
                reason = message->rfind("*", 0) == 0 ? *message : NSStringFormat("*%s", message->c_str());
            showFailed(reason);
            break;
        }
        default:
            // A status outside the three known ones is saved as none. The rows and consent views
            // are not touched, so the form stays editable and authButtonAutoLayout returns without
            // moving the button.
            status = kQVVerifyStatusNone;
            break;
    }
    authButtonAutoLayout();
    user->setVerifyStatus(status);
    user->persist();
}

// Falls back to the last stored status so that a network failure does not reopen the form for
// someone already verified or in review. The server's reason is not in the record, so a failed
// status gets the general text.
void QVIDAuthViewController::queryFailed(const NSErrorPtr& error) {
    jq_hideLoading(view());
    auto user = QVUserManager::currentUser();
    const int64_t stored = user->verifyStatus();
    // With no stored status the form simply stays open; this return also skips the log entry and
    // the report below.
    if (stored == kQVVerifyStatusNone) return;
    setAuthStatus(user->userName().value_or(""), user->idCodeMasking());
    hideConsentAndMascot(true);
    if (stored == kQVVerifyStatusVerified) showVerified();
    else if (stored == kQVVerifyStatusFailed) showFailed(kFailedText);
    else if (stored == kQVVerifyStatusInReview) showInReview();
    authButtonAutoLayout();
    QVLog(5, kLogPrefix, "认证状态查询失败: %s", describe(error).c_str());
    Bugly::reportError(error);
}

// Shows the number exactly as passed in; masking is up to the caller. Text typed into the hidden
// fields is neither copied nor cleared.
void QVIDAuthViewController::setAuthStatus(const std::string& name, const std::string& number) {
    nameView()->setViewType(QVIDAuthItemView::kDisplayRow);
    nameView()->rightLabel()->setText(name);
    credentialNumView()->setViewType(QVIDAuthItemView::kDisplayRow);
    credentialNumView()->rightLabel()->setText(number);
    view()->setNeedsLayout();
}

void QVIDAuthViewController::authButtonAutoLayout() {
    if (!checkButton()->isHidden() || !policyLabel()->isHidden()) return;
    // A flag is set, not a frame, because viewDidLayoutSubviews recomputes the button's frame on
    // every pass and would undo a direct move.
    buttonBelowRows_ = true;
    viewDidLayoutSubviews();
}

void QVIDAuthViewController::changeStyleCode(const std::string& styleCode) {
    for (const auto& row : {nameView(), credentialView(), credentialNumView(), phoneNumView()})
        row->changeStyleCode(styleCode);
}

// ------------------------------------------------------------ actions

void QVIDAuthViewController::authButtonTapped() {
    const std::string title = authButton()->titleForState(UIControlStateNormal);
    if (title == kSubmitTitle) startNameAuth();
    else if (title == kBackTitle) lw_back(self_as<UIViewController>());
    else if (title == kUnregistTitle) unregistClicked();
}

// Checks the name, then the number, then the consent, and stops with a toast at the first that
// fails. Nothing is sent from here; the alert's confirm handler calls submit.
void QVIDAuthViewController::startNameAuth() {
    const std::string name = nameView()->inputField()->text();
    const std::string number = credentialNumView()->inputField()->text();
    const size_t nameLength = NSStringLength(name);
    // Accepts 1 to 19 characters.
    if (nameLength == 0 || nameLength >= 20) {
        showToastWithText(view(), "请输入正确的姓名");
        return;
    }
    // Only the length is checked; whether the number is valid is left to the server.
    if (NSStringLength(number) != 18) {
        showToastWithText(view(), "请输入正确的身份证号码");
        return;
    }
    if (!agreed_) {
        showToastWithText(view(), "请先勾选同意授权身份信息");
        return;
    }
    NSParagraphStyle paragraph;
    paragraph.alignment = NSTextAlignmentCenter;
    paragraph.lineSpacing = 5;
    NSAttributes plain;
    if (auto font = JQStyleSpec::fontWithFontCode("16_medium")) plain.font = *font;
    plain.paragraphStyle = paragraph;
    plain.foregroundColor = screenColor(JQStyleConfiguration::sharedInstance()->black());
    // Copied once plain is complete, so the warning differs from it in colour alone.
    NSAttributes warning = plain;
    warning.foregroundColor = screenColor(JQStyleConfiguration::sharedInstance()->red());
    NSMutableAttributedString notice;
    notice.appendAttributedString(NSAttributedString(NSStringFormat("姓名：%s\n", name.c_str()), plain));
    // The whole number: the member checks what they typed before it is sent.
    notice.appendAttributedString(NSAttributedString(NSStringFormat("身份证号：%s\n\n", number.c_str()), plain));
    notice.appendAttributedString(NSAttributedString("请确认个人信息输入无误", warning));

    std::weak_ptr<QVIDAuthViewController> weakSelf = self_as<QVIDAuthViewController>();
    alert("请确认个人信息输入无误", "取消", nullptr, "确认",
          [weakSelf](JQAlertView&) {
              auto self = weakSelf.lock();
              if (!self) return;
              // The fields are read again when the member confirms, so the request carries what
              // they contain at that moment.
              const std::string typedName = self->nameView()->inputField()->text();
              const std::string typedNumber = self->credentialNumView()->inputField()->text();
              self->submit(typedName, typedNumber);
          },
          NSAttributedString(notice));
}

void QVIDAuthViewController::submit(const std::string& name, const std::string& number) {
    auto request = std::make_shared<QVRealNameAuthRequest>();
    request->cardType = 0;
    request->idCardName = name;
    request->idCardNo = number;
    jq_showLoading(view());
    std::weak_ptr<QVIDAuthViewController> weakSelf = self_as<QVIDAuthViewController>();
    // Copied now because the success handler passes it on to an alert that may be answered much
    // later.
    const std::string fromPage = fromPage_;
    request->startWithSuccess(
        [weakSelf, name, number, fromPage](const auto&, const auto&, const auto&) {
            // The record is marked as in review before the controller is looked up, so the new
            // status is saved even if the member has left the screen. The name and number are not
            // stored here; a later query brings them from the server.
            auto user = QVUserManager::currentUser();
            user->setVerifyStatus(kQVVerifyStatusInReview);
            user->setIdType(0);
            user->persist();
            if (auto self = weakSelf.lock()) {
                jq_hideLoading(self->view());
                // Resembles showInReview, but the picture and quote stay visible and the row style
                // is unchanged. authButtonAutoLayout is not called either, so the button keeps its
                // place below the hidden consent text.
                self->setAuthStatus(name, number);
                self->authButton()->setTitle(kBackTitle, UIControlStateNormal);
                self->checkButton()->setHidden(true);
                self->policyLabel()->setHidden(true);
                self->failedLabel()->setText(kInReviewText);
                self->view()->setNeedsLayout();
            }
            // Shown whether or not the screen still exists, so the member learns the outcome; with
            // the screen gone, confirming has no further effect.
            auto done = JQAlertView::initWithNoticeInfoEnterTitleEnterBlock(
                std::string("认证资料已提交，请稍后查看认证结果。违反法律法规的认证信息将认证失败"), std::string("确认"),
                [weakSelf, fromPage](JQAlertView&) {
                    auto self = weakSelf.lock();
                    if (!self) return;
                    // The locked pointer keeps the controller alive while it is being removed.
                    // Going back comes first; the status refresh follows only for members who came
                    // from the home page.
                    lw_back(self);
                    if (fromPage != "homepage") return;
                    auto service = std::dynamic_pointer_cast<QVUserServiceProtocol>(
                        QVMediator::sharedInstance()->serviceForProtocol(std::string(kQVUserServiceProtocol)));
                    // The cast gives null both when no service is found and when it has another
                    // type, and then the refresh is skipped.
                    if (service) service->refreshUserStatus(QVUserManager::currentUser());
                });
            if (done) done->show();
        },
        [weakSelf](const auto&, const NSErrorPtr& error) {
            if (auto self = weakSelf.lock()) {
                jq_hideLoading(self->view());
                // A null error counts as code 0. The server's own message is shown for one
                // particular code only; too many requests and everything else get fixed texts.
                const long code = error ? error->code : 0;
                if (code == kQVNetShowMessageCode) showToastWithText(self->view(), QVErrorMessage(*error));
                else if (code == kQVHTTPTooManyRequestsStatus) showToastWithText(self->view(), "请稍后再试");
                else showToastWithText(self->view(), "请重试");
            }
            // Stands outside the check for the controller, so a failure is logged and reported
            // even after the screen has closed.
            QVLog(5, kLogPrefix, "身份认证提交失败: %s", describe(error).c_str());
            Bugly::reportError(error);
        });
}

void QVIDAuthViewController::unregistClicked() {
    std::weak_ptr<QVIDAuthViewController> weakSelf = self_as<QVIDAuthViewController>();
    // Asks first, because closing the account voids the member's purchase records and blocks a new
    // registration for a day. Cancelling has no handler and changes nothing.
    auto sheet = JQAlertView::initWithTitleNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
        std::string(""), std::string("帐号注销后将无法使用，申购记录将作废，一天后才可重新注册，请谨慎操作"),
        std::string("取消"), nullptr, std::string("继续注销"), [weakSelf](JQAlertView&) {
            if (auto self = weakSelf.lock()) self->unRegistAction();
        });
    if (sheet) sheet->show();
}

void QVIDAuthViewController::unRegistAction() {
    std::weak_ptr<QVIDAuthViewController> weakSelf = self_as<QVIDAuthViewController>();
    // The success block captures nothing, so the logout happens even if the screen has gone in the
    // meantime. The failure block needs the screen, as it only displays a message.
    QVUserUnregistManager::unRegistUserWithSuccessBlock([] { QVUserManager::logout(); },
                                                        [weakSelf](const std::string& message) {
                                                            if (auto self = weakSelf.lock())
                                                                self->handleUregistFailed(message);
                                                        });
}

void QVIDAuthViewController::handleUregistFailed(const std::optional<std::string>& message) {
    // A missing and an empty message are treated alike, so the alert never appears without text.
    const std::string text = message && !message->empty() ? *message : "注销失败，请稍候再试";
    if (auto sheet = JQAlertView::initWithTitleNoticeInfoEnterTitle(std::string(""), text, std::string("确定")))
        sheet->show();
}

void QVIDAuthViewController::alert(const std::string& message) {
    if (auto sheet = JQAlertView::initWithNoticeInfoEnterTitle(message, std::string("确定"))) sheet->show();
}

// Builds, optionally restyles and then shows the alert, and returns it so that the caller can keep
// hold of it; null means that none could be made. An attributed notice takes the place of the
// plain message and is set before show, because the frame is refitted to it.
std::shared_ptr<JQAlertView> QVIDAuthViewController::alert(const std::string& message, const std::string& cancelTitle,
                                                           JQAlertViewBlock cancelBlock, const std::string& enterTitle,
                                                           JQAlertViewBlock enterBlock,
                                                           const std::optional<NSAttributedString>& attrNotice) {
    auto sheet = JQAlertView::initWithNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
        message, cancelTitle, std::move(cancelBlock), enterTitle, std::move(enterBlock));
    if (!sheet) return nullptr;
    if (attrNotice) sheet->resetNoticeInfoWithAttributeRefitFrame(*attrNotice);
    sheet->show();
    return sheet;
}

// ------------------------------------------------------------ agreement

void QVIDAuthViewController::showPrivacyAlertIfNeeded() {
    // There is no condition in here: every call creates and shows a new sheet, and queryAuthStatus
    // decides when that is needed.
    auto sheet = QVAuthPolicyAlertView::create();
    sheet->setDelegate(std::dynamic_pointer_cast<QVAuthPolicyAlertDelegate>(self_as<QVIDAuthViewController>()));
    bottomPopupView_ = QVBottomPopupView::initWithView(sheet, false);
    // The navigation controller's view is preferred because it also contains the navigation bar,
    // which the popup can then cover; without one the screen's own view must do.
    std::shared_ptr<UIView> host = navigationController() ? navigationController()->view() : view();
    host->addSubview(bottomPopupView_);
    bottomPopupView_->show();
    std::weak_ptr<QVIDAuthViewController> weakSelf = self_as<QVIDAuthViewController>();
    // The signal object is temporary, but the callback lives on in the sheet. Subscribing after
    // show loses no tap, since the confirm button is still disabled by the countdown.
    sheet->confirmTappedSignal()->subscribeNext([weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        if (self->bottomPopupView_) self->bottomPopupView_->hide();
        // Agreeing in the sheet counts as the consent that startNameAuth asks for, so the form's
        // box appears ticked. The member can still untick it before submitting.
        self->agreed_ = true;
        self->checkButton()->setSelected(true);
    });
}

// Closing the sheet without agreeing also leaves the screen, so the form cannot be reached by
// dismissing the agreement.
void QVIDAuthViewController::didClickCloseBtn() {
    if (bottomPopupView_) bottomPopupView_->hide();
    lw_back(self_as<UIViewController>());
}

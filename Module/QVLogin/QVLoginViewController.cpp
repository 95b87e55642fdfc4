/*
 * Drives login by SMS code, from the input fields to the replacement of the app's root screen.
 * sendCode signs and sends a request for a code and starts the countdown; login checks the input,
 * sends it, stores the member and switches to the tab bar. A login answered with a captcha demand
 * goes through loginFailed and qvCodeEnvent, then back into login with the captcha's result. The
 * two request objects live as long as the screen, and the login request carries the captcha values
 * between attempts. Views are built at first use by their getters.
 */
#include "QVLogin/QVLoginViewController.h"

#include <algorithm>

#include "Kits/Bugly/Bugly.h"
#include "JQUI/Popup/JQAlertView.h"
#include "JQUI/Base/JQHomePageNavigationController.h"
#include "JQPlatform/JQPlatformAppDelegate.h"
#include "QVCommon/JQPrivacyCheck.h"
#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSString.h"
#include "QVLog/QVLogger.h"
#include "QVNetworking/QVRequestError.h"
#include "QVNetworking/QVServerCodes.h"
#include "QVServices/QVAPNsManager.h"
#include "QVUser/QVUserManager.h"
#include "QVVerifyCode/QVVerifyCodeMnager.h"
#include "UIKit/UIApplication.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "JQUI/Base/UIViewController+JQNavigationBar.h"
#include "UIKit/UIWindow.h"

OBJC_REGISTER(QVLoginViewController);
LW_EXPORT_ROUTE(QVLoginViewController);
JQ_EXPORT_URL_PATH(QVLoginViewController);

namespace {

constexpr const char* kLogPrefix = "QVLogin";
constexpr CGFloat kInset = 38;

// Shared by the phone and code fields. The delegate is left to the getters, which have the
// controller at hand.
std::shared_ptr<UITextField> makeInputField(const std::string& placeholder) {
    auto field = std::make_shared<UITextField>();
    const UIFont font = UIFont::systemFontOfSizeWeight(16, UIFontWeightMedium);
    field->setFont(font);
    NSAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = UIColor::colorWithRed(0, 0, 0, 0.5);
    field->setAttributedPlaceholder(NSAttributedString(placeholder, attributes));
    field->setKeyboardType(UIKeyboardType::NumberPad);
    field->setAutocorrectionType(UITextAutocorrectionType::No);
    return field;
}

std::string describe(const NSErrorPtr& error) {
    // Gives the log a printable text even for a missing error.
    if (!error) return "(null)";
    return NSStringFormat("Error Domain=%s Code=%ld", QVErrorMessage(*error).c_str(), error->code);
}

// The first-launch privacy agreement; once the member agrees, push
// notifications start at once rather than at the next launch.
void runPrivacyCheckThenSetUpPush() {
    JQPrivacyCheck::instance()->check(nullptr, [] { QVAPNsManager::instance()->setupNotification(); });
}

}  // namespace

std::shared_ptr<LWControllerRouterConfig> QVLoginViewController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

QVLoginViewController::~QVLoginViewController() {
    // Uses the member, not the getter: the getter would build a missing button, and take a weak
    // reference to a controller already being destroyed.
    if (countDownButton_) countDownButton_->stopCountdown();
    // The centre holds the observer block on its own, so it has to be removed explicitly.
    if (backgroundObserver_) NSNotificationCenter::defaultCenter()->removeObserver(backgroundObserver_);
}

// ---------------------------------------------------------------- views

const std::shared_ptr<UITextField>& QVLoginViewController::phoneField() {
    // Like the other getters here, builds the view once and returns the same one afterwards, so
    // layout and actions can call it freely.
    if (!phoneField_) {
        phoneField_ = makeInputField("输入手机号");
        phoneField_->setClearButtonMode(UITextFieldViewMode::WhileEditing);
        phoneField_->setDelegate(self_as<QVLoginViewController>());
    }
    return phoneField_;
}

const std::shared_ptr<UIView>& QVLoginViewController::line1() {
    if (!line1_) {
        line1_ = std::make_shared<UIView>();
        line1_->setBackgroundColor(JQStylePaletteColor(JQStyleConfiguration::sharedInstance()->separatorLine()));
    }
    return line1_;
}

const std::shared_ptr<UITextField>& QVLoginViewController::codeField() {
    if (!codeField_) {
        codeField_ = makeInputField("短信验证码");
        codeField_->setDelegate(self_as<QVLoginViewController>());
    }
    return codeField_;
}

const std::shared_ptr<UIView>& QVLoginViewController::line2() {
    if (!line2_) {
        line2_ = std::make_shared<UIView>();
        line2_->setBackgroundColor(JQStylePaletteColor(JQStyleConfiguration::sharedInstance()->separatorLine()));
    }
    return line2_;
}

const std::shared_ptr<JQCountDownButton>& QVLoginViewController::countDownButton() {
    if (!countDownButton_) {
        countDownButton_ = JQCountDownButton::initWithCountdownTime(kCountdownSeconds);
        countDownButton_->setTitle("获取验证码", UIControlStateNormal);
        if (auto font = JQStyleSpec::fontWithFontCode("12_regular")) countDownButton_->titleLabel()->setFont(*font);
        // This and the title colour below replace values the button's own look set in
        // initWithCountdownTime, so they must follow it.
        countDownButton_->layer()->setCornerRadius(1);
        countDownButton_->setTitleColor(JQStylePaletteColor(JQStyleConfiguration::sharedInstance()->black()),
                                        UIControlStateNormal);
        // The controller owns the button, so a strong capture in its action would form a cycle.
        std::weak_ptr<QVLoginViewController> weakSelf = self_as<QVLoginViewController>();
        countDownButton_->addActionForControlEvents(
            [weakSelf](UIControl&) {
                if (auto self = weakSelf.lock()) self->sendCode();
            },
            UIControlEventTouchUpInside);
    }
    return countDownButton_;
}

const std::shared_ptr<UIButton>& QVLoginViewController::loginButton() {
    if (!loginButton_) {
        loginButton_ = std::make_shared<UIButton>();
        loginButton_->setBackgroundColor(JQStylePaletteColor(JQStyleConfiguration::sharedInstance()->gold()));
        loginButton_->setTitle("登录", UIControlStateNormal);
        loginButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        if (auto font = JQStyleSpec::fontWithFontCode("16_medium")) loginButton_->titleLabel()->setFont(*font);
        loginButton_->layer()->setCornerRadius(2);
        loginButton_->layer()->setMasksToBounds(true);
        std::weak_ptr<QVLoginViewController> weakSelf = self_as<QVLoginViewController>();
        loginButton_->addActionForControlEvents(
            [weakSelf](UIControl&) {
                if (auto self = weakSelf.lock()) self->login();
            },
            UIControlEventTouchUpInside);
    }
    return loginButton_;
}

const std::shared_ptr<QVLoginPolicyView>& QVLoginViewController::policyView() {
    if (!policyView_) {
        policyView_ = QVLoginPolicyView::create();
        policyView_->setUserInteractionEnabled(true);
    }
    return policyView_;
}

const std::shared_ptr<UIImageView>& QVLoginViewController::xiaoxiuLogo() {
    if (!xiaoxiuLogo_) {
        xiaoxiuLogo_ = std::make_shared<UIImageView>();
        // If the bundle or the image is missing, the view stays empty but still takes its place in
        // the layout.
        if (auto bundle = NSBundle_jq_bundleNamed("QVLogin")) {
            if (auto path = bundle->pathForResource("xiaoxiu_login", "gif"))
                xiaoxiuLogo_->setImage(UIImage::imageWithContentsOfFile(*path));
        }
        xiaoxiuLogo_->startAnimating();
    }
    return xiaoxiuLogo_;
}

const std::shared_ptr<UILabel>& QVLoginViewController::xiaoxiuQuote() {
    if (!xiaoxiuQuote_) {
        xiaoxiuQuote_ = std::make_shared<UILabel>();
        // Matches the three lines that the two line breaks in the text produce.
        xiaoxiuQuote_->setNumberOfLines(3);
        NSParagraphStyle paragraph;
        paragraph.lineSpacing = 8;
        paragraph.alignment = NSTextAlignmentLeft;
        NSAttributes attributes;
        attributes.font = UIFont::systemFontOfSizeWeight(14, UIFontWeightMedium);
        attributes.foregroundColor = JQStylePaletteColor(JQStyleConfiguration::sharedInstance()->black());
        attributes.paragraphStyle = paragraph;
        xiaoxiuQuote_->setAttributedText(NSAttributedString("我是小岫\n您的享约小助手\n欢迎来到i澜岫", attributes));
    }
    return xiaoxiuQuote_;
}

const std::shared_ptr<QVCodeSendRequest>& QVLoginViewController::codeSendReq() {
    // One object serves repeated sends; fillForMobile overwrites its three fields each time.
    if (!codeSendReq_) codeSendReq_ = std::make_shared<QVCodeSendRequest>();
    return codeSendReq_;
}

const std::shared_ptr<QVLoginRequest>& QVLoginViewController::loginReq() {
    // Must stay the same object between attempts: loginFailed stores the captcha's log id in it
    // and qvCodeEnvent the token, and the next login sends both.
    if (!loginReq_) loginReq_ = std::make_shared<QVLoginRequest>();
    return loginReq_;
}

const std::shared_ptr<UILabel>& QVLoginViewController::bottomTipsLabel() {
    if (!bottomTipsLabel_) {
        bottomTipsLabel_ = std::make_shared<UILabel>();
        bottomTipsLabel_->setText("本平台不向未成年人售卖限售商品");
        bottomTipsLabel_->setFont(UIFont::systemFontOfSizeWeight(12, UIFontWeightRegular));
        bottomTipsLabel_->setTextColor(UIColor::colorWithRed(0.6, 0.6, 0.6, 1));
        bottomTipsLabel_->setTextAlignment(NSTextAlignmentCenter);
        bottomTipsLabel_->setBackgroundColor(UIColor::whiteColor());
    }
    return bottomTipsLabel_;
}

// ---------------------------------------------------------------- lifecycle

void QVLoginViewController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    jq_applyClearBgBlackTitleStyle(*this);
    setTitle("i澜岫");
    const auto& root = view();
    root->addSubview(phoneField());
    root->addSubview(line1());
    root->addSubview(codeField());
    root->addSubview(line2());
    // Added after the code field because it sits over that field's right end and has to be above
    // it to receive taps.
    root->addSubview(countDownButton());
    root->addSubview(policyView());
    root->addSubview(loginButton());
    root->addSubview(xiaoxiuLogo());
    root->addSubview(xiaoxiuQuote());
    root->addSubview(bottomTipsLabel());
    layoutLoginViews();

    std::weak_ptr<QVLoginViewController> weakSelf = self_as<QVLoginViewController>();
    // The returned token is kept for the destructor, which needs it to remove the observer.
    backgroundObserver_ = NSNotificationCenter::defaultCenter()->addObserverForName(
        UIApplicationDidEnterBackgroundNotification, nullptr, nullptr, [weakSelf](const NSNotification&) {
            if (auto self = weakSelf.lock()) self->enterBackground();
        });
}

void QVLoginViewController::viewDidAppear(bool animated) {
    JQBaseController::viewDidAppear(animated);
    // Runs at each appearance, not just after loading; whether to ask again is up to the privacy
    // check.
    runPrivacyCheckThenSetUpPush();
}

void QVLoginViewController::viewDidLayoutSubviews() {
    JQBaseController::viewDidLayoutSubviews();
    // The bounds seen in viewDidLoad may not be final, so the frames are computed again after each
    // layout pass.
    layoutLoginViews();
}

// Stacks the views from a running top and keeps no state, so it can be repeated. On a screen 375
// wide and not 568 high, the phone field is at 140, the first line at 194, the code field at
// 218.5, the second line at 272.5, the agreement at 289, the login button at 359 and the picture
// at 460.
void QVLoginViewController::layoutLoginViews() {
    const CGRect bounds = view()->bounds();
    const CGFloat width = bounds.size.width;
    const CGFloat height = bounds.size.height;
    const CGRect screen = UIScreen::mainScreen()->bounds();
    const CGFloat fieldWidth = std::max<CGFloat>(0, width - 2 * kInset);

    // The height test comes first because a narrow screen 568 high would also pass the width test
    // and get the larger offset.
    CGFloat top = screen.size.height == 568 ? 60 : (screen.size.width <= 375 ? 140 : 200);
    phoneField()->setFrame(CGRectMake(kInset, top, fieldWidth, 30));
    top += 30 + 24;
    line1()->setFrame(CGRectMake(kInset, top, fieldWidth, 0.5));
    top += 0.5 + 24;
    codeField()->setFrame(CGRectMake(kInset, top, fieldWidth, 30));
    const CGRect code = codeField()->frame();
    top += 30 + 24;
    line2()->setFrame(CGRectMake(kInset, top, fieldWidth, 0.5));
    top += 0.5 + 16;
    // Shares the code field's right edge and vertical centre. At width 375 the field runs from 38
    // to 337, so the button starts at 253; with the field's centre at 233.5, its top is 219.5.
    countDownButton()->setFrame(
        CGRectMake(CGRectGetMaxX(code) - 84, CGRectGetMidY(code) - 14, 84, 28));
    policyView()->setFrame(CGRectMake(kInset, top, fieldWidth, 36));
    top += 36 + 34;
    loginButton()->setFrame(CGRectMake(kInset, top, fieldWidth, 45));
    top += 45 + (screen.size.width <= 375 ? 56 : 76);
    xiaoxiuLogo()->setFrame(CGRectMake(56, top, 140, 140));
    // The text gets what remains right of the picture, here 375 - 206 = 169, and zero when the
    // view is narrower than that offset.
    const CGSize quote = xiaoxiuQuote()->sizeThatFits(CGSizeMake(std::max<CGFloat>(0, width - 56 - 140 - 10), 0));
    xiaoxiuQuote()->setFrame(CGRectMake(56 + 140 + 10, top, quote.width, quote.height));

    CGFloat bottomInset = 20;
    // Before the view is in a window there are no window insets to read, so the screen's are used.
    if (auto window = view()->window()) bottomInset += window->safeAreaInsets().bottom;
    else bottomInset += UIScreen::mainScreen()->safeAreaInsets().bottom;
    // Measured up from the bottom edge: with a height of 667 and no safe-area inset the label's
    // top is 667 - 20 - 18 = 629.
    bottomTipsLabel()->setFrame(CGRectMake(0, height - bottomInset - 18, width, 18));
}

void QVLoginViewController::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    // A touch that reaches the controller closes the keyboard.
    view()->endEditing(true);
    JQBaseController::touchesBegan(touches, event);
}

bool QVLoginViewController::textFieldShouldReturn(UITextField* textField) {
    // Compares with the member so that the check itself builds nothing; Return in the phone field
    // moves on to the code field.
    if (textField == phoneField_.get()) codeField()->becomeFirstResponder();
    return true;
}

void QVLoginViewController::enterBackground() {
    // Ask for time so that a code request or login in flight when the member
    // leaves the app still finishes. When the time runs out the task ends
    // itself; ending a task that has already ended does nothing.
    auto app = UIApplication::sharedApplication();
    if (!app) return;
    std::weak_ptr<QVLoginViewController> weakSelf = self_as<QVLoginViewController>();
    // The handler is created before the identifier is known, so both share this box: the call's
    // result is written into it and the handler reads it when time runs out.
    auto task = std::make_shared<UIBackgroundTaskIdentifier>(UIBackgroundTaskInvalid);
    *task = app->beginBackgroundTaskWithExpirationHandler([weakSelf, task] {
        if (auto application = UIApplication::sharedApplication()) application->endBackgroundTask(*task);
        auto self = weakSelf.lock();
        // Clears the member only while it still names this task, since entering the background
        // again may have stored a newer one.
        if (self && self->backgroundTask_ == *task) self->backgroundTask_ = UIBackgroundTaskInvalid;
    });
    backgroundTask_ = *task;
}

// ---------------------------------------------------------------- actions

void QVLoginViewController::alert(const std::string& text) {
    if (auto alertView = JQAlertView::initWithNoticeInfoEnterTitle(text, std::string("确定"))) alertView->show();
}

void QVLoginViewController::sendCode() {
    const std::string mobile = phoneField()->text();
    // Exactly 11 characters are required, and a wrong length stops here before anything is sent or
    // shown as loading.
    if (NSStringLength(mobile) != 11) {
        alert("手机号码无效，请重新输入");
        return;
    }
    // A new code forgets any earlier captcha.
    loginReq()->ydToken = "";
    // Both captcha fields are set to empty strings rather than unset, so the next login body still
    // contains their keys.
    loginReq()->ydLogId = "";
    // Takes a fresh timestamp and signature for this send, so it must come right before the
    // request starts.
    codeSendReq()->fillForMobile(mobile);

    jq_showLoading(view());
    std::weak_ptr<QVLoginViewController> weakSelf = self_as<QVLoginViewController>();
    codeSendReq()->startWithSuccess(
        [weakSelf](const auto&, const auto&, const auto&) {
            auto self = weakSelf.lock();
            if (!self) return;
            // The wait starts when the answer arrives, not at the tap.
            self->countDownButton()->startCountdown();
            jq_hideLoading(self->view());
            showToastWithText(self->view(), "验证码获取成功");
        },
        [weakSelf](const auto&, const NSErrorPtr& error) {
            if (auto self = weakSelf.lock()) {
                jq_hideLoading(self->view());
                // A failure with a message to show starts no countdown, so the member can ask
                // again at once; the same goes for a missing network.
                if (error && error->code == kQVNetShowMessageCode) {
                    showToastWithText(self->view(), QVErrorMessage(*error));
                } else if (JQNetworkIsNotReachable()) {
                    showToastWithText(self->view(), "未检测到网络信号");
                } else {
                    // Reachable: the message may still arrive, so the member
                    // waits out the countdown before asking again.
                    self->countDownButton()->startCountdown();
                }
            }
            // Outside the check for the screen, so the failure is logged and reported even after
            // it is gone.
            QVLog(5, kLogPrefix, "send code request failed: %s", describe(error).c_str());
            Bugly::reportError(error);
        });
}

// Entered from the login button and again after a solved captcha. Both paths read the fields
// afresh and repeat the checks, so edits made during the captcha count.
void QVLoginViewController::login() {
    const std::string mobile = phoneField()->text();
    const std::string code = codeField()->text();
    if (NSStringLength(mobile) != 11) {
        alert("手机号码无效，请重新输入");
        return;
    }
    if (code.empty()) {
        alert("验证码不正确，请重新输入");
        return;
    }
    // Checked last, so the agreement is mentioned only once the phone number and code have passed.
    if (!policyView()->isAgreed()) {
        showToastWithText(view(), "请先勾选同意《i澜岫平台服务协议》和《i澜岫隐私政策》");
        return;
    }
    // The captcha fields are deliberately not touched here: on a retry they hold the values the
    // server asked for.
    loginReq()->mobile = mobile;
    loginReq()->vCode = code;

    jq_showLoading(view());
    std::weak_ptr<QVLoginViewController> weakSelf = self_as<QVLoginViewController>();
    loginReq()->startWithSuccess(
        [weakSelf](const auto&, const auto&, const std::any& data) {
            // The model is taken out before looking at the screen, because a valid one is stored
            // in either case.
            auto model = QVDataObject<QVUserInfoModel>(data);
            auto self = weakSelf.lock();
            if (!model) {
                // A success envelope without a member record: nothing to log in with.
                auto error = QVRequestError("请您稍后再试~", kQVNetBadFormatCode);
                // loginFailed hides the loading view, informs the member, logs and reports; the
                // other branch does just the last two, as there is no screen to show anything on.
                if (self) self->loginFailed(error);
                else {
                    QVLog(5, kLogPrefix, "login request failed: %s", describe(error).c_str());
                    Bugly::reportError(error);
                }
                return;
            }
            if (self) jq_hideLoading(self->view());
            // The record is stored and announced even when the screen is gone.
            QVUserManager::loginWithUserInfo(*model);
            // Follows the storing of the member, so the tab bar is created with the login already
            // in place.
            if (self) self->switchNavigationController();
        },
        [weakSelf](const auto&, const NSErrorPtr& error) {
            if (auto self = weakSelf.lock()) {
                self->loginFailed(error);
                // loginFailed has logged and reported already; going on would do both twice.
                return;
            }
            QVLog(5, kLogPrefix, "login request failed: %s", describe(error).c_str());
            Bugly::reportError(error);
        });
}

// Ends a failed attempt: hides the loading view, picks a reaction by error code, then logs and
// reports whatever the reaction was, a captcha demand included.
void QVLoginViewController::loginFailed(const NSErrorPtr& error) {
    jq_hideLoading(view());
    // A missing error counts as code 0 and is meant for the last branch; the branches that read
    // *error depend on their codes not being 0.
    const long code = error ? error->code : 0;
    if (code == kQVNetShowMessageCode) {
        showToastWithText(view(), QVErrorMessage(*error));
    } else if (code == kQVNetCaptchaRequiredCode) {
        // The server's message is the captcha's log id: the retry sends it back.
        loginReq()->ydLogId = QVErrorMessage(*error);
        // Starts after the log id is stored, since solving the captcha leads straight into login,
        // which sends it.
        qvCodeEnvent();
    } else if (code == kQVHTTPTooManyRequestsStatus) {
        showToastWithText(view(), "请您稍后再试~");
    } else {
        showToastWithText(view(), JQNetworkIsNotReachable() ? "未检测到网络信号" : "请您稍后再试~");
    }
    QVLog(5, kLogPrefix, "login request failed: %s", describe(error).c_str());
    Bugly::reportError(error);
}

void QVLoginViewController::qvCodeEnvent() {
    // A strong reference, unlike in the request callbacks: the screen stays alive for as long as
    // the captcha holds the handler, and the retry can use it without a check.
    auto self = self_as<QVLoginViewController>();
    QVVerifyCodeMnager::manager()->showWithHandler(
        [self](const std::string& message, bool result, const std::string& validate) {
            if (result) {
                // The token has to be in the request before login builds the body from it.
                self->loginReq()->ydToken = validate;
                self->login();
                return;
            }
            // An unsolved captcha is reported without a message on screen; the loading view was
            // hidden in loginFailed, so the member can press login again.
            Bugly::reportError(NSError::errorWithDomain("login_" + message, kQVNetCaptchaRequiredCode));
        });
}

void QVLoginViewController::switchNavigationController() {
    // Looks the class up by name, so this screen needs no header of the tab bar. An unregistered
    // name, or an instance that is not a view controller, ends in the log line below with the
    // member stored but the login screen still showing.
    objc::Class* cls = objc::lookUpClass("QVTabBarController");
    auto tabBar = cls ? std::dynamic_pointer_cast<UIViewController>(cls->createInstance()) : nullptr;
    if (!tabBar) {
        QVLog(5, kLogPrefix, "switch to the tab bar failed: %s", "QVTabBarController is not available");
        return;
    }
    std::shared_ptr<UIWindow> window;
    if (auto app = UIApplication::sharedApplication()) {
        if (auto delegate = std::dynamic_pointer_cast<JQPlatformAppDelegate>(app->delegate()))
            window = delegate->window();
    }
    // The app delegate's window is preferred because it is the one whose root gets replaced; the
    // key window stands in when the delegate has none or is of another type.
    if (!window) window = UIApplication::keyWindow();
    auto keyWindow = UIApplication::keyWindow();
    // The flip plays on the key window, which may differ from the window being changed. With this
    // fallback, the check of window below also guarantees a view to animate.
    if (!keyWindow) keyWindow = window;
    if (!window) return;

    UIView::transitionWithView(keyWindow, 0.5, UIViewAnimationOptionTransitionFlipFromLeft, [tabBar, window] {
        const bool wereEnabled = UIView::areAnimationsEnabled();
        // Keeps the replacement of the root from adding animations of its own inside the flip. The
        // earlier setting is saved and restored rather than simply turned on, in case animations
        // were already off.
        UIView::setAnimationsEnabled(false);
        auto navigation = JQHomePageNavigationController::initWithRootViewController(tabBar);
        navigation->setNavigationBarHidden(true);
        // The router gets the new navigation controller before it is shown, so that later pushes
        // by URL can go to it.
        JQRouter::instance()->setRootNavigationController(navigation);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        UIView::setAnimationsEnabled(wereEnabled);
    });
}

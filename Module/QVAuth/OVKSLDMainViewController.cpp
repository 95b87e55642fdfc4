/*
 * Runs a camera-based liveness check and turns its outcome into a finished identity check, a retry
 * or a detour to ID card photos. replyLoading is the common start and restart: it tears down the
 * old detector, view and observers and builds new ones. The detector's callbacks hop to the main
 * queue, where the last one stores its result in params_ and passes the status on; status 1 sends
 * the token to the auth request. Meanwhile the screen is held at a brightness of 0.8, with the
 * user's own level kept in value_ and put back on leaving.
 */
#include "QVAuth/OVKSLDMainViewController.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSString.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "JQUI/Popup/JQAlertView.h"
#include "Kits/Bugly/Bugly.h"
#include "LWRouter/UIViewController+LWControllerTree.h"
#include "QVAuth/QVAuthSettings.h"
#include "QVAuth/QVAuthUtils.h"
#include "QVAuth/QVIdentityAuthProtocol.h"
#include "QVLog/QVLogger.h"
#include "QVNetworking/QVMediator.h"
#include "QVNetworking/QVRequestError.h"
#include "QVNetworking/QVServerCodes.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(OVKSLDMainViewController);
LW_EXPORT_ROUTE(OVKSLDMainViewController);
JQ_EXPORT_URL_PATH(OVKSLDMainViewController);

namespace {

constexpr const char* kFaceLogPrefix = "QVAuth";
constexpr double kBrightBrightness = 0.8;

nlohmann::json userInfoJSON(const UserInfo& info) {
    nlohmann::json out = nlohmann::json::object();
    // any_cast matches the exact stored type, so an entry holding something else, a float for
    // instance, is left out of the result without an error.
    for (const auto& [key, value] : info) {
        if (const auto* j = std::any_cast<nlohmann::json>(&value)) out[key] = *j;
        else if (const auto* i = std::any_cast<int>(&value)) out[key] = *i;
        else if (const auto* l = std::any_cast<long>(&value)) out[key] = *l;
        else if (const auto* d = std::any_cast<double>(&value)) out[key] = *d;
        else if (const auto* b = std::any_cast<bool>(&value)) out[key] = *b;
        else if (const auto* s = std::any_cast<std::string>(&value)) out[key] = *s;
    }
    return out;
}

std::string faceErrorText(const NSErrorPtr& error) {
    if (!error) return "(null)";
    return NSStringFormat("Error Domain=%s Code=%ld", QVErrorMessage(*error).c_str(), error->code);
}

}  // namespace

std::shared_ptr<LWControllerRouterConfig> OVKSLDMainViewController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

std::string OVKSLDMainViewController::textForStatus(unsigned status) {
    switch (status) {
        case 1: return "人脸识别通过";
        case 2: return "活体检测不通过";
        case 3: return "动作检测超时\n请在规定时间内完成动作";
        case 4: return "活体检测获取配置信息超时";
        case 5: return "云端检测结果请求超时";
        case 6: return "云端检测上传图片失败";
        case 7: return "网络未连接";
        case 8: return "SDK内部错误";
        case 9: return "App未获取相机权限";
        // An unknown status gives an empty text, yet showToastWithLiveDetectStatus still treats it
        // as a failure and offers the ID card route.
        default: return "";
    }
}

OVKSLDMainViewController::~OVKSLDMainViewController() { removeObservations(); }

const std::shared_ptr<QVRealPeopleAuthRequest>& OVKSLDMainViewController::authReq() {
    // Created on first use and kept, so a retry sends the same request object with a new token.
    if (!authReq_) {
        authReq_ = std::make_shared<QVRealPeopleAuthRequest>();
        authReq_->verifyType = kQVRealPeopleVerifyFace;
    }
    return authReq_;
}

void OVKSLDMainViewController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    // This has to come before the observer below is added, because replyLoading empties observers_
    // and would take it away again.
    replyLoading();
    if (auto nav = navigationController()) nav->setNavigationBarHidden(true);
    std::weak_ptr<OVKSLDMainViewController> weakSelf = self_as<OVKSLDMainViewController>();
    observers_.push_back(NSNotificationCenter::defaultCenter()->addObserverForName(
        UIApplicationDidEnterBackgroundNotification, nullptr, nullptr, [weakSelf](const NSNotification&) {
            if (auto self = weakSelf.lock()) self->applicationDidEnterBackground();
        }));
    QVAuthUtils::judgeCameraLimits();
}

void OVKSLDMainViewController::removeObservations() {
    for (const auto& token : observers_) NSNotificationCenter::defaultCenter()->removeObserver(token);
    observers_.clear();
}

void OVKSLDMainViewController::replyLoading() {
    // The old detector is stopped before it is released, and the old observers go before
    // initDetector adds new ones; otherwise a retry would handle each notification twice. The view
    // is built first because the detector is given its cameraImage.
    if (detector_) detector_->stopLiveDetect();
    if (mainView_) mainView_->removeFromSuperview();
    mainView_ = nullptr;
    detector_ = nullptr;
    removeObservations();
    initDetectorView();
    initDetector();
}

void OVKSLDMainViewController::initDetectorView() {
    mainView_ = OVKSLiveDetectView::create(view()->bounds());
    mainView_->setLDViewDelegate(std::dynamic_pointer_cast<OVKSLiveDetectViewDelegate>(self_as<OVKSLDMainViewController>()));
    view()->addSubview(mainView_);
}

void OVKSLDMainViewController::initDetector() {
    detector_ = std::make_shared<OVKSLiveDetectManager>(mainView_->cameraImage(), 1);
    startLiveDetect();
    auto screen = UIScreen::mainScreen();
    // On a retry the screen is already at 0.8, and reading it again would overwrite the user's
    // level. With the user at 0.4, the first run stores 0.4 and brightened_ makes a retry leave it
    // alone.
    if (!brightened_) value_ = screen->brightness();
    brightened_ = true;
    screen->setBrightness(kBrightBrightness);

    std::weak_ptr<OVKSLDMainViewController> weakSelf = self_as<OVKSLDMainViewController>();
    auto center = NSNotificationCenter::defaultCenter();
    observers_.push_back(center->addObserverForName(
        OVKSLDNotificationStatusChange, nullptr, nullptr, [weakSelf](const NSNotification& note) {
            if (auto self = weakSelf.lock()) self->liveDetectStatusChange(userInfoJSON(note.userInfo));
        }));
    observers_.push_back(center->addObserverForName(UIApplicationDidEnterBackgroundNotification, nullptr, nullptr,
                                                    [weakSelf](const NSNotification&) {
                                                        if (auto self = weakSelf.lock()) self->applicationEnterBackground();
                                                    }));
    observers_.push_back(center->addObserverForName(UIScreenBrightnessDidChangeNotification, nullptr, nullptr,
                                                    [weakSelf](const NSNotification&) {
                                                        if (auto self = weakSelf.lock())
                                                            self->compareCurrentBrightness(
                                                                UIScreen::mainScreen()->brightness());
                                                    }));
    observers_.push_back(center->addObserverForName(UIApplicationWillResignActiveNotification, nullptr, nullptr,
                                                    [weakSelf](const NSNotification&) {
                                                        if (auto self = weakSelf.lock()) self->willResignActive();
                                                    }));
    observers_.push_back(center->addObserverForName(UIApplicationDidBecomeActiveNotification, nullptr, nullptr,
                                                    [weakSelf](const NSNotification&) {
                                                        if (auto self = weakSelf.lock()) self->didBecomeActive();
                                                    }));
}

void OVKSLDMainViewController::startLiveDetect() {
    mainView_->activityIndicator()->startAnimating();
    detector_->setTimeoutInterval(20);
    std::weak_ptr<OVKSLDMainViewController> weakSelf = self_as<OVKSLDMainViewController>();
    detector_->startLiveDetectWithBusinessID(
        QVAuthSettings::livenessBusinessId(),
        [weakSelf](const nlohmann::json& dict) {
            // UIKit work belongs on the main thread, so each callback moves there first. The
            // screen is captured weakly and looked up again inside, since it may have been closed
            // in the meantime.
            dispatch_async(dispatch_get_main_queue(), [weakSelf, dict] {
                auto self = weakSelf.lock();
                if (!self || !self->mainView_) return;
                self->mainView_->activityIndicator()->stopAnimating();
                const auto it = dict.is_object() ? dict.find("actions") : dict.end();
                // Anything but an object with a non-empty "actions" string ends in the toast.
                // is_string is tested first because get<std::string>() throws on another type.
                if (dict.is_object() && it != dict.end() && it->is_string() && !it->get<std::string>().empty())
                    self->mainView_->showActionTips(it->get<std::string>());
                else
                    showToastWithText(self->view(), "返回动作序列为空");
            });
        },
        [weakSelf] {
            dispatch_async(dispatch_get_main_queue(), [weakSelf] {
                if (auto self = weakSelf.lock()) showToastWithText(self->view(), "图片正在进行云端检测。。。");
            });
        },
        [weakSelf](unsigned status, const nlohmann::json& dict) {
            dispatch_async(dispatch_get_main_queue(), [weakSelf, status, dict] {
                auto self = weakSelf.lock();
                if (!self) return;
                // Stored before the status is handled, as the token is read out of params_ there.
                self->params_ = dict;
                self->showToastWithLiveDetectStatus(status);
            });
        });
}

void OVKSLDMainViewController::stopLiveDetect() {
    if (detector_) detector_->stopLiveDetect();
}

void OVKSLDMainViewController::liveDetectStatusChange(const nlohmann::json& userInfo) {
    if (mainView_) mainView_->changeTipStatus(userInfo);
}

// Status 1 submits the token, 3 offers leaving or a retry, and 9 is only logged. 7 gives a toast,
// and the rest, such as 4, go to goToOCR; these last two paths also report to Bugly.
void OVKSLDMainViewController::showToastWithLiveDetectStatus(unsigned status) {
    std::optional<std::string> token;
    if (params_.is_object()) {
        auto it = params_.find("token");
        if (it != params_.end() && it->is_string()) token = it->get<std::string>();
    }
    const std::string text = textForStatus(status);
    std::weak_ptr<OVKSLDMainViewController> weakSelf = self_as<OVKSLDMainViewController>();
    if (status == 1) {
        authReq()->token = token;
        submitToken();
    } else if (status == 3) {
        auto alert = JQAlertView::initWithNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
            text, std::string("返回"),
            [weakSelf](JQAlertView&) {
                if (auto self = weakSelf.lock()) self->backBarButtonPressed();
            },
            std::string("重试"),
            [weakSelf](JQAlertView&) {
                if (auto self = weakSelf.lock()) self->replyLoading();
            });
        if (alert) alert->show();
    }
    QVLog(3, kFaceLogPrefix, "SDK人脸识别结果：%s", text.c_str());
    if (status == 1 || status == 3 || status == 9) return;
    if (status == 7) showToastWithQuickPassMsg(text);
    else goToOCR();
    Bugly::reportError(NSError::errorWithDomain(text, static_cast<long>(status)));
}

void OVKSLDMainViewController::submitToken() {
    std::weak_ptr<OVKSLDMainViewController> weakSelf = self_as<OVKSLDMainViewController>();
    authReq()->startWithSuccess(
        [weakSelf](const auto&, const auto&, const auto&) {
            auto self = weakSelf.lock();
            if (!self) return;
            showToastWithText(self->view(), "人脸识别通过");
            // The delayed step keeps the screen until it has run.
            dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(0.1 * NSEC_PER_SEC)),
                           dispatch_get_main_queue(), [self] {
                               // The screen is asked to go back before the service hears of the
                               // result. The service is optional: when the lookup yields none,
                               // nothing more happens.
                               lw_back(self);
                               auto service = std::dynamic_pointer_cast<QVIdentityAuthProtocol>(
                                   QVMediator::sharedInstance()->serviceForProtocol(std::string(kQVIdentityAuthProtocol)));
                               if (service) service->onIdentityAuthResult(true);
                           });
        },
        [weakSelf](const auto&, const NSErrorPtr& error) {
            if (auto self = weakSelf.lock()) {
                // The message of an error with this code is shown in an alert whose button leaves
                // the screen. Any other error, or a null one, leads to the ID card offer.
                if (error && error->code == kQVNetShowMessageCode) {
                    auto alert = JQAlertView::initWithNoticeInfoEnterTitleEnterBlock(
                        QVErrorMessage(*error), std::string("确定"), [weakSelf](JQAlertView&) {
                            if (auto screen = weakSelf.lock()) lw_back(screen);
                        });
                    if (alert) alert->show();
                } else {
                    self->goToOCR();
                }
            }
            // Logging and reporting do not need the screen, so they happen even when it is already
            // gone. faceErrorText accepts a null error, while Bugly is called only with a real
            // one.
            QVLog(5, kFaceLogPrefix, "人脸识别失败（业务接口）: %s", faceErrorText(error).c_str());
            if (error) Bugly::reportError(error);
        });
}

void OVKSLDMainViewController::goToOCR() {
    std::weak_ptr<OVKSLDMainViewController> weakSelf = self_as<OVKSLDMainViewController>();
    auto alert = JQAlertView::initWithNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
        std::string("人脸服务拥堵，建议选择其他方式进行核验"), std::string("取消"),
        [weakSelf](JQAlertView&) {
            // Cancel does not leave the screen; it starts a fresh detection.
            if (auto self = weakSelf.lock()) self->replyLoading();
        },
        std::string("去身份证拍照"),
        [weakSelf](JQAlertView&) {
            auto self = weakSelf.lock();
            if (!self) return;
            // This screen is left before the ID card route is pushed; in the reverse order the
            // back step would run with the new screen already requested.
            lw_back(self);
            JQRouter::instance()->pushViewControllerByUrl("zuderezado://idcardauth");
        });
    if (alert) alert->show();
}

void OVKSLDMainViewController::showToastWithQuickPassMsg(const std::string& message) {
    std::weak_ptr<OVKSLDMainViewController> weakSelf = self_as<OVKSLDMainViewController>();
    dispatch_async(dispatch_get_main_queue(), [weakSelf, message] {
        if (auto self = weakSelf.lock()) showToastWithText(self->view(), message);
    });
}

void OVKSLDMainViewController::compareCurrentBrightness(double brightness) {
    // One fractional digit, half to even, as the text of the value reads.
    char text[64];
    std::snprintf(text, sizeof text, "%f", brightness);
    const double read = std::strtod(text, nullptr);
    const double scaled = read * 10;
    double rounded = std::nearbyint(scaled);
    // A product within 1e-9 of a half counts as a tie and goes to the even neighbour: 7.5 becomes
    // 8 and 8.5 also becomes 8, so 0.75 and 0.85 both read as 0.8.
    if (std::fabs(scaled - std::floor(scaled) - 0.5) < 1e-9) {
        const double down = std::floor(scaled);
        rounded = std::fmod(down, 2) == 0 ? down : down + 1;
    }
    if (NSStringFormat("%g", rounded / 10) != "0.8") value_ = brightness;
}

void OVKSLDMainViewController::willResignActive() {
    // Gives the user's level back while the app is not active. Clearing brightened_ lets a later
    // initDetector read the screen anew.
    UIScreen::mainScreen()->setBrightness(value_);
    brightened_ = false;
}

void OVKSLDMainViewController::didBecomeActive() {
    // value_ is left alone here; the flag is set so that a retry after this does not save 0.8 as
    // the user's level.
    brightened_ = true;
    UIScreen::mainScreen()->setBrightness(kBrightBrightness);
}

// Leaves the screen, while applicationEnterBackground only stops the detector; viewDidLoad and
// initDetector register them for the same notification.
void OVKSLDMainViewController::applicationDidEnterBackground() { backBarButtonPressed(); }

void OVKSLDMainViewController::applicationEnterBackground() { stopLiveDetect(); }

void OVKSLDMainViewController::backBarButtonPressed() { lw_back(self_as<UIViewController>()); }

void OVKSLDMainViewController::viewWillDisappear(bool animated) {
    JQBaseController::viewWillDisappear(animated);
    brightened_ = false;
    // Going back inside the app sends no resign-active notification, so the user's level is
    // restored here as well.
    UIScreen::mainScreen()->setBrightness(value_);
}

void OVKSLDMainViewController::viewDidDisappear(bool animated) {
    JQBaseController::viewDidDisappear(animated);
    if (detector_) detector_->stopLiveDetect();
    // A scheduled timer is kept alive by its run loop, so it has to be invalidated rather than
    // just dropped.
    if (mainView_ && mainView_->timer()) mainView_->timer()->invalidate();
    // Without this, didBecomeActive could raise the brightness again after the screen has gone
    // from view.
    removeObservations();
}

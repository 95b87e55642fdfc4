/*
 * Shows one reservation record, picks the backdrop and title colours from its status, and sends
 * the user on to the order page or towards payment. Loading takes a valid cached copy or asks the
 * server, and both ways end in onDataReady, which stores the model, restarts the timer and redraws
 * the page. The timer feeds the countdown and, once it reaches zero, triggers a new request whose
 * answer comes back through onDataReady. detailModel_ is the shared state: taps, ticks and page
 * updates all read it. Callbacks that reach the screen hold it weakly, so a late one does nothing
 * after the screen is gone.
 */
#include "QVReservation/Detail/QVReservationDetailViewController.h"

#include <cmath>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSString.h"
#include "JQFoundation/JQJSONField.h"
#include "JQFoundation/JQLayout.h"
#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Base/UIViewController+JQNavigationBar.h"
#include "JQUI/Feedback/JQFeedbackSupport.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "JQUI/Popup/JQActionSheetAlertView.h"
#include "JQUI/Popup/JQAlertAction.h"
#include "QVLog/QVLogger.h"
#include "QVNetworking/QVMediator.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVReservation/Common/QVReservationAlertView.h"
#include "QVReservation/Common/QVReservationBrandTime.h"
#include "QVReservation/Common/QVReservationCacheManager.h"
#include "QVReservation/Common/QVReservationManager.h"
#include "QVReservation/Common/QVReservationPayRoad.h"
#include "QVReservation/Common/QVReservationUI.h"
#include "QVReservation/Detail/QVReservationDetailRequest.h"
#include "QVShare/Classes/SaveImage/QVShareManager.h"
#include "QVUser/QVUserManager.h"

// The protocol and the selector are registered under their runtime names because the identity
// check's result arrives through the service registered in viewDidAppear, not by a direct call
// from this class. The trailing colon in the selector stands for its one argument, so both must
// change together.
OBJC_REGISTER(QVReservationDetailViewController, [](objc::Class* c) {
    c->addProtocol(kQVIdentityAuthProtocol);
    c->addMethod("onIdentityAuthResult:", &QVReservationDetailViewController::onIdentityAuthResult);
});
LW_EXPORT_ROUTE(QVReservationDetailViewController);
JQ_EXPORT_URL_PATH(QVReservationDetailViewController);

using namespace qvreservation;

std::shared_ptr<LWControllerRouterConfig> QVReservationDetailViewController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

QVReservationDetailViewController::~QVReservationDetailViewController() {
    // The timer's block holds the screen only weakly, so a running countdown does not keep the
    // screen alive and is ended here.
    if (timer_) timer_->invalidate();
    QVLog(2, "QVReservation", "%s:%s: dealloced.", className().c_str(), "dealloc");
}

void QVReservationDetailViewController::receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) {
    // The pointer form of any_cast gives null on a type mismatch instead of throwing, so a route
    // without a JSON object is skipped. A key that is absent leaves the member at its earlier
    // value.
    const auto* params = param ? std::any_cast<nlohmann::json>(&param->params) : nullptr;
    if (params && params->is_object()) {
        if (params->contains("reservationId")) reservationId_ = jqfield::integer(*params, "reservationId");
        if (params->contains("isSpecial")) isSpecial_ = static_cast<int>(jqfield::integer(*params, "isSpecial"));
    }
    // Set before the view check so that either order loads the record: if the view is not loaded
    // yet, viewDidLoad finds the flag and does the loading.
    recordKnown_ = true;
    // The router hands the parameters over after the pushed screen has
    // loaded: the record they name is loaded then, not an id-0 record first.
    if (isViewLoaded()) loadData();
}

void QVReservationDetailViewController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    isFirstAppear_ = true;
    view()->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::background1));
    // Added first so that it lies beneath the detail view and the stamp picture; updatePage gives
    // it its image.
    bgView_ = std::make_shared<UIImageView>(CGRectMake(0, 0, screenWidth(), JQStatusBarHeight() + 217));
    bgView_->setContentMode(UIViewContentMode::ScaleAspectFill);
    view()->addSubview(bgView_);
    const CGRect b = view()->bounds();
    selfView_ = QVReservationDetailView::create(
        CGRectMake(b.origin.x, JQNavigationBarHeight(), b.size.width, b.size.height - JQNavigationBarHeight()));
    view()->addSubview(selfView_);
    invalidReservationImageView_ = std::make_shared<UIImageView>(JQStyleSpec::getImageWithName("reservation_invalid_ic"));
    // Keeps the 179-point picture flush with the right edge: on a 375-point screen x is 375 - 179
    // = 196. It stays hidden until updatePage meets an expired win.
    invalidReservationImageView_->setFrame(CGRectMake(screenWidth() - 179, 154, 179, 201));
    invalidReservationImageView_->setHidden(true);
    view()->addSubview(invalidReservationImageView_);
    setTitle("申购详情");

    std::weak_ptr<QVReservationDetailViewController> weakSelf = self_as<QVReservationDetailViewController>();
    // Only these two statuses react to the button; a tap in any other status, or before a record
    // has arrived, is ignored. The check on detailModel_ here is also what lets toOrder and toPay
    // use it without testing it again.
    selfView_->subscribeGoBtnTapped([weakSelf] {
        auto self = weakSelf.lock();
        if (!self || !self->detailModel_) return;
        // The status of the record shown at the moment of the tap decides.
        if (self->detailModel_->status == kQVReservationOrdered)
            self->toOrder();
        else if (self->detailModel_->status == kQVReservationWonToPay)
            self->toPay();
    });
    // The share picture opens in the save panel; its outcome is told here.
    selfView_->subscribeShareImageTapped([weakSelf] {
        auto self = weakSelf.lock();
        if (!self || !self->detailModel_) return;
        QVShareManager::sharedInstance()->showShareImage(self->detailModel_->sharePic.value_or(""),
                                                         [weakSelf](bool, const std::string& message) {
                                                             if (auto screen = weakSelf.lock())
                                                                 showToastWithText(screen->view(), message);
                                                         });
    });
    // Serves a record named before the view loaded. Without the flag, a routed screen whose
    // parameters come later would first ask for record 0.
    if (recordKnown_) loadData();
}

void QVReservationDetailViewController::viewDidAppear(bool animated) {
    JQBaseController::viewDidAppear(animated);
    isFirstAppear_ = false;
    // Registration is repeated on every appearance, so the screen takes the service name again
    // when the user returns to it.
    QVMediator::sharedInstance()->registerService(self_as<QVReservationDetailViewController>(),
                                                  kQVIdentityAuthProtocol);
}

// ---------------------------------------------------------------- loading

void QVReservationDetailViewController::loadData() {
    auto cached = QVReservationCacheManager::sharedManager()->reservationDetailModelForReservation(reservationId_);
    // Validity is judged on the corrected server clock: a device clock set
    // back must not keep an outdated result on screen.
    const auto nowMs = static_cast<int64_t>(QVReservationNow() * 1000.0);
    // Both sides are in milliseconds, hence the factor 1000 on the clock's seconds. The comparison
    // is strict: a copy whose limit equals the current millisecond already counts as outdated.
    if (cached && nowMs < cached->cacheValidTime) {
        ++loadGeneration_;  // an answer still on its way is not shown over this
        onDataReady(cached);
        return;
    }
    requestData();
}

void QVReservationDetailViewController::requestData() {
    // Cleared as the request starts, so that a countdown which runs out on the new answer can
    // schedule the next one. Left set, it would stop the refetching after the first round.
    refetchPending_ = false;
    jq_showLoading(view());
    auto request = std::make_shared<QVReservationDetailRequest>();
    request->reservationId = reservationId_;
    // Each request keeps the number it was started with. If request 1 is still running when
    // request 2 starts, answer 1 finds 1 != 2 and returns before touching the page or the loading
    // indicator, which by then belongs to request 2.
    const int load = ++loadGeneration_;
    std::weak_ptr<QVReservationDetailViewController> weakSelf = self_as<QVReservationDetailViewController>();
    request->startWithSuccess(
        [weakSelf, load](const auto&, const auto&, const std::any& data) {
            auto self = weakSelf.lock();
            // A later load (another record, or the record asked again) decides.
            if (!self || load != self->loadGeneration_) return;
            jq_hideLoading(self->view());
            // An answer that does not hold a detail model is treated like a failed request, so it
            // gets the same cache fallback.
            if (auto model = QVDataObject<QVReservationDetailModel>(data))
                self->onDataReady(model);
            else
                self->onRequestErrorOccurred();
        },
        [weakSelf, load](const auto&, const NSErrorPtr&) {
            auto self = weakSelf.lock();
            if (!self || load != self->loadGeneration_) return;
            jq_hideLoading(self->view());
            self->onRequestErrorOccurred();
        });
}

void QVReservationDetailViewController::onRequestErrorOccurred() {
    // Validity is not checked here, unlike in loadData: after a failure an outdated copy is
    // preferred to the empty page, which appears only when nothing is cached for this record.
    if (auto cached = QVReservationCacheManager::sharedManager()->reservationDetailModelForReservation(reservationId_)) {
        onDataReady(cached);
        return;
    }
    jq_showEmptyWithImageScaleText(
        view(), jqfeedback::animatedImageWithGIFFile(jqfeedback::resourcePath("empty_icon_nowifi", "gif", "")), 0.5,
        "请返回重试");
}

void QVReservationDetailViewController::onDataReady(const std::shared_ptr<QVReservationDetailModel>& model) {
    model->recordInitialSystemUptime();
    // The model must be stored before the calls below, since the timer start and the page update
    // read detailModel_ rather than a parameter.
    detailModel_ = model;
    // The back-off count survives only while answers keep saying "pay now" with no time left. Any
    // other status, or a positive remaining time, puts it back to 0, so the next expiry is asked
    // about at once again.
    if (model->status != kQVReservationWonToPay || model->leftTime() > 0) expiredRefetches_ = 0;
    startTimerIfNecessary();
    updatePage();
    selfView_->updateWithModel(model);
}

// ---------------------------------------------------------------- countdown

void QVReservationDetailViewController::startTimerIfNecessary() {
    // The previous timer is ended first, even when the new status needs none; otherwise a second
    // answer would leave two timers ticking on the same record.
    if (timer_) timer_->invalidate();
    timer_.reset();
    if (!detailModel_ || detailModel_->status != kQVReservationWonToPay) return;
    std::weak_ptr<QVReservationDetailViewController> weakSelf = self_as<QVReservationDetailViewController>();
    timer_ = OVJQRACTimer::rac_timerOnMainThreadWithInterval(1.0, [weakSelf](double) {
        auto self = weakSelf.lock();
        // The result is true when the screen is gone or the tick has nothing left to count, and
        // false while time remains.
        return !self || self->countdownTick();
    });
    timer_->fire();
}

bool QVReservationDetailViewController::countdownTick() {
    if (!detailModel_) return true;
    const int64_t left = detailModel_->leftTime();
    // leftTime() is in milliseconds and the division drops the fraction: 59400 left is shown as 59
    // seconds. The model is changed before the view is told, because countdownChanged() carries no
    // value of its own.
    detailModel_->countdownInSeconds = left / 1000;
    if (selfView_) selfView_->countdownChanged();
    if (left > 0) return false;
    // While a delayed request is waiting, further ticks at zero must not queue another one.
    if (!refetchPending_) {
        refetchPending_ = true;
        if (expiredRefetches_ == 0) {
            // Goes to the server directly: loadData could hand back a cached copy that is still
            // valid and still says "pay now". The notification is posted only on this first
            // expiry, not on the backed-off repeats.
            requestData();
            NSNotificationCenter::defaultCenter()->postNotificationName(kQVReservationPastTimeNotification);
        } else {
            // The server still says "pay now" with no time left: ask again
            // later, each time waiting twice as long.
            const double delay = std::min(kMaxRefetchDelay, std::pow(2.0, expiredRefetches_));
            std::weak_ptr<QVReservationDetailViewController> weakSelf = self_as<QVReservationDetailViewController>();
            dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(delay * NSEC_PER_SEC)),
                           dispatch_get_main_queue(), [weakSelf] {
                               if (auto self = weakSelf.lock()) self->requestData();
                           });
        }
        // Raised after the branch has read it, so the first expiry sees 0 and asks at once while
        // the second sees 1 and waits.
        ++expiredRefetches_;
    }
    return true;
}

// ---------------------------------------------------------------- page

void QVReservationDetailViewController::updatePage() {
    // Needs detailModel_ to be set; onDataReady is the caller that guarantees it. The backdrop and
    // title style are chosen afresh on each call, so a status change after a refetch replaces
    // both: the gray backdrop goes with black titles, the red and golden ones with white.
    const int64_t status = detailModel_->status;
    invalidReservationImageView_->setHidden(status != kQVReservationWonExpired);
    if (status == kQVReservationWonToPay || status == kQVReservationOrdered)
        backgroundImageName_ = "reservation_red_bg";
    else if (status == kQVReservationLost || status == kQVReservationWonExpired)
        backgroundImageName_ = "reservation_gray_bg";
    else
        backgroundImageName_ = "reservation_golden_bg";
    bgView_->setImage(JQStyleSpec::getImageWithName(backgroundImageName_));
    if (status == kQVReservationLost || status == kQVReservationWonExpired)
        jq_applyClearBgBlackTitleStyle(*this);
    else
        jq_applyClearBgWhiteTitleStyle(*this);

    auto user = QVUserManager::currentUser();
    // The button is created at most once, as later refreshes would otherwise add it again. It
    // needs a verified user and a record that is past the waiting status.
    if (user && user->verifyStatus() == kQVVerifyStatusVerified && status != kQVReservationWaiting && !resultButton_) {
        // The item id comes from the first item; an empty list or a record without a shop passes
        // nullopt instead of dereferencing nothing.
        const std::optional<std::string> itemId =
            detailModel_->itemVOList.empty() ? std::nullopt : detailModel_->itemVOList.front()->itemId;
        resultURL_ = QVReservationManager::getReserveUrlWithSessionId(
            detailModel_->sessionId, itemId, detailModel_->shopVO ? detailModel_->shopVO->shopId : std::nullopt);
        resultButton_ = jq_addRightItemWithTitle(*this, "结果公示");
        // The handler captures a copy of the address, so it needs neither the screen nor the model
        // when tapped.
        const std::string url = resultURL_;
        resultButton_->addActionForControlEvents(
            [url](UIControl&) { JQRouter::instance()->pushViewControllerByUrl("zuderezado://webview", {{"url", url}}); },
            UIControlEventTouchUpInside);
    }
}

// ---------------------------------------------------------------- actions

void QVReservationDetailViewController::toOrder() {
    if (!detailModel_->orderId || detailModel_->orderId->empty()) return;
    // The order id is encoded so that characters such as & or = in it cannot break the query
    // apart.
    const std::string url = QVNetConfig::sharedInstance()->getH5Host() + "/qv/order/detail?appConfig=1_1_2&orderId=" +
                            QVReservationManager::encodeQueryValue(*detailModel_->orderId);
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://webview", {{"url", url}});
}

void QVReservationDetailViewController::toPay() {
    // One notice at a time: a second tap while it is up starts nothing.
    if (bottomPopupView_ && bottomPopupView_->superview()) return;
    std::weak_ptr<QVReservationDetailViewController> weakSelf = self_as<QVReservationDetailViewController>();
    // The popup is kept so that the next tap can test whether it is still on screen; once it has
    // no superview, a new notice may open. Its callback continues with the identity choice.
    bottomPopupView_ = showUserNotice(*this, [weakSelf] {
        if (auto self = weakSelf.lock()) self->showAuthAlert();
    });
}

void QVReservationDetailViewController::showAuthAlert() { showIdentityChoice(); }

void QVReservationDetailViewController::onIdentityAuthResult(bool success) {
    // A failed check, or a result that comes without a record, leaves the user on this screen.
    if (!success || !detailModel_) return;
    // The pay screen receives a list as JSON text, here with a single id written as a string:
    // record 42 becomes an array holding "42". The id is taken from the loaded detail, not from
    // the route.
    const nlohmann::json ids = nlohmann::json::array({NSStringFormat("%ld", static_cast<long>(detailModel_->reservationId))});
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://placeorder", {{"orderIdList", ids.dump(2)}});
}

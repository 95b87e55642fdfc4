/*
 * Takes a shop, item and session from the route, shows them, and submits them as a reservation. A
 * confirm tap runs reserve(), whose answer goes either to showSuccessAlert() and
 * recordReservation() or to reserveFailed(). A captcha demand loops back: reserveFailed() keeps
 * the log id, qvCodeEnvent() stores the token, and reserve() runs again with both. The flag
 * isReserving_ guards this loop, so it has to be cleared before each retry. Storing a result needs
 * no live controller, while alerts, toasts and loading marks do.
 */
#include "QVReservation/Reserve/QVReserveViewController.h"

#include "Dispatch/Dispatch.h"
#include "Foundation/NSNotificationCenter.h"
#include "JQFoundation/JQJSONField.h"
#include "JQFoundation/JQLayout.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "JQUI/Popup/JQAlertView.h"
#include "Kits/Bugly/Bugly.h"
#include "LWRouter/LWContainerViewController.h"
#include "Net/NSHTTPURLResponse.h"
#include "QVNetworking/QVRequestError.h"
#include "QVNetworking/QVServerCodes.h"
#include "QVReservation/Common/QVReservationCacheManager.h"
#include "QVReservation/Records/QVReservationListManager.h"
#include "QVReservation/Common/QVReservationStatistics.h"
#include "QVVerifyCode/QVVerifyCodeMnager.h"

OBJC_REGISTER(QVReserveViewController);
LW_EXPORT_ROUTE(QVReserveViewController);
JQ_EXPORT_URL_PATH(QVReserveViewController);

std::shared_ptr<LWControllerRouterConfig> QVReserveViewController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

void QVReserveViewController::receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) {
    if (!param) return;
    // The pointer form of any_cast gives null for another type instead of throwing, so foreign
    // parameters are ignored and the fields keep their values.
    const auto* params = std::any_cast<nlohmann::json>(&param->params);
    if (!params || !params->is_object()) return;
    isSpecial_ = static_cast<int>(jqfield::integer(*params, "isSpecial"));
    sessionId_ = jqfield::integer(*params, "sessionId");
    // A missing key yields a null JSON value here, not an exception.
    shopInfoModel_ = QVReservationShopInfo::fromJSON(params->value("shop", nlohmann::json()));
    itemModel_ = QVItemModel::modelWithJSON(params->value("item", nlohmann::json()));
    // The router may hand the parameters over after the screen has loaded.
    if (isViewLoaded()) {
        // The setter merely stores the flag, so it comes before the model update. When the view is
        // not loaded yet, viewDidLoad() makes these same two calls from the stored fields.
        selfView()->setIsSpecial(isSpecial_);
        selfView()->updateWithModel({shopInfoModel_, itemModel_});
    }
}

// Builds the content view on first use and wires its confirm tap once. It reads view()->bounds(),
// which is why receiveRoute() asks isViewLoaded() before coming here.
const std::shared_ptr<QVReserveView>& QVReserveViewController::selfView() {
    if (!selfView_) {
        const CGFloat top = JQNavigationBarHeight();
        // The content starts under the navigation bar and loses that height: with a bar of 88 in a
        // view 812 high it is 724 high.
        selfView_ = QVReserveView::create(CGRectMake(0, top, view()->bounds().size.width, view()->bounds().size.height - top));
        // The controller owns the view and the view owns this block, so a strong capture would
        // keep both alive for good.
        std::weak_ptr<QVReserveViewController> weakSelf = self_as<QVReserveViewController>();
        selfView_->subscribeConfirmTap([weakSelf] {
            auto self = weakSelf.lock();
            if (!self) return;
            // Recorded before reserve() checks isReserving_, so a tap during a running submission
            // is still counted. A missing shop or item is sent as an empty id.
            QVReservationStatistics::recordEvent(
                "click_reserve_confirmreserve",
                {{"shopid", self->shopInfoModel_ ? self->shopInfoModel_->shopId.value_or("") : ""},
                 {"itemid", self->itemModel_ ? self->itemModel_->itemId.value_or("") : ""},
                 {"sessionId", self->sessionId_}});
            self->reserve();
        });
    }
    return selfView_;
}

void QVReserveViewController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    isReserving_ = false;
    view()->addSubview(selfView());
    setTitle("预约申购");
    selfView()->setIsSpecial(isSpecial_);
    selfView()->updateWithModel({shopInfoModel_, itemModel_});
    QVReservationStatistics::recordEvent(
        "show_reserve_confirmreserve",
        {{"shopid", shopInfoModel_ ? shopInfoModel_->shopId.value_or("") : ""},
         {"itemid", itemModel_ ? itemModel_->itemId.value_or("") : ""},
         {"sessionId", sessionId_}});
}

// Entered from the confirm tap and again from the captcha handler. It sends whatever the fields
// hold at that moment, so a retry needs no arguments.
void QVReserveViewController::reserve() {
    if (isReserving_) return;
    auto request = std::make_shared<QVReserveRequest>();
    request->shopId = shopInfoModel_ ? shopInfoModel_->shopId : std::nullopt;
    request->sessionId = sessionId_;
    // The list has one entry, the item's id with its count; without an item the request's field is
    // left untouched.
    if (itemModel_) request->itemInfoList = std::vector<QVReserveItemModel>{{itemModel_->itemId.value_or(""), itemModel_->count}};
    // Both captcha values are absent on the first attempt and are cleared to empty after an
    // answer, so empty counts as not set.
    if (virifyCode_ && !virifyCode_->empty()) request->qmToken = virifyCode_;
    if (qmLogId_ && !qmLogId_->empty()) request->qmLogId = qmLogId_;
    // Set before the request starts, so that a second tap returns at the top; both answer handlers
    // clear it while the controller lives.
    isReserving_ = true;
    jq_showLoading(view());
    std::weak_ptr<QVReserveViewController> weakSelf = self_as<QVReserveViewController>();
    // What the answer is stored with: the member may have left the screen by then.
    auto shop = shopInfoModel_;
    auto item = itemModel_;
    request->startWithSuccess(
        [weakSelf, shop, item](const auto&, const auto&, const std::any& data) {
            // Decoded before looking at the controller, because the record is stored even when the
            // screen is gone.
            auto model = QVDataObject<QVReserveModel>(data);
            auto self = weakSelf.lock();
            if (self) {
                self->isReserving_ = false;
                // A captcha result serves one answered submission. It is dropped even if the
                // answer turns out to hold no reservation.
                self->virifyCode_ = "";
                self->qmLogId_ = "";
                jq_hideLoading(self->view());
            }
            // This check is what allows showSuccessAlert() and recordReservation() to call front()
            // on the list.
            if (!model || model->reservationList.empty()) {
                if (self) showToastWithText(self->view(), "请重试");
                return;
            }
            if (self) self->showSuccessAlert(model);
            recordReservation(model, shop, item);
        },
        [weakSelf](const std::shared_ptr<NSURLSessionDataTask>& task, const NSErrorPtr& error) {
            if (error) Bugly::reportError(error);
            if (auto self = weakSelf.lock()) self->reserveFailed(task, error);
        });
}

void QVReserveViewController::showSuccessAlert(const std::shared_ptr<QVReserveModel>& model) {
    // Copied out as a number, so the button block need not hold the whole model.
    const int64_t reservationId = model->reservationList.front()->reservationId;
    std::weak_ptr<QVReserveViewController> weakSelf = self_as<QVReserveViewController>();
    auto alert = JQAlertView::initWithNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
        model->successDesc.value_or("预约成功"), std::string("继续申购"),
        [weakSelf](JQAlertView&) {
            QVReservationStatistics::recordEvent("click_reserve_reserveresultcontinue", nlohmann::json::object());
            // The shop choice is taken out before the pop, so the pop lands below it: home,
            // detail, shop choice, reserve becomes home, detail, reserve and then home, detail.
            if (auto self = weakSelf.lock()) self->removeContainers({"QVSelectShopController"});
            JQRouter::instance()->popViewControllerAnimated(true);
        },
        std::string("查看详情"),
        [weakSelf, reservationId](JQAlertView&) {
            QVReservationStatistics::recordEvent("click_reserve_reserveresultviewdetails", nlohmann::json::object());
            JQRouter::instance()->pushViewControllerByUrl("zuderezado://reservationdetail",
                                                          {{"reservationId", reservationId}});
            // Here the push comes first and the removal after it, so going back from the details
            // skips both screens: home, shop choice, reserve, details becomes home, details.
            if (auto self = weakSelf.lock()) self->removeContainers({"QVSelectShopController", "QVReserveViewController"});
        });
    if (alert) alert->show();
    QVReservationStatistics::recordEvent("show_reserve_reserveresultwindow", nlohmann::json::object());
}

void QVReserveViewController::recordReservation(const std::shared_ptr<QVReserveModel>& model,
                                                const std::shared_ptr<QVReservationShopInfo>& shop,
                                                const std::shared_ptr<QVItemModel>& item) {
    auto result = model->reservationList.front();
    const int64_t reservationId = result->reservationId;
    auto cache = QVReservationCacheManager::sharedManager();
    // The detail is optional; without it just the record is saved. The screen's shop and item
    // replace the answer's when present, and the list then holds that single item.
    if (auto detail = model->reservationDetail) {
        detail->reservationId = reservationId;
        detail->status = kQVReservationWaiting;
        if (shop) detail->shopVO = shop;
        if (item) detail->itemVOList = {item};
        cache->saveReservationDetailModel(detail, reservationId);
    }
    cache->saveReservationRecord(result);
    QVReservationListManager::clearLocalStorage();  // the records screen asks the server again
    // Posted last, so that observers find the new record saved and the old list cleared.
    NSNotificationCenter::defaultCenter()->postNotificationName(kQVReservationSuccessNotification);
}

void QVReserveViewController::reserveFailed(const std::shared_ptr<NSURLSessionDataTask>& task, const NSErrorPtr& error) {
    // Must be cleared before qvCodeEnvent() below, since the captcha's handler calls reserve(),
    // which returns at once while the flag is set.
    isReserving_ = false;
    jq_hideLoading(view());
    auto http = task ? std::dynamic_pointer_cast<NSHTTPURLResponse>(task->response()) : nullptr;
    // No response, or one that is not HTTP, gives 0. Status 429 is tested first and wins over any
    // error code; the final toast needs a real HTTP response.
    const long status = http ? http->statusCode() : 0;
    const long code = error ? error->code : 0;
    if (status == 429) {
        jq_showQueuingLoadingWithText(view(), std::string());
        // Held weakly, so the 15 second wait does not keep a closed screen's view alive.
        std::weak_ptr<UIView> weakView = view();
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 15 * NSEC_PER_SEC), dispatch_get_main_queue(), [weakView] {
            if (auto v = weakView.lock()) jq_hideQueuingLoading(v);
        });
    } else if (code == kQVNetCaptchaRequiredCode) {
        // The server's message is the captcha's log id: the retry sends it back.
        qmLogId_ = error ? QVErrorMessage(*error) : std::string();
        qvCodeEnvent();
    } else if (code == 4021 || code == 4022) {
        auto alert = JQAlertView::initWithNoticeInfoEnterTitleEnterBlock(
            error ? QVErrorMessage(*error) : std::string(), std::string("关闭"),
            [](JQAlertView&) { JQRouter::instance()->pushViewControllerByUrl("zuderezado://homepage"); });
        if (alert) alert->show();
        // Code 4022 shows the same alert as 4021 and also fetches the reservation's record in the
        // background.
        if (code == 4022) queryReservationId();
    } else if (http && status != 401 && status != 480 && status != 482) {
        showToastWithText(view(), "请重试");
    }
}

void QVReserveViewController::qvCodeEnvent() {
    // A strong reference: the controller lives at least as long as the captcha keeps this handler.
    auto self = self_as<QVReserveViewController>();
    QVVerifyCodeMnager::manager()->showWithHandler(
        [self](const std::string& message, bool result, const std::string& validate) {
            if (result) {
                // Stored before reserve(), which reads it into the request together with the log
                // id from reserveFailed().
                self->virifyCode_ = validate;
                self->reserve();
                return;
            }
            // The message becomes part of the error domain, for example "reserve_timeout" for
            // "timeout". Nothing is resubmitted.
            Bugly::reportError(NSError::errorWithDomain("reserve_" + message, kQVNetCaptchaRequiredCode));
        });
}

// Looks up the record by shop, session and item and stores it as recordReservation() does, without
// a detail. The handler captures nothing, so it works after the screen has closed; a failure is
// passed over silently.
void QVReserveViewController::queryReservationId() {
    auto request = std::make_shared<QVReservationIdQueryRequest>();
    request->shopId = shopInfoModel_ ? shopInfoModel_->shopId : std::nullopt;
    request->sessionId = sessionId_;
    request->itemId = itemModel_ ? itemModel_->itemId : std::nullopt;
    request->startWithSuccess(
        [](const auto&, const auto&, const std::any& data) {
            if (auto record = QVDataObject<QVReservationResultModel>(data)) {
                QVReservationCacheManager::sharedManager()->saveReservationRecord(record);
                QVReservationListManager::clearLocalStorage();
                NSNotificationCenter::defaultCenter()->postNotificationName(kQVReservationSuccessNotification);
            }
        },
        nullptr);
}

void QVReserveViewController::removeContainers(const std::vector<std::string>& classNames) {
    auto navigation = JQRouter::instance()->navigationController();
    // With fewer than two screens the stack is left alone.
    if (!navigation || navigation->viewControllers().size() < 2) return;
    // A copy: the stack is filtered here and handed back in one step.
    auto stack = navigation->viewControllers();
    std::erase_if(stack, [&](const std::shared_ptr<UIViewController>& vc) {
        // Screens sit inside containers, so the name compared is that of the first controller in
        // the container's own navigation. Anything without such a controller stays in the stack.
        auto container = std::dynamic_pointer_cast<LWContainerViewController>(vc);
        if (!container || !container->rootNavigationController()) return false;
        const auto& inner = container->rootNavigationController()->viewControllers();
        if (inner.empty() || !inner.front()) return false;
        const std::string name = inner.front()->className();
        return std::find(classNames.begin(), classNames.end(), name) != classNames.end();
    });
    navigation->setViewControllers(stack, false);
}

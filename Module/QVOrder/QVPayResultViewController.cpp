/*
 * Runs the pay result page from route to verdict. The route's parameters and the loaded view may
 * arrive in either order, and queryWhenReady starts the first query once both are there. Each
 * answer in toGetResult shows paid, shows failed, or schedules another query a second later. The
 * retry window is measured from systemTime, which is set as the first query starts. The button
 * leaves the page for the order's detail.
 */
#include "QVOrder/QVPayResultViewController.h"

#include "Dispatch/Dispatch.h"
#include "Dispatch/KVClock.h"
#include "Foundation/KVJSONReading.h"
#include "Foundation/NSString.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Base/UIViewController+JQNavigationBar.h"
#include "Kits/Bugly/Bugly.h"
#include "LWRouter/LWControllerRouter.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVOrder/QVOrderPayResultRequest.h"
#include "UIKit/UINavigationController.h"

// The name must match the string given to addTarget in viewDidLoad, since the tap is looked up by
// it.
OBJC_REGISTER(QVPayResultViewController,
              [](objc::Class* c) { c->addMethod("orderListAct", &QVPayResultViewController::orderListAct); });
LW_EXPORT_ROUTE(QVPayResultViewController);
JQ_EXPORT_URL_PATH(QVPayResultViewController);

namespace {

// longLongValue of a string or a number; 0 otherwise.
double wholeSeconds(const nlohmann::json& value) {
    if (value.is_number()) return static_cast<double>(KVJSONInteger<long long>(value).value_or(0));
    if (value.is_string()) {
        try {
            // stoll reads leading digits and ignores what follows, so "30.5" gives 30. It throws
            // on text without a number and on overflow, and both end as 0.
            return static_cast<double>(std::stoll(value.get<std::string>()));
        } catch (...) {
            return 0;
        }
    }
    return 0;
}

// Accepts the flag as bool, number or string; null, arrays and objects read as false.
bool boolValue(const nlohmann::json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0;
    return value.is_string() && NSStringBoolValue(value.get_ref<const std::string&>());
}

}  // namespace

std::shared_ptr<LWControllerRouterConfig> QVPayResultViewController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

void QVPayResultViewController::receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) {
    if (!param) return;
    // The pointer form of any_cast gives nullptr for another type instead of throwing. Without a
    // JSON object the route does not count as received and no query starts.
    const auto* params = std::any_cast<nlohmann::json>(&param->params);
    if (!params || !params->is_object()) return;
    // Each key is optional, and an absent one keeps the member's value; an orderId that is not a
    // string is ignored.
    if (auto it = params->find("orderId"); it != params->end() && it->is_string()) orderId = it->get<std::string>();
    if (auto it = params->find("payResultQueryTimeout"); it != params->end()) payResultQueryTimeout = wholeSeconds(*it);
    if (auto it = params->find("isSuc"); it != params->end()) isSuc = boolValue(*it);
    routeReceived_ = true;
    queryWhenReady();
}

void QVPayResultViewController::queryWhenReady() {
    // Called from receiveRoute and viewDidLoad; whichever comes second passes. queried_ keeps a
    // later route from starting a second chain of queries beside the first.
    if (queried_ || !routeReceived_ || !isViewLoaded()) return;
    queried_ = true;
    // Restarts the clock, so time spent waiting for the route or the view is not taken from the
    // retry window.
    systemTime = KVClock::monotonicNow();
    toGetResult(orderId);
}

const std::shared_ptr<QVPayResultView>& QVPayResultViewController::selfView() {
    if (!selfView_) selfView_ = std::make_shared<QVPayResultView>(view()->frame());
    return selfView_;
}

void QVPayResultViewController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    setTitle("支付结果");
    systemTime = KVClock::monotonicNow();
    jq_applyClearBgWhiteTitleStyle(*this);
    // The result view goes in before the first query, which may start in the next step if the
    // route is already here.
    view()->addSubview(selfView());
    queryWhenReady();
    selfView()->qvStatusBtn()->addTarget(shared_from_this(), "orderListAct", UIControlEventTouchUpInside);
}

void QVPayResultViewController::toGetResult(const std::string& order) {
    ++queries_;
    auto request = std::make_shared<QVOrderPayResultRequest>();
    request->orderId = order;
    // The page is held weakly: a page that was closed asks no more.
    std::weak_ptr<QVPayResultViewController> weak = std::static_pointer_cast<QVPayResultViewController>(shared_from_this());
    // Not paid yet: ask again while the cashier said paid and time is left.
    auto notPaid = [weak, order] {
        auto self = weak.lock();
        if (!self) return;
        const double elapsed = KVClock::monotonicNow() - self->systemTime;
        // With a timeout of 3, an unpaid answer at 2.6 asks again and one at 3.8 shows failed.
        // With the default 0, or isSuc false, the first unpaid answer is final.
        if (elapsed < self->payResultQueryTimeout && self->isSuc) {
            // The second runs from the answer, not from the previous request, so slow answers
            // stretch the interval. The block holds the page weakly too, so a wait does not keep a
            // closed page alive.
            dispatch_after(dispatch_time(DISPATCH_TIME_NOW, NSEC_PER_SEC), dispatch_get_main_queue(), [weak, order] {
                if (auto page = weak.lock()) page->toGetResult(order);
            });
            return;
        }
        self->selfView()->setResult(QVPayResultView::kFailed);
    };
    request->startWithSuccess(
        [weak, notPaid](const std::shared_ptr<NSURLSessionDataTask>&, const std::shared_ptr<QVNetBaseModel>&,
                        const std::any& data) {
            auto model = QVDataObject<QVPayConsequentModel>(data);
            // An answer without a usable model is treated like an unpaid one and may be asked
            // again.
            if (model && model->paySuccess) {
                if (auto self = weak.lock()) self->selfView()->setResult(QVPayResultView::kPaid);
                return;
            }
            notPaid();
        },
        [notPaid](const std::shared_ptr<NSURLSessionDataTask>&, const NSErrorPtr& error) {
            // A failed request follows the same retry rule as an unpaid answer; each failed
            // attempt that carries an error is reported, also after the page is gone.
            notPaid();
            if (error) Bugly::reportError(error);
        });
}

void QVPayResultViewController::orderListAct(const id&) {
    // Popping first puts the detail page in place of this one, so going back from it does not
    // return to the result. Without an order id the pop is all that happens.
    if (auto root = JQRouter::instance()->rootNavigationController()) root->popViewControllerAnimated(true);
    if (orderId.empty()) return;
    const std::string url = QVNetConfig::sharedInstance()->getH5Host() + "/qv/order/detail?appConfig=1_1_2&orderId=" + orderId;
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://webview", {{"url", url}});
}

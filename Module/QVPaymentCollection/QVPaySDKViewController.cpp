/*
 * Runs one payment from route to result page. The route fills the order fields, and the payment
 * starts once the view is loaded too. The framework's JSON answer is then checked, turned into a
 * code and a text, tracked, and used to close this screen and open the result page. Flags on the
 * controller keep both the start and the navigation from happening twice.
 */
#include "QVPaymentCollection/QVPaySDKViewController.h"

#include "Dispatch/Dispatch.h"
#include "Foundation/KVJSONReading.h"
#include "Foundation/NSString.h"
#include "JQFoundation/NSString+JQURL.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Base/JQBaseController.h"
#include "Kits/Bugly/Bugly.h"
#include "LWRouter/LWControllerRouter.h"
#include "QVLog/QVLogger.h"
#include "QVOrder/QVOrderTrack.h"
#include "QVPaymentCollection/QVPaymentSettings.h"
#include "UIKit/UINavigationController.h"

OBJC_REGISTER(QVPaySDKViewController);
LW_EXPORT_ROUTE(QVPaySDKViewController);
JQ_EXPORT_URL_PATH(QVPaySDKViewController);

namespace {

// Order matters: receiveRoute pairs each key with the field at the same index, so a key added or
// moved here must be added or moved there as well.
constexpr const char* kRouteKeys[] = {"orderId",    "channelTradeSn", "outTradeNo",   "totalPrice",
                                      "extInfo",    "payResultQueryTimeout", "payResultURL", "orderType"};

// integerValue of a JSON value: numbers truncated, leading digits of a text.
long long integerValue(const nlohmann::json& value) {
    if (value.is_number()) return KVJSONInteger<long long>(value).value_or(0);
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_string()) {
        try {
            // stoll stops at the first non-digit, so "200 OK" gives 200. Text without leading
            // digits, or a number too large, throws and ends as 0.
            return std::stoll(value.get<std::string>());
        } catch (...) {
            return 0;
        }
    }
    return 0;
}

// A query value: encoded so that no character of it can end the value.
std::string queryValue(const std::optional<std::string>& value) { return urlEncode(value.value_or("")); }

}  // namespace

std::shared_ptr<LWControllerRouterConfig> QVPaySDKViewController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

void QVPaySDKViewController::receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) {
    if (!param) return;
    // The pointer form of any_cast yields null for another type instead of throwing, so a route
    // with foreign parameters is ignored and routeReceived_ stays false.
    const auto* params = std::any_cast<nlohmann::json>(&param->params);
    if (!params || !params->is_object()) return;
    std::optional<std::string>* fields[] = {&orderId, &channelTradeSn, &outTradeNo, &totalPrice,
                                            &extInfo, &payResultQueryTimeout, &payResultURL, &orderType};
    for (size_t i = 0; i < std::size(kRouteKeys); ++i) {
        auto it = params->find(kRouteKeys[i]);
        *fields[i] = it != params->end() && it->is_string() ? std::optional<std::string>(it->get<std::string>()) : std::nullopt;
    }
    routeReceived_ = true;
    enterOrderWhenReady();
}

void QVPaySDKViewController::viewDidLoad() {
    UnionPayViewController::viewDidLoad();
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true);
    // The cast yields a pointer to the delegate base that shares ownership with this controller.
    setDelegate(std::dynamic_pointer_cast<PayResultDelegate>(shared_from_this()));
    enterOrderWhenReady();
}

void QVPaySDKViewController::enterOrderWhenReady() {
    // Called from both receiveRoute and viewDidLoad; whichever comes second passes this test, and
    // later calls stop at orderEntered_.
    if (orderEntered_ || !routeReceived_ || !isViewLoaded()) return;
    orderEntered_ = true;
    const QVMerchantCredentials merchant = QVPaymentSettings::credentials();
    // The credentials go in before orderPay, which hands over the order itself.
    orderPayInit(merchant.appId, merchant.appKey, merchant.appSecret);
    orderPay(channelTradeSn.value_or(""), outTradeNo.value_or(""), totalPrice.value_or(""), extInfo.value_or(""));
}

void QVPaySDKViewController::zAdiResult(const std::string& result) {
    QVLogger::logWithLevel(3, __FILE__, __LINE__, "QVPaymentCollection", "QVPaySDKViewController zAdiResult: %s",
                           result.c_str());
    // Only the exact text "1" gives type 1; a missing orderType gives 0.
    const long type = orderType == std::optional<std::string>("1") ? 1 : 0;
    auto fail = [type](const std::string& message) { QVOrderTrack::trackPayWithType(type, false, message, nullptr, nullptr); };
    if (result.empty()) {
        fail("返回数据不是 String 或者长度为 0");
        return;
    }
    if (!NSStringIsValidUTF8(result)) {
        fail("返回数据不能转化为合法的 data");
        return;
    }
    nlohmann::json parsed;
    try {
        parsed = nlohmann::json::parse(result);
    } catch (const nlohmann::json::exception& error) {
        fail(std::string("反序列化失败,") + error.what());
        return;
    }
    if (!parsed.is_object()) {
        fail("反序列化失败");
        return;
    }
    // Tested only after the answer has parsed as an object. A malformed answer is tracked but does
    // not use up the one navigation, so a valid one arriving later still closes the screen.
    if (havePush) return;
    havePush = true;
    // A missing code counts as 0 and so takes the failure path. For {"code":"200","message":"ok"}
    // the code becomes 200, the text "code=200 message=ok", and the success page opens.
    const long long code = parsed.contains("code") ? integerValue(parsed["code"]) : 0;
    const nlohmann::json message = parsed.contains("message") ? parsed["message"] : nlohmann::json();
    const std::string messageText = message.is_string() ? message.get<std::string>() : message.is_null() ? "(null)" : message.dump();
    const std::string text = "code=" + std::to_string(code) + " message=" + messageText;
    if (code == 200) {
        jumpToRouter(true);
        QVOrderTrack::trackPayWithType(type, true, text, nullptr, nullptr);
        return;
    }
    jumpToRouter(false);
    // Code 15010 is kept out of the Bugly report but is still tracked as a failure.
    if (code != 15010) Bugly::reportError(NSError::errorWithDomain(result, static_cast<long>(code)));
    fail(text);
}

void QVPaySDKViewController::jumpToRouter(bool success) {
    // The lambda holds a strong reference because paySDKBack may drop the navigation stack's hold
    // on this controller while its fields are still needed below.
    auto self = std::static_pointer_cast<QVPaySDKViewController>(shared_from_this());
    auto work = [self, success] {
        self->paySDKBack();
        const std::string page = self->payResultURL.value_or("");
        if (!page.empty() && page.rfind("http", 0) == 0) {
            // A page that already has a query, such as one ending in "?x=1", continues with
            // "&isSuc=1"; one without gets "?isSuc=1".
            const std::string separator = page.find('?') != std::string::npos ? "&" : "?";
            // Each value is encoded before it joins the address, so an id
            // cannot add parameters to the result page.
            const std::string address = page + separator + "isSuc=" + (success ? "1" : "0") +
                                        "&orderId=" + queryValue(self->orderId) +
                                        "&payResultQueryTimeout=" + queryValue(self->payResultQueryTimeout) +
                                        "&orderType=" + queryValue(self->orderType);
            // The whole address is encoded again, since it is itself the value of url; otherwise
            // its own "&" would end that value early.
            JQRouter::instance()->pushViewControllerByUrl("zuderezado://webview?url=" + urlEncode(address));
            return;
        }
        JQRouter::instance()->pushViewControllerByUrl(
            "zuderezado://payresult", {{"isSuc", success},
                                       {"orderId", self->orderId.value_or("")},
                                       {"payResultQueryTimeout", self->payResultQueryTimeout.value_or("")}});
    };
    // On the main thread the navigation finishes before this returns; from another thread it is
    // queued, so the caller's tracking may run first.
    if (KVIsMainThread()) work();
    else dispatch_async(dispatch_get_main_queue(), work);
}

void QVPaySDKViewController::paySDKBack() {
    // A navigation controller keeps its root, so popping needs at least two screens. Failing that,
    // the container's navigation is tried, then dismissal; with none of these the screen stays.
    if (auto navigation = navigationController(); navigation && navigation->viewControllers().size() >= 2) {
        navigation->popViewControllerAnimated(false);
        return;
    }
    if (auto container = containerController()) {
        if (auto navigation = container->navigationController(); navigation && navigation->viewControllers().size() >= 2) {
            navigation->popViewControllerAnimated(false);
            return;
        }
    }
    if (presentingViewController()) dismissViewControllerAnimated(false, [] {});
}

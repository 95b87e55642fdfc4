// The pay button, the hand-off to the chosen channel, and the channels' answers.
#include "Foundation/NSLog.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSURL.h"
#include "Kits/PayChannels/AlipaySDK.h"
#include "Kits/PayChannels/UPPaymentControl.h"
#include "Kits/PayChannels/WXApi.h"
#include "UIKit/NSUserActivity.h"
#include "UIKit/UINavigationController.h"
#include "qvpaySdk/CustomAlertContentView.h"
#include "qvpaySdk/PayResult.h"
#include "qvpaySdk/QVPaySettings.h"
#include "qvpaySdk/UnionPayViewController.h"
#include "qvpaySdk/UnionPayViewControllerState.h"
#include "qvpaySdk/WebController.h"
#include "qvpaySdk/ZKAlertView.h"

using qvpay_cashier::state;

namespace {

// The channel codes of the table's rows.
constexpr const char* kChannelCodes[] = {"80", "81", "60", "70"};

// Reads a member as text whether it arrives as a string or a number: "1700000000" and 1700000000
// give the same result. A missing member, null or another type gives an empty string.
std::string stringMember(const nlohmann::json& object, const char* name) {
    if (!object.is_object()) return {};
    auto it = object.find(name);
    if (it == object.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    return {};
}

// Empty, non-numeric or too large text makes stoll throw and yields 0. The cast keeps the low 32
// bits.
uint32_t unsignedStamp(const std::string& text) {
    try {
        const long long value = std::stoll(text);
        return static_cast<uint32_t>(value);
    } catch (...) {
        return 0;
    }
}

}  // namespace

void UnionPayViewController::ZAdiSubmit(const id&) {
    startLoading();
    const long row = lastPath_ ? lastPath_->row() : 0;
    // The row picks the code by position: 0 is "80", 1 is "81", 2 is "60", 3 is "70". With no
    // selection, or a row outside the table, the first channel is used, so kChannelCodes must keep
    // the order of the rows.
    const char* code = row >= 0 && row < 4 ? kChannelCodes[row] : kChannelCodes[0];
    reqPay(orderTn_, code);
}

void UnionPayViewController::handOff(const std::string& payType, const nlohmann::json& data) {
    // AUTH_CODE is a string for "70" and "80" but an object for "60" and "81", so it stays raw
    // JSON here and each branch reads it in its own form.
    const nlohmann::json authCode = data.is_object() && data.contains("AUTH_CODE") ? data["AUTH_CODE"] : nlohmann::json();
    // A channel may answer after the cashier is gone. The weak reference lets the cashier be
    // released meanwhile, and a late answer is then dropped.
    std::weak_ptr<UnionPayViewController> weak = self();
    if (payType == "70") {
        AlipaySDK::defaultService().payOrder(authCode.is_string() ? authCode.get<std::string>() : "", kQVPayURLScheme,
                                             [weak](const nlohmann::json& result) {
                                                 if (auto cashier = weak.lock()) cashier->dealWithAlipyResultWith(result);
                                             });
    } else if (payType == "80") {
        // No callback is given here: this channel answers with a URL that comes in through
        // getPayResult.
        UPPaymentControl::defaultControl().startPay(authCode.is_string() ? authCode.get<std::string>() : "",
                                                    kQVPayURLScheme, mode, self());
    } else if (payType == "60") {
        // Without the app no request is sent and no result is reported; the alert's button only
        // closes it, and the cashier stays open.
        if (!WXApi::isWXAppInstalled()) {
            auto alert = std::make_shared<ZKAlertView>();
            alert->setContentView(std::make_shared<CustomAlertContentView>(CGRectMake(0, 0, 330, 124)));
            alert->show();
            return;
        }
        WXApi::startLogByLevel(WXLogLevel::Detail, [](const std::string& line) { NSLog("qvpay wechat: %s", line.c_str()); });
        // The app id arrives with the order, so registration is repeated for each payment and has
        // to precede sendReq. The link prefix is the same one getPayResult looks for in the
        // returning activity.
        WXApi::registerApp(stringMember(authCode, "appid"), QVPaySettings::shared().universalLinkPrefix());
        auto request = std::make_shared<PayReq>();
        request->partnerId = stringMember(authCode, "partnerid");
        request->prepayId = stringMember(authCode, "prepayid");
        request->nonceStr = stringMember(authCode, "nonceStr");
        request->timeStamp = unsignedStamp(stringMember(authCode, "timeStamp"));
        request->package = stringMember(authCode, "package");
        request->sign = stringMember(authCode, "sign");
        // The flag tells only whether the request went out; the outcome of the payment arrives in
        // onResp.
        WXApi::sendReq(request, [](bool sent) { NSLog("qvpay wechat: request sent %d", sent ? 1 : 0); });
    } else if (payType == "81") {
        toWebViewPage(stringMember(authCode, "PageURL"));
    }
}

// The receiving end of PayResult's relay. It picks the channel from the shape of the callback and
// lets that channel's kit decode it; the answer then lands in dealWithAlipyResultWith, onResp or
// dealWithUnionPayResultWith.
void UnionPayViewController::getPayResult(const NSNotification& notification) {
    // Only the first relayed callback after the view loaded is examined.
    if (!observingRelay_ || !isCurrentCashier()) return;
    // Cleared only past both checks, so a callback that arrives while this cashier is not the
    // current one does not use up its turn.
    observingRelay_ = false;
    NSNotificationCenter::defaultCenter()->removeObserver(self(), kQVPayRelayNotification, nullptr);

    std::shared_ptr<NSURL> url;
    std::shared_ptr<NSUserActivity> activity;
    if (auto it = notification.userInfo.find("url"); it != notification.userInfo.end()) {
        // The pointer form of any_cast gives null on a type mismatch instead of throwing. It
        // matches the exact type only, so PayResult has to post this same shared_ptr type.
        if (auto p = std::any_cast<std::shared_ptr<NSURL>>(&it->second)) url = *p;
    }
    if (auto it = notification.userInfo.find("userActivity"); it != notification.userInfo.end()) {
        if (auto p = std::any_cast<std::shared_ptr<NSUserActivity>>(&it->second)) activity = *p;
    }
    std::weak_ptr<UnionPayViewController> weak = self();
    const std::string prefix = QVPaySettings::shared().universalLinkPrefix();
    // The order of the tests decides overlaps: a URL with host "pay" that also holds "uppayresult"
    // goes to WXApi.
    if (url && url->host() == "safepay") {
        AlipaySDK::defaultService().processOrderWithPaymentResult(url, [weak](const nlohmann::json& result) {
            if (auto cashier = weak.lock()) cashier->dealWithAlipyResultWith(result);
        });
        // The authorisation result is only logged; the order is settled by the payment result
        // above.
        AlipaySDK::defaultService().processAuth_V2Result(url, [](const nlohmann::json& result) {
            NSLog("qvpay alipay auth: %s", result.dump().c_str());
        });
    } else if (url && url->host() == "pay") {
        WXApi::handleOpenURL(url, this);
    } else if (activity && activity->webpageURL.find(prefix) != std::string::npos) {
        WXApi::handleOpenUniversalLink(activity, this);
    } else if (url && url->absoluteString().find("uppayresult") != std::string::npos) {
        UPPaymentControl::defaultControl().handlePaymentResult(url, [weak](const std::string& code, const nlohmann::json& data) {
            if (auto cashier = weak.lock()) cashier->dealWithUnionPayResultWith(code, data);
        });
    }
}

void UnionPayViewController::onResp(const std::shared_ptr<BaseResp>& resp) {
    // Other kinds of response say nothing about a payment and are ignored.
    if (!std::dynamic_pointer_cast<PayResp>(resp)) return;
    switch (resp->errCode) {
        case 0:
            // Success does not call back here: after the notice, confirmPaidWithHost takes over.
            // Failure and cancellation send their notice and go back at once. The other two
            // channel handlers follow the same pattern.
            payResultNotice("00", "支付成功");
            confirmPaidWithHost();
            break;
        case -1:
            payResultNotice("97", "支付失败");
            back(CashierResultCode::Failed);
            break;
        case -2:
            payResultNotice("97", "支付失败，用户取消了支付");
            back(CashierResultCode::Cancelled);
            break;
        default:
            break;
    }
}

void UnionPayViewController::dealWithAlipyResultWith(const nlohmann::json& resultDic) {
    // stringMember lets the status match whether it comes as 9000 or "9000".
    const std::string status = stringMember(resultDic, "resultStatus");
    if (status == "9000") {
        payResultNotice("00", "支付成功");
        confirmPaidWithHost();
    } else if (status == "8000") {
        // An unclear outcome shares the notice code "97" with failures, but goes back as Unknown
        // (15099), so the caller can tell it from Failed (15097).
        payResultNotice("97", "支付不明确");
        back(CashierResultCode::Unknown);
    } else if (status == "4000") {
        payResultNotice("97", "支付失败");
        back(CashierResultCode::Failed);
    } else if (status == "6001") {
        payResultNotice("97", "支付失败，用户取消了支付！");
        back(CashierResultCode::Cancelled);
    } else if (status == "6002") {
        payResultNotice("97", "支付失败，网络连接出错！");
        back(CashierResultCode::NetworkError);
    }
}

// The same three outcomes as in onResp, given as words; the data argument is not used.
void UnionPayViewController::dealWithUnionPayResultWith(const std::string& code, const nlohmann::json&) {
    if (code == "success") {
        payResultNotice("00", "支付成功");
        confirmPaidWithHost();
    } else if (code == "fail") {
        payResultNotice("97", "支付失败");
        back(CashierResultCode::Failed);
    } else if (code == "cancel") {
        payResultNotice("97", "支付失败，用户取消了支付");
        back(CashierResultCode::Cancelled);
    }
}

void UnionPayViewController::toWebViewPage(const std::string& pageUrl) {
    auto page = std::make_shared<WebController>();
    page->pageUrl = pageUrl;
    // The bank page reports through this delegate, and its answer comes in at sendValue.
    page->setDelegate(std::dynamic_pointer_cast<BankResultDelegate>(self()));
    if (auto navigation = navigationController()) navigation->pushViewController(page, true);
}

void UnionPayViewController::sendValue(const std::string& result) {
    // The bank page's word alone does not make an order paid: a "paid" from
    // it goes through the payment host's confirmation like any channel's.
    const auto parsed = CashierResult::parse(result);
    // Only the code is compared, so the page may word its message freely.
    if (parsed && parsed->code == CashierResultCode::Paid.code) {
        confirmPaidWithHost();
        return;
    }
    // Anything else goes back as the original text, including text that parse rejects.
    back(result);
}

// Leaving by the back button has its own notice code, "99", apart from "00" for paid and "97" for
// the other outcomes. Here back runs before the notice, the reverse of the channel handlers, so
// payResultNotice has to work after back has been called.
void UnionPayViewController::navigationBackButton(const id&) {
    back(CashierResultCode::LeftCashier);
    payResultNotice("99", CashierResultCode::LeftCashier.message);
}

/*
 * Takes an order from its checks to one reported outcome. orderPayInit has to come before
 * orderPay, which checks and stores the order and sets the countdown, while the view callbacks
 * build the screen and add and remove the observers. Outcomes go through back, which drops those
 * of an earlier cashier and repeats for the same order, then tells the delegate or keeps the
 * result for takeUndeliveredResult. The countdown, the flags and the current cashier are state
 * shared by the whole process, so a new order on one cashier replaces them for all.
 */
#include "qvpaySdk/UnionPayViewController.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Dispatch/Dispatch.h"
#include "Dispatch/KVClock.h"
#include "Dispatch/NSTimer.h"
#include "Foundation/KVJSONReading.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSString.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "qvpaySdk/PayResult.h"
#include "qvpaySdk/QVPayAmount.h"
#include "qvpaySdk/QVPaySettings.h"
#include "qvpaySdk/UnionPayViewControllerState.h"

OBJC_REGISTER(UnionPayViewController, [](objc::Class* cls) {
    cls->addMethod("ZAdiSubmit:", &UnionPayViewController::ZAdiSubmit);
    cls->addMethod("navigationBackButton:", &UnionPayViewController::navigationBackButton);
    cls->addMethod("btnClick:", &UnionPayViewController::btnClick);
});

namespace qvpay_cashier {

// Created on first use and never deleted, so callbacks and destructors that run while the process
// exits still find it.
State& state() {
    static auto* s = new State;
    return *s;
}

double now() { return KVClock::wallNow(); }

}  // namespace qvpay_cashier

using qvpay_cashier::state;

namespace {

// "%02ld:%02ld:%02ld" of a count of seconds; hours are not limited to 24.
std::string countdownText(long long count) {
    // 3725 gives 1, 2 and 5, so 01:02:05; 360000 gives 100:00:00. A negative count would put minus
    // signs inside the text, so callers pass zero or more.
    char text[64];
    std::snprintf(text, sizeof text, "剩下 %02lld:%02lld:%02lld", count / 3600, count % 3600 / 60, count % 60);
    return text;
}

// The leading integer of a text, as the platform's integerValue reads it.
long long leadingInteger(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Up to this bound value * 10 + 9 still fits. Beyond it the remaining digits are dropped,
        // not capped at the maximum: twenty nines come back as the first eighteen.
        if (value > (LLONG_MAX - 9) / 10) break;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

}  // namespace

UnionPayViewController::UnionPayViewController() = default;

UnionPayViewController::~UnionPayViewController() {
    if (countDownTimer_) countDownTimer_->invalidate();
    // shared_from_this no longer works in a destructor, so the observer is named by a pointer that
    // carries the address and owns nothing. This also ends the relay observer, which
    // viewWillDisappear leaves registered.
    NSNotificationCenter::defaultCenter()->removeObserver(std::shared_ptr<NSObject>(std::shared_ptr<void>(), this));
}

std::shared_ptr<UnionPayViewController> UnionPayViewController::self() {
    return std::static_pointer_cast<UnionPayViewController>(shared_from_this());
}

long long UnionPayViewController::secondsCountDown() { return state().secondsCountDown.load(); }

bool UnionPayViewController::requestPayFlag() { return state().requestPayFlag.load(); }

std::optional<std::string> UnionPayViewController::takeUndeliveredResult() {
    std::lock_guard lock(state().mutex);
    auto result = std::move(state().undelivered);
    // A moved-from optional still holds a value, so without the reset the next call would return a
    // leftover string.
    state().undelivered.reset();
    return result;
}

bool UnionPayViewController::hasReported() const { return state().backFlag.load(); }

void UnionPayViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    wself_ = self();
    std::weak_ptr<UnionPayViewController> weak = wself_;
    NSNotificationCenter::defaultCenter()->addObserver(
        self(),
        [weak](const NSNotification& note) {
            if (auto cashier = weak.lock()) cashier->getPayResult(note);
        },
        kQVPayRelayNotification, nullptr);
    observingRelay_ = true;
    // Filled before layoutVCSubView, which makes the rows from it, and in the same order as the
    // channel icons.
    list_ = {"云闪付", QVPaySettings::shared().partnerBankName, "微信支付", "支付宝"};
    layoutVCSubView();
}

void UnionPayViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // A second registration would run each handler twice, and with it the query sent on returning
    // to the foreground.
    if (observingApp_) return;
    observingApp_ = true;
    std::weak_ptr<UnionPayViewController> weak = self();
    auto center = NSNotificationCenter::defaultCenter();
    auto app = UIApplication::sharedApplication();
    center->addObserver(
        self(), [weak](const NSNotification&) {
            if (auto cashier = weak.lock()) cashier->APPWillResignActive();
        },
        UIApplicationWillResignActiveNotification, app);
    center->addObserver(
        self(), [weak](const NSNotification&) {
            if (auto cashier = weak.lock()) cashier->APPWillEnterForeground();
        },
        UIApplicationWillEnterForegroundNotification, app);
}

void UnionPayViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    stopCountdown();
    if (observingApp_) {
        auto center = NSNotificationCenter::defaultCenter();
        auto app = UIApplication::sharedApplication();
        // Removed by name, so that the relay notification is still received while the screen is
        // covered.
        center->removeObserver(self(), UIApplicationWillResignActiveNotification, app);
        center->removeObserver(self(), UIApplicationWillEnterForegroundNotification, app);
        observingApp_ = false;
    }
    restoreHostNavigationBar();
}

void UnionPayViewController::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    // Leaving by the navigation controller's own back (a swipe, its back
    // item) is leaving the cashier: the host must hear of it.
    if (isMovingFromParentViewController() && !state().backFlag.load()) {
        // back raises the flag before it pops, so a pop of its own arrives here with the flag set
        // and is not reported twice. On this path the cashier has already left the stack, so back
        // just passes on the result.
        back(CashierResultCode::LeftCashier);
        payResultNotice("99", CashierResultCode::LeftCashier.message);
    }
}

void UnionPayViewController::orderPayInit(const std::string& appId, const std::string& appKey,
                                          const std::string& appSecret) {
    appId_ = appId;
    appKey_ = appKey;
    appSecret_ = appSecret;
    appIdSet_ = true;
}

void UnionPayViewController::orderPay(const std::optional<std::string>& tn, const std::optional<std::string>& salesId,
                                      const std::optional<std::string>& amtSum,
                                      const std::optional<std::string>& extInfo) {
    {
        // Comes before the checks, because back drops the result of a cashier that is not the
        // current one and a failed check would go unreported.
        std::lock_guard lock(state().mutex);
        state().current = self();
    }
    // A new order may be reported again, also on the same cashier.
    state().backFlag = false;
    struct Check {
        bool ok;
        const CashierResult& failure;
    };
    // All entries are computed before the first is looked at, so each length test allows for an
    // absent value, which fails at its own entry instead. The longest accepted lengths are 45 for
    // the TN, 30 for the sales id and 256 for ext info.
    const Check checks[] = {
        {tn.has_value(), CashierResultCode::NoTN},
        {!tn || NSStringLength(*tn) < 46, CashierResultCode::TNTooLong},
        {salesId.has_value(), CashierResultCode::NoSalesId},
        {!salesId || NSStringLength(*salesId) < 31, CashierResultCode::SalesIdTooLong},
        {amtSum.has_value(), CashierResultCode::NoAmount},
        {!extInfo || NSStringLength(*extInfo) < 257, CashierResultCode::ExtInfoTooLong},
        {appIdSet_, CashierResultCode::NoAppId},
        // The secret keys the request cipher; any other length could never
        // make a request the payment host accepts.
        {NSStringLength(appSecret_) == 16, CashierResultCode::BadAppSecret},
    };
    // The first failure decides: without TN and amount the result is NoTN. The stored order stays
    // as it was.
    for (const Check& check : checks) {
        if (!check.ok) {
            back(check.failure);
            return;
        }
    }

    orderTn_ = *tn;
    salesId_ = *salesId;
    amtSum_ = *amtSum;
    extInfo_ = extInfo;
    if (moneyLable_) {
        // The amount is shown exactly as the decimal text it is, to the cent.
        moneyLable_->setText("¥" + QVPayFormatAmount(amtSum_));
    }
    if (orderLable_) orderLable_->setText("订单编号：" + salesId_);
    // A flag left from the last order would make the next return to the foreground query this one
    // before any channel was started.
    state().requestPayFlag = false;
    state().backFlag = false;
    // Follows the storing of orderTn_, which the notice puts into its JSON and its digest.
    payResultNotice("99", "用户打开收银台");

    if (extInfo) {
        const auto info = KVJSONParse(*extInfo);
        std::lock_guard lock(state().mutex);
        state().msg429.reset();
        long long count = 0;
        if (info.is_object()) {
            if (auto msg = info.find("MSG_429"); msg != info.end() && msg->is_string()) {
                state().msg429 = msg->get<std::string>();
            }
            // Accepts a number or a text: 600 and "600" both give 600, "10min" gives 10. Anything
            // that yields no integer counts as 0.
            if (auto seconds = info.find("COUNTDOWN_SECOND"); seconds != info.end()) {
                if (seconds->is_number())
                    count = KVJSONInteger<long long>(*seconds).value_or(0);
                else if (seconds->is_string()) count = leadingInteger(seconds->get<std::string>());
            }
        }
        // A count below zero is a countdown already over (and one at the
        // lowest value would wrap round at its first tick).
        state().secondsCountDown = std::max<long long>(count, 0);
    } else {
        // Without ext_info the TN starts with the order's deadline in Unix seconds.
        const long long deadline = leadingInteger(NSStringSubstringToIndex(orderTn_, 10));
        // A deadline of 1700000600 at clock time 1700000000.5 leaves 599.5, cut to 599. A past
        // deadline gives a negative count, which showCountdown displays as zero and the next tick
        // sets to zero.
        state().secondsCountDown = static_cast<long long>(std::trunc(static_cast<double>(deadline) - qvpay_cashier::now()));
    }
}

bool UnionPayViewController::isCurrentCashier() const {
    std::lock_guard lock(state().mutex);
    return state().current.lock().get() == static_cast<const void*>(this);
}

void UnionPayViewController::back(const std::string& result) {
    if (!isCurrentCashier()) {
        NSLog("qvpay: a result of an earlier cashier was dropped");
        return;
    }
    // Tests and sets in one step, so of two outcomes arriving together exactly one gets past.
    if (state().backFlag.exchange(true)) return;
    std::weak_ptr<UnionPayViewController> weak = wself_.expired() ? std::weak_ptr<UnionPayViewController>(self()) : wself_;
    dispatch_async(dispatch_get_main_queue(), [weak, result] {
        auto cashier = weak.lock();
        if (!cashier) {
            std::lock_guard lock(state().mutex);
            state().undelivered = result;
            return;
        }
        if (auto navigation = cashier->navigationController()) {
            // Without the test a screen lying above the cashier would be popped. The pop precedes
            // the delegate call, since a screen pushed by the delegate would otherwise be on top
            // and keep the cashier in the stack.
            if (navigation->topViewController() == cashier) navigation->popViewControllerAnimated(true);
        }
        if (auto delegate = cashier->delegate()) {
            delegate->zAdiResult(result);
        } else {
            std::lock_guard lock(state().mutex);
            state().undelivered = result;
        }
    });
}

void UnionPayViewController::APPWillResignActive() { backGroundTimeStamp_ = qvpay_cashier::now(); }

void UnionPayViewController::APPWillEnterForeground() {
    if (state().requestPayFlag.load()) queryPayResult();
    if (backGroundTimeStamp_ != 0) {
        // Takes the time away off the count, as the timer does not tick while the app is
        // suspended. Left at 1000 with 300 seconds to go and back at 1090: 1000 - 1090 + 300 =
        // 210.
        const double count = backGroundTimeStamp_ - qvpay_cashier::now() + static_cast<double>(state().secondsCountDown.load());
        state().secondsCountDown = KVWholeNumber<long long>(count).value_or(0);
        backGroundTimeStamp_ = 0;
    }
    if (state().secondsCountDown.load() < 0) {
        state().secondsCountDown = 0;
        stopCountdown();
        if (timeLable_) timeLable_->setText(countdownText(0));
    }
}

void UnionPayViewController::countDownAction() {
    // From 1 the tick gives 0 and ends the countdown; from 0 it gives -1, which is put back to 0.
    // The end stops the clock and reports no outcome.
    const long long count = --state().secondsCountDown;
    if (count <= 0) {
        state().secondsCountDown = 0;
        if (timeLable_) timeLable_->setText(countdownText(0));
        stopCountdown();
        return;
    }
    if (timeLable_) timeLable_->setText(countdownText(count));
}

void UnionPayViewController::showCountdown() {
    if (timeLable_) timeLable_->setText(countdownText(std::max<long long>(0, state().secondsCountDown.load())));
}

void UnionPayViewController::stopCountdown() {
    // The run loop holds a repeating timer, so dropping the pointer alone would leave it firing.
    if (countDownTimer_) countDownTimer_->invalidate();
    countDownTimer_.reset();
}

void UnionPayViewController::addTimeLabel(CGFloat y) {
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    timeLable_ = std::make_shared<UILabel>(CGRectMake(0, y, width, 27));
    timeLable_->setTextAlignment(NSTextAlignmentCenter);
    timeLable_->setFont(UIFont::fontWithName("PingFang SC", scaledSystemFontOfSize(22))
                            .value_or(UIFont::systemFontOfSize(scaledSystemFontOfSize(22))));
    timeLable_->setTextColor(UIColor::colorWithRed(127 / 255.0, 127 / 255.0, 127 / 255.0, 1));
    view()->addSubview(timeLable_);
    // The timer holds the cashier only weakly: a popped cashier goes away
    // even if its view never disappeared properly.
    std::weak_ptr<UnionPayViewController> weak = self();
    countDownTimer_ = NSTimer::scheduledTimerWithTimeInterval(1, true, [weak](const std::shared_ptr<NSTimer>& timer) {
        if (auto cashier = weak.lock()) cashier->countDownAction();
        else timer->invalidate();
    });
    // The first tick comes a second later, so the label is filled now.
    showCountdown();
}

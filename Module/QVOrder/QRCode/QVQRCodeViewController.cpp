/*
 * Draws the pickup code card and runs its two-minute life. The route and the loaded view may come
 * in either order, and the later one starts a timer on a background queue. Each tick works out the
 * elapsed tenths and posts its work to the main queue: a renewal when a new 30-second span begins,
 * then the countdown. A renewal draws the code handed over by the route, or fetches one when there
 * is none left. Expiry and a failed fetch both end in codeInvalid, whose expired_ flag stops later
 * renewals and countdown updates.
 */
#include "QVOrder/QRCode/QVQRCodeViewController.h"

#include <atomic>
#include <cmath>

#include "Foundation/NSData+Base64.h"
#include "Foundation/NSDateFormatter.h"
#include "Foundation/NSTimeZone.h"
#include "JQFoundation/JQLayout.h"
#include "JQFoundation/UIImage+JQUtil.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQStyle/UILabel+StyleSpec.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "Kits/Bugly/Bugly.h"
#include "LWRouter/LWControllerRouter.h"
#include "Net/NSURLSession.h"
#include "QVFoundation/QVTime.h"
#include "QVNetworking/QVRequestError.h"
#include "QVOrder/Models/QVOrderCardSupport.h"
#include "QVOrder/Models/QVOrderDetailModel.h"
#include "JQFoundation/JQJSONField.h"
#include "QVOrder/QVOrderAnimatedImage.h"

OBJC_REGISTER(QVQRCodeView);
OBJC_REGISTER(QVQRCodeViewController);
LW_EXPORT_ROUTE(QVQRCodeViewController);
JQ_EXPORT_URL_PATH(QVQRCodeViewController);

namespace {

using C = JQStyleConfiguration;

// Both spans are in tenths of a second: 1200 is 120 s and 300 is 30 s, which gives renewals at 0,
// 30, 60 and 90 s.
constexpr int64_t kShowTenths = 1200;
constexpr int64_t kRenewTenths = 300;
constexpr const char* kNotice = "请您持有效身份证原件，到店出示二维码\n提货；请确认商品验收无误后再离开柜\n台，离柜后概不负责";

std::string brandFormatted(double wallSeconds, const char* pattern) {
    NSDateFormatter formatter;
    formatter.setDateFormat(pattern);
    // 28800 seconds is UTC+8, so neither the date nor the payload depends on the device's time
    // zone.
    formatter.setTimeZone(NSTimeZone::timeZoneForSecondsFromGMT(28800));
    return formatter.stringFromDate(wallSeconds);
}

std::shared_ptr<UILabel> label(const std::string& style, NSTextAlignment alignment, long lines) {
    auto l = std::make_shared<UILabel>();
    setStyleCode(l, style);
    l->setTextAlignment(alignment);
    l->setNumberOfLines(lines);
    return l;
}

// The 280-pixel symbol shown in the 228-point button: its scale makes it
// that many points, so every pixel of the symbol stays.
std::shared_ptr<UIImage> qrImage(const std::string& text) {
    auto image = UIImage_qrImageForString(text, 280, QVOrderPalette(&C::black));
    return image ? UIImage::imageWithCGImage(image->CGImage(), 280.0 / 228.0) : nullptr;
}

}  // namespace

// ------------------------------------------------------------------ card

QVQRCodeView::QVQRCodeView(CGRect frame) : UIView(frame) {
    setBackgroundColor(QVOrderPalette(&C::background1));
    card_ = std::make_shared<UIView>();
    card_->setBackgroundColor(QVOrderPalette(&C::white));
    card_->layer()->setCornerRadius(12);
    card_->setClipsToBounds(true);
    addSubview(card_);
    xiaoXun_ = std::make_shared<UIImageView>(QVOrderAnimatedImage("qv_order_xiaoxun2"));
    // Added to the root view and not to the card: it stands above the card's top edge, where the
    // card's clipping would cut it off.
    addSubview(xiaoXun_);
    titleBackground_ = std::make_shared<UIImageView>(UIImage_jq_internal_imageNamed("qv_order_qrcode_bg", "QVOrder"));
    titleBackground_->setBackgroundColor(QVOrderPalette(&C::red));
    card_->addSubview(titleBackground_);
    title_ = label("16_white_regular", NSTextAlignmentCenter, 3);
    title_->setText(kNotice);
    card_->addSubview(title_);
    date_ = label("27_white_regular", NSTextAlignmentCenter, 1);
    card_->addSubview(date_);
    time_ = std::make_shared<UILabel>();
    time_->setFont(UIFont::systemFontOfSize(48));
    time_->setTextColor(UIColor::whiteColor());
    time_->setAdjustsFontSizeToFitWidth(true);
    card_->addSubview(time_);
    tenths_ = std::make_shared<UILabel>();
    tenths_->setBackgroundColor(UIColor::whiteColor());
    tenths_->setFont(UIFont::systemFontOfSize(32));
    tenths_->setTextColor(QVOrderPalette(&C::gold));
    tenths_->setTextAlignment(NSTextAlignmentCenter);
    tenths_->layer()->setCornerRadius(20);
    tenths_->setClipsToBounds(true);
    card_->addSubview(tenths_);
    qr_ = std::make_shared<UIButton>();
    qr_->setBackgroundColor(QVOrderPalette(&C::white));
    card_->addSubview(qr_);
    notice_ = label("12_gray_regular", NSTextAlignmentCenter, 1);
    notice_->setTextColor(QVOrderGreyText());
    notice_->setText("(提货码动态更新中)");
    card_->addSubview(notice_);
    invalid_ = label("14_white_regular", NSTextAlignmentCenter, 2);
    invalid_->setBackgroundColor(UIColor::blackColor().colorWithAlphaComponent(0.8));
    invalid_->setText("已失效\n请确认到店后再次进入当前页面");
    invalid_->setHidden(true);
    // Added after the QR button, whose frame it shares, so that it covers the symbol once
    // codeInvalid reveals it.
    card_->addSubview(invalid_);
    subNotice_ = label("14_black_regular", NSTextAlignmentCenter, 3);
    subNotice_->setText(kNotice);
    card_->addSubview(subNotice_);
}

// The title notice occupies the same band as the date and countdown, so exactly one of the two
// groups is visible. The new card offset takes effect at the next layout pass.
void QVQRCodeView::setQrcodeStyleValid(bool valid) {
    date_->setHidden(!valid);
    time_->setHidden(!valid);
    tenths_->setHidden(!valid);
    title_->setHidden(valid);
    subNotice_->setHidden(true);
    cardTop_ = 76;
    setNeedsLayout();
}

void QVQRCodeView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    const CGRect card = CGRectMake(15, JQNavigationBarHeight() + cardTop_, std::max<CGFloat>(0, b.size.width - 30), 416);
    card_->setFrame(card);
    // 51.5 is half the picture's width, so its centre lies 18 points right of the middle, and its
    // lower edge touches the card.
    xiaoXun_->setFrame(CGRectMake(CGRectGetMidX(b) + 18 - 51.5, card.origin.y - 65, 103, 65));
    const CGFloat w = card.size.width;
    titleBackground_->setFrame(CGRectMake(0, 0, w, 120));
    title_->setFrame(CGRectMake(15, 12, std::max<CGFloat>(0, w - 30), 96));
    date_->setFrame(CGRectMake(15, 15, std::max<CGFloat>(0, w - 30), 32));
    // Wider than the 205 points designed for the brand's digits: the system font's are wider.
    time_->setFrame(CGRectMake(w / 2 - 25 - 120, CGRectGetMaxY(date_->frame()) + 2, 240, 58));
    // The badge continues the time label: in a 375-point view the card is 345 wide, the time runs
    // from 27.5 to 267.5 and the badge ends at 307.5. Its side of 40 with a corner radius of 20
    // makes it a circle.
    tenths_->setFrame(CGRectMake(CGRectGetMaxX(time_->frame()), time_->center().y - 20, 40, 40));
    qr_->setFrame(CGRectMake(w / 2 - 114, 120 + 20, 228, 228));
    notice_->setFrame(CGRectMake(10, CGRectGetMaxY(qr_->frame()) + 8, std::max<CGFloat>(0, w - 20), 19));
    invalid_->setFrame(qr_->frame());
    subNotice_->setFrame(CGRectMake(35, notice_->frame().origin.y + 16, std::max<CGFloat>(0, w - 70), 416 - 20 - notice_->frame().origin.y - 16));
}

// ------------------------------------------------------------------ screen

std::shared_ptr<LWControllerRouterConfig> QVQRCodeViewController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

// The timer's handler refers to the screen only weakly, so the screen can be destroyed while ticks
// are still coming; the source has to be stopped here.
QVQRCodeViewController::~QVQRCodeViewController() { cancelTimer(); }

void QVQRCodeViewController::receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) {
    // The pointer form of any_cast gives null for another type instead of throwing. A route
    // without a parameter object still counts as received and starts the countdown, with the order
    // id left as it was.
    const auto* params = param ? std::any_cast<nlohmann::json>(&param->params) : nullptr;
    if (!params || !params->is_object()) {
        routeReceived_ = true;
        startWhenReady();
        return;
    }
    orderId_ = jqfield::text(*params, "orderId");
    pickUpCode_ = jqfield::text(*params, "pickUpCode");
    routeReceived_ = true;
    startWhenReady();
}

void QVQRCodeViewController::startWhenReady() {
    // The router may hand the route over after the screen has loaded: the
    // two minutes start once both have happened.
    if (started_ || !routeReceived_ || !isViewLoaded()) return;
    // Set before the timer is made, so a second route never starts another one. It only replaces
    // the order id and pickup code, which the next renewal reads.
    started_ = true;
    gcdTimerUpdateQrcodeString();
}

const std::shared_ptr<QVQRCodeView>& QVQRCodeViewController::selfView() {
    if (!selfView_) selfView_ = std::make_shared<QVQRCodeView>(view()->bounds());
    return selfView_;
}

std::string QVQRCodeViewController::payloadForCode(const std::string& code, double wallSeconds) {
    // Code "A1" at 0 seconds gives "A1:19700101080000", the hour being 08 because of UTC+8. This
    // text is then encoded twice.
    const std::string inner = code + ":" + brandFormatted(wallSeconds, "yyyyMMddHHmmss");
    const std::string once = NSDataBase64EncodedString(inner.data(), inner.size());
    return NSDataBase64EncodedString(once.data(), once.size());
}

void QVQRCodeViewController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    setTitle("提货二维码");
    view()->addSubview(selfView());
    selfView()->setQrcodeStyleValid(true);
    startWhenReady();
}

void QVQRCodeViewController::gcdTimerUpdateQrcodeString() {
    selfView()->setQrcodeStyleValid(true);
    selfView()->qvDateL()->setText(brandFormatted(KVClock::wallNow(), "MM月dd日"));
    setRemainPayTime(kShowTenths);
    // The countdown is measured on the uptime clock, so setting the device's date neither shortens
    // nor extends it.
    timeInterval_ = QVTime::systemUptime();
    timer_ = dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0));
    // The first tick is due at once and the others follow every 100 ms. They run on a global
    // queue, which is why everything that touches views is dispatched to the main queue.
    dispatch_source_set_timer(timer_, dispatch_time(DISPATCH_TIME_NOW, 0), 100 * NSEC_PER_MSEC, 0);
    std::weak_ptr<QVQRCodeViewController> weak = self_as<QVQRCodeViewController>();
    const double start = timeInterval_;
    // The renewal done last (0 to 3), owned by the tick.
    auto lastRenewal = std::make_shared<int64_t>(-1);
    // The timer owns its handler, so a strong capture would form a cycle and keep both alive.
    std::weak_ptr<DispatchSource> weakTimer = timer_;
    dispatch_source_set_event_handler(timer_, [weak, start, lastRenewal, weakTimer] {
        // Clock readings carry rounding of the wall clock's size: a tenth that
        // has passed must not read as 0.9999 of one.
        const int64_t elapsed = jqfield::clampToInt64(std::trunc((QVTime::systemUptime() - start) * 10 + 1e-6));
        const int64_t remaining = kShowTenths - elapsed;
        // Checked before the renewal, because 1200 / 300 = 4 would otherwise count as a fifth one.
        if (elapsed >= kShowTenths) {
            if (auto t = weakTimer.lock()) dispatch_source_cancel(t);
            dispatch_async(dispatch_get_main_queue(), [weak] {
                if (auto self = weak.lock()) self->codeInvalid();
            });
            return;
        }
        // The start value of -1 makes the first tick draw a code at once. Elapsed 299 still gives
        // 0 and 300 gives 1; a stall from 290 to 610 jumps from 0 to 2 and renews once.
        const int64_t renewal = std::max<int64_t>(elapsed, 0) / kRenewTenths;
        if (renewal > *lastRenewal) {
            *lastRenewal = renewal;
            dispatch_async(dispatch_get_main_queue(), [weak] {
                // expired_ is read on the main queue, not in the tick: a block queued before the
                // expiry may run after it and must not replace the expired picture.
                if (auto self = weak.lock(); self && !self->expired_) self->codeStep();
            });
        }
        // Counts down to the next renewal, not to the end: after 1 tenth, 1199 % 300 = 299 shows
        // 00:00:29 and 9. On a boundary the remainder is 0.
        dispatch_async(dispatch_get_main_queue(), [weak, remaining] {
            if (auto self = weak.lock(); self && !self->expired_) self->setRemainPayTime(remaining % kRenewTenths);
        });
    });
    // A dispatch source is created suspended, so no tick can arrive before the handler is in
    // place.
    dispatch_resume(timer_);
}

void QVQRCodeViewController::codeStep() {
    // The route's code serves for one renewal only. It is cleared after the drawing because
    // refreshQrcode receives it by reference and still has to copy it.
    if (!pickUpCode_.empty()) {
        refreshQrcode(pickUpCode_);
        pickUpCode_.clear();
    } else {
        toShowQRcode(orderId_);
    }
}

void QVQRCodeViewController::toShowQRcode(const std::string& orderId) {
    jq_showLoading(view());
    auto request = std::make_shared<QVQRCodeRequest>();
    request->orderId = orderId;
    std::weak_ptr<QVQRCodeViewController> weak = self_as<QVQRCodeViewController>();
    request->startWithSuccess(
        [weak](const std::shared_ptr<NSURLSessionDataTask>&, const std::shared_ptr<QVNetBaseModel>&, const std::any& data) {
            auto self = weak.lock();
            if (!self) return;
            jq_hideLoading(self->view());
            auto model = QVDataObject<QVQRCodeModel>(data);
            // A reply that arrives after the expiry is dropped, and one without a code leaves the
            // previous symbol on show.
            if (model && model->hasPickUpCode && !self->expired_) self->refreshQrcode(model->pickUpCode);
        },
        [weak](const std::shared_ptr<NSURLSessionDataTask>&, const NSErrorPtr& error) {
            // Reported before the screen is looked up, so the error is recorded even if the screen
            // has gone.
            if (error) Bugly::reportError(error);
            auto self = weak.lock();
            if (!self) return;
            jq_hideLoading(self->view());
            // One failed fetch ends the screen whatever the error; only the toast depends on the
            // code. The timer is stopped first so that it starts no further renewals.
            self->cancelTimer();
            self->codeInvalid();
            if (error && error->code == 4030) showToastWithText(self->view(), QVErrorMessage(error));
        });
}

void QVQRCodeViewController::refreshQrcode(const std::string& code) {
    auto image = qrImage(payloadForCode(code, KVClock::wallNow()));
    selfView()->qvQRcodeBtn()->setImage(image, UIControlStateNormal);
    // The same image serves the pressed state, so touching the button does not alter the symbol.
    selfView()->qvQRcodeBtn()->setImage(image, UIControlStateHighlighted);
    shownCodes_.push_back(code);
}

void QVQRCodeViewController::codeInvalid() {
    // Nothing sets this back, so opening a new screen is the way to get another code. A second
    // call just repeats the same result.
    expired_ = true;
    setRemainPayTime(0);
    selfView()->qvInvalidTitleL()->setHidden(false);
    // The symbol itself is replaced, so a scan reads the expired text and not the last code
    // beneath the overlay.
    auto image = qrImage(kExpiredText);
    selfView()->qvQRcodeBtn()->setImage(image, UIControlStateNormal);
    selfView()->qvQRcodeBtn()->setImage(image, UIControlStateHighlighted);
}

void QVQRCodeViewController::setRemainPayTime(int64_t tenths) {
    // Negative input shows as zero; 299 tenths become 29 seconds and a 9 in the badge.
    if (tenths < 0) tenths = 0;
    const int64_t seconds = tenths / 10;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 60 / 60),
                  static_cast<long long>((seconds / 60) % 60), static_cast<long long>(seconds % 60));
    selfView()->qvTimeL()->setText(buffer);
    selfView()->qvSecL()->setText(std::to_string(tenths % 10));
}

void QVQRCodeViewController::cancelTimer() {
    if (timer_) dispatch_source_cancel(timer_);
    // With the handle dropped, a later call, such as the destructor's after a failed fetch, does
    // nothing.
    timer_.reset();
}

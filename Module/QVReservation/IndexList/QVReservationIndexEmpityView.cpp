/*
 * Shows the time left until the opening hour and posts the reload notification near and at the
 * end. countDown records that a count is wanted, and startTimer runs it only while the panel has a
 * window; didMoveToWindow stops it on leaving and starts it afresh on return. Each tick recomputes
 * the time left from the corrected clock instead of decrementing a counter, so late or missed
 * ticks do not add up to an error.
 */
#include "QVReservation/IndexList/QVReservationIndexEmpityView.h"

#include <cmath>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSString.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "QVReservation/Common/QVReservationBrandTime.h"

OBJC_REGISTER(QVReservationIndexEmpityView);

namespace {

// Thirty minutes, compared with the rounded-up seconds left.
constexpr double kWarnSeconds = 1800;
constexpr double kWarnDelaySeconds = 15;
constexpr int kOpeningHour = 9;

std::shared_ptr<UILabel> makeLabel(CGFloat size, bool bold, const std::string& hex, const std::string& text) {
    auto label = std::make_shared<UILabel>();
    label->setFont(bold ? UIFont::boldSystemFontOfSize(size) : UIFont::systemFontOfSize(size));
    label->setTextColor(UIColor_colorWithHexString(hex, 1));
    label->setTextAlignment(NSTextAlignmentCenter);
    label->setText(text);
    return label;
}

// Clipping is what makes the rounded corners cut the label's white background.
std::shared_ptr<UILabel> makeBox() {
    auto box = makeLabel(20, true, "#333333", "0");
    box->setBackgroundColor(UIColor::whiteColor());
    box->layer()->setCornerRadius(8);
    box->setClipsToBounds(true);
    return box;
}

// Listeners should use the constant: the text it holds is spelled differently from its name.
void postUpdate() { NSNotificationCenter::defaultCenter()->postNotificationName(kReservationUpdateNotification); }

}  // namespace

QVReservationIndexEmpityView::QVReservationIndexEmpityView() {
    imageView_ = std::make_shared<UIImageView>();
    imageView_->setContentMode(UIViewContentMode::ScaleAspectFill);
    imageView_->setClipsToBounds(true);
    imageView_->layer()->setCornerRadius(12);
    addSubview(imageView_);
    titleLabel_ = makeLabel(18, false, "8F0505", "本场申购已结束");
    contentLabel_ = makeLabel(14, false, "333333", "距离下一场开启还有");
    hourLabel_ = makeBox();
    minuteLabel_ = makeBox();
    secondLabel_ = makeBox();
    hourUnit_ = makeLabel(14, false, "#333333", "小时");
    minuteUnit_ = makeLabel(14, false, "#333333", "分");
    secondUnit_ = makeLabel(14, false, "#333333", "秒");
    for (const auto& label : {titleLabel_, contentLabel_, hourLabel_, hourUnit_, minuteLabel_, minuteUnit_,
                              secondLabel_, secondUnit_})
        addSubview(label);
}

QVReservationIndexEmpityView::~QVReservationIndexEmpityView() { stopTimer(); }

// Called on entering and on leaving a window. A timer that already exists is left alone, so its
// warned and counted state is kept; after a stop the count starts again from the current time
// because wanted_ survives stopTimer.
void QVReservationIndexEmpityView::didMoveToWindow() {
    UIView::didMoveToWindow();
    if (!window()) {
        stopTimer();
        return;
    }
    if (wanted_ && !timer_) startTimer();
}

// Changes only the picture and texts; a running countdown goes on. A null or empty content falls
// back to the built-in line.
void QVReservationIndexEmpityView::configUrl(const std::optional<std::string>& url,
                                             const std::optional<std::string>& content) {
    pictureURL_ = url;
    jq_setImageWithURL(imageView_, url.value_or(""), JQStyleSpec::getImageWithName("reservation_bg_end"));
    titleLabel_->setText("本场申购已结束");
    contentLabel_->setText(content && !content->empty() ? *content : std::string("距离下一场开启还有"));
    setNeedsLayout();
}

void QVReservationIndexEmpityView::stopTimer() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void QVReservationIndexEmpityView::countDown() {
    stopTimer();
    wanted_ = true;
    // A panel outside a window (a row being configured before it is shown)
    // starts counting once it is on screen.
    if (window()) startTimer();
}

// The target is 09:00 of the current brand day, never the next day's. At 10:00 the difference is
// -3600, so no timer starts and the digits stay as they were; at exactly 09:00 it is 0 and the
// count goes on to its first tick.
void QVReservationIndexEmpityView::startTimer() {
    stopTimer();
    const double now = QVReservationNow();
    target_ = QVBrandTimeOfDay(now, kOpeningHour);
    warned_ = false;
    finished_ = false;
    counted_ = false;
    if (target_ - now < 0) return;
    // The weak reference keeps the timer's callback from holding the panel alive; once the panel
    // is gone, the callback answers true and the timer ends.
    std::weak_ptr<QVReservationIndexEmpityView> weakSelf = self_as<QVReservationIndexEmpityView>();
    timer_ = OVJQRACTimer::rac_timerOnMainThreadWithInterval(1.0, [weakSelf](double) {
        auto self = weakSelf.lock();
        return !self || self->tick();
    });
    // Fills the digits at once instead of waiting for the timer. The answer is not needed here: if
    // the count is already at 0, the timer's own next tick answers true again.
    tick();
}

// Returns true when the timer should stop. Rounding up keeps 1 on show until the target is really
// reached (0.4 seconds left shows 1), and the clamp turns a late tick into 0 instead of a negative
// number.
bool QVReservationIndexEmpityView::tick() {
    const double left = std::max(0.0, std::ceil(target_ - QVReservationNow()));
    const long seconds = static_cast<long>(left);
    // 5025 seconds show as 1, 23 and 45: 5025 / 3600 is 1, the remaining 1425 / 60 is 23, and 5025
    // % 60 is 45. Single digits get no leading zero.
    hourLabel_->setText(NSStringFormat("%ld", seconds / 3600));
    minuteLabel_->setText(NSStringFormat("%ld", (seconds % 3600) / 60));
    secondLabel_->setText(NSStringFormat("%ld", seconds % 60));
    // The test is a range, not equality, so a count started at 08:45 warns on its first tick;
    // warned_ limits it to once per start.
    if (!warned_ && left <= kWarnSeconds) {
        warned_ = true;
        // The delayed reload belongs to the panel on screen: gone or off
        // screen by then, it posts nothing.
        std::weak_ptr<QVReservationIndexEmpityView> weakSelf = self_as<QVReservationIndexEmpityView>();
        // The delay is in nanoseconds, 15,000,000,000, which needs the 64-bit type.
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(kWarnDelaySeconds * NSEC_PER_SEC)),
                       dispatch_get_main_queue(), [weakSelf] {
                           auto self = weakSelf.lock();
                           if (self && self->window()) postUpdate();
                       });
    }
    if (seconds == 0) {
        // The timer stops on this answer; it is not released from inside its own tick.
        finished_ = true;
        // Only a count that ran down posts: a countdown started at 09:00 itself
        // (the reload this post causes) must not post again and reload forever.
        if (counted_) postUpdate();
        return true;
    }
    counted_ = true;
    return false;
}

void QVReservationIndexEmpityView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    const CGFloat w = b.size.width, h = b.size.height;
    imageView_->setFrame(b);
    titleLabel_->setFrame(CGRectMake(30, 42, w - 60, 20));
    // The countdown hangs from the bottom edge: this line ends at h - 120 and the boxes span h -
    // 106 to h - 66, while the title stays 42 from the top.
    contentLabel_->setFrame(CGRectMake(20, h - 140, w - 40, 20));
    // Three 40-point boxes and three 30-point unit words, 8 apart: 250 wide, centred.
    const CGFloat boxY = CGRectGetMaxY(contentLabel_->frame()) + 14;
    // Five points below the box top, which centres the 30-point unit on the 40-point box.
    const CGFloat unitY = CGRectGetMaxY(contentLabel_->frame()) + 19;
    // At a width of 375 the boxes start at 62.5, 148.5 and 234.5, and the last unit ends at 312.5,
    // leaving 62.5 on the right too.
    CGFloat x = (w - 250) / 2;
    for (const auto& [box, unit] : {std::pair{hourLabel_, hourUnit_}, std::pair{minuteLabel_, minuteUnit_},
                                    std::pair{secondLabel_, secondUnit_}}) {
        box->setFrame(CGRectMake(x, boxY, 40, 40));
        unit->setFrame(CGRectMake(CGRectGetMaxX(box->frame()) + 8, unitY, 30, 30));
        x = CGRectGetMaxX(unit->frame()) + 8;
    }
}

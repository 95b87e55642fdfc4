#include "QVReservation/QVReservationIndexEmpityView.h"

#include <cmath>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSString.h"
#include "JQStyle/JQStyleSpec.h"
#include "QVReservation/QVReservationBrandTime.h"

OBJC_REGISTER(QVReservationIndexEmpityView);

namespace {

constexpr double kWarnSeconds = 1800;
constexpr double kWarnDelaySeconds = 15;
constexpr int kOpeningHour = 9;

std::shared_ptr<UILabel> makeLabel(const std::string& code, const std::string& text = "") {
    auto label = std::make_shared<UILabel>();
    JQStyleSpec::setLabelStyleWithCodeText(label, code, text);
    return label;
}

void postUpdate() { NSNotificationCenter::defaultCenter()->postNotificationName(kReservationUpdateNotification); }

}  // namespace

QVReservationIndexEmpityView::QVReservationIndexEmpityView() {
    imageView_ = std::make_shared<UIImageView>();
    imageView_->setContentMode(UIViewContentMode::ScaleAspectFill);
    imageView_->setClipsToBounds(true);
    addSubview(imageView_);
    titleLabel_ = makeLabel("20_black_bold", "本场申购已结束");
    contentLabel_ = makeLabel("14_black_regular", "距离下一场开启还有");
    hourLabel_ = makeLabel("24_black_bold", "00");
    minuteLabel_ = makeLabel("24_black_bold", "00");
    secondLabel_ = makeLabel("24_black_bold", "00");
    hourUnit_ = makeLabel("14_black_regular", "小时");
    minuteUnit_ = makeLabel("14_black_regular", "分");
    secondUnit_ = makeLabel("14_black_regular", "秒");
    for (const auto& label : {titleLabel_, contentLabel_, hourLabel_, hourUnit_, minuteLabel_, minuteUnit_,
                              secondLabel_, secondUnit_})
        addSubview(label);
}

QVReservationIndexEmpityView::~QVReservationIndexEmpityView() { stop(); }

void QVReservationIndexEmpityView::configUrl(const std::optional<std::string>& url,
                                             const std::optional<std::string>& content) {
    imageView_->setImage(JQStyleSpec::getImageWithName("reservation_bg_end"));
    pictureURL_ = url;
    titleLabel_->setText("本场申购已结束");
    contentLabel_->setText(content && !content->empty() ? *content : std::string("距离下一场开启还有"));
    setNeedsLayout();
}

void QVReservationIndexEmpityView::stop() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void QVReservationIndexEmpityView::countDown() {
    stop();
    const double now = QVReservationNow();
    target_ = QVBrandTimeOfDay(now, kOpeningHour);
    warned_ = false;
    finished_ = false;
    if (target_ - now < 0) return;
    std::weak_ptr<QVReservationIndexEmpityView> weakSelf = self_as<QVReservationIndexEmpityView>();
    timer_ = OVJQRACTimer::rac_timerOnMainThreadWithInterval(1.0, [weakSelf](double) {
        auto self = weakSelf.lock();
        return !self || self->tick();
    });
    tick();
}

bool QVReservationIndexEmpityView::tick() {
    const double left = std::max(0.0, std::ceil(target_ - QVReservationNow()));
    const long seconds = static_cast<long>(left);
    hourLabel_->setText(NSStringFormat("%02ld", seconds / 3600));
    minuteLabel_->setText(NSStringFormat("%02ld", (seconds % 3600) / 60));
    secondLabel_->setText(NSStringFormat("%02ld", seconds % 60));
    if (!warned_ && left <= kWarnSeconds && left > 0) {
        warned_ = true;
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(kWarnDelaySeconds * NSEC_PER_SEC)),
                       dispatch_get_main_queue(), [] { postUpdate(); });
    }
    if (seconds == 0) {
        // The timer stops on this answer; it is not released from inside its own tick.
        finished_ = true;
        postUpdate();
        return true;
    }
    return false;
}

void QVReservationIndexEmpityView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    imageView_->setFrame(b);
    auto place = [](const std::shared_ptr<UILabel>& label, CGFloat x, CGFloat y) {
        label->sizeToFit();
        CGRect f = label->frame();
        f.origin = CGPointMake(x, y);
        label->setFrame(f);
    };
    place(titleLabel_, 20, 40);
    place(contentLabel_, 20, CGRectGetMaxY(titleLabel_->frame()) + 12);
    CGFloat x = 20;
    const CGFloat y = CGRectGetMaxY(contentLabel_->frame()) + 12;
    for (const auto& label : {hourLabel_, hourUnit_, minuteLabel_, minuteUnit_, secondLabel_, secondUnit_}) {
        place(label, x, y);
        x = CGRectGetMaxX(label->frame()) + 4;
    }
}

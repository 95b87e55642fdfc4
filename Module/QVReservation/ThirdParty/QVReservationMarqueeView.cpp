/*
 * Scrolls an icon and a line of text by computing their position from the time passed since the
 * start, not by adding steps. Settings are stored first and the content is built hidden from them;
 * excute() then shows it and decides whether a timer is needed. The settings outlive a stop, which
 * is what lets resume() build and start everything again. Each start stops the former timer first,
 * so no more than one runs.
 */
#include "QVReservation/ThirdParty/QVReservationMarqueeView.h"

#include <cmath>

#include "Dispatch/KVClock.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQStyle/JQStyleSpec.h"
#include "UIKit/UIWindow.h"

OBJC_REGISTER(QVReservationMarqueeView);

QVReservationMarqueeView::~QVReservationMarqueeView() {
    if (timer_) timer_->invalidate();
}

void QVReservationMarqueeView::updateMarqueeConfig(const QVReservationMarqueeConfig& config) {
    config_ = std::make_unique<QVReservationMarqueeConfig>(config);
    rebuild();
}

// Replaces the content view and label with new objects, so pointers taken from the accessors
// earlier no longer belong to the bar.
void QVReservationMarqueeView::rebuild() {
    stop();
    if (contentView_) contentView_->removeFromSuperview();
    contentView_.reset();
    label_.reset();
    if (!config_) return;
    setClipsToBounds(true);
    setBackgroundColor(config_->backgroundColor.empty()
                           ? UIColor::clearColor()
                           : UIColor_colorWithHexString(config_->backgroundColor, static_cast<float>(config_->bgAlpha)));
    auto icon = std::make_shared<UIImageView>(CGRectMake(0, 2, 14, 14));
    if (!config_->iconName.empty()) icon->setImage(JQStyleSpec::getImageWithName(config_->iconName));
    label_ = std::make_shared<UILabel>();
    label_->setFont(UIFont::systemFontOfSize(12));
    label_->setNumberOfLines(1);
    label_->setText(config_->text);
    label_->setTextColor(config_->textColor.empty() ? UIColor::whiteColor()
                                                    : UIColor_colorWithHexString(config_->textColor, 1));
    // Rounded up so the text is not cut: 100.2 becomes 101, and the content is then 24 + 101 = 125
    // wide.
    const CGFloat textWidth = std::ceil(label_->sizeThatFits(CGSizeMake(CGFLOAT_MAX, kContentHeight)).width);
    label_->setFrame(CGRectMake(24, 0, textWidth, kContentHeight));
    // Centred using the bar's present height, 11 from the top in a bar of 40. Set the bar's frame
    // before rebuilding.
    contentView_ = std::make_shared<UIView>(
        CGRectMake(kContentX, (bounds().size.height - kContentHeight) / 2, 24 + textWidth, kContentHeight));
    contentView_->setBackgroundColor(UIColor::clearColor());
    contentView_->addSubview(icon);
    contentView_->addSubview(label_);
    contentView_->setHidden(true);
    addSubview(contentView_);
}

void QVReservationMarqueeView::excute() {
    if (!contentView_ || !config_) return;
    stop();
    contentView_->setHidden(false);
    CGRect frame = contentView_->frame();
    // An earlier run may have left the content anywhere along its path.
    frame.origin.x = kContentX;
    contentView_->setFrame(frame);
    // The right edge is 13 + 24 + text width. In a bar of 375 a text of 338 just fits, and one of
    // 339 is beyond.
    const bool beyond = CGRectGetMaxX(frame) > bounds().size.width;
    if (!config_->isMarqueeWhenNotBeyondScreen && !beyond) return;
    // tick() divides by the speed; at zero or less the text stays shown and still.
    if (config_->pointPerSecond <= 0) return;
    // Lies in the future, so tick() sees a negative elapsed time until the delay is over.
    startedAt_ = KVClock::monotonicNow() + kFirstPassDelay;
    std::weak_ptr<QVReservationMarqueeView> weakSelf = self_as<QVReservationMarqueeView>();
    timer_ = NSTimer::scheduledTimerWithTimeInterval(kTickInterval, true, [weakSelf](const std::shared_ptr<NSTimer>& t) {
        auto self = weakSelf.lock();
        if (!self) {
            t->invalidate();
            return;
        }
        self->tick();
    });
}

void QVReservationMarqueeView::resume() {
    if (!config_) return;
    rebuild();
    excute();
}

void QVReservationMarqueeView::stop() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void QVReservationMarqueeView::tick() {
    // Nobody sees a bar outside a window: stop until the screen resumes it.
    if (!window() || !contentView_) {
        stop();
        return;
    }
    const double elapsed = KVClock::monotonicNow() - startedAt_;
    if (elapsed < 0) return;  // still standing at its start
    const CGFloat width = contentView_->frame().size.width;
    const CGFloat barWidth = bounds().size.width;
    const double speed = config_->pointPerSecond;
    // First pass: from the start position until the content has left on the
    // left; then passes from just outside the right edge, the same speed.
    const double first = (kContentX + width) / speed;
    // Worked example with speed 24.5, content 477 and bar 405: the first pass takes 490 / 24.5 =
    // 20 s and ends at x = -477, fully outside. Later passes take 882 / 24.5 = 36 s. At 30 s, 10 s
    // into the second pass, x = 405 - 245 = 160.
    CGFloat x;
    if (elapsed < first) {
        x = static_cast<CGFloat>(kContentX - elapsed * speed);
    } else {
        const double pass = (barWidth + width) / speed;
        const double into = std::fmod(elapsed - first, pass);
        x = static_cast<CGFloat>(barWidth - into * speed);
    }
    CGRect frame = contentView_->frame();
    frame.origin.x = x;
    contentView_->setFrame(frame);
}

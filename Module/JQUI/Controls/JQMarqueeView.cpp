/*
 * Moves a strip holding an icon and a text across the bar by computing its position from elapsed
 * time. config builds the strip hidden, excute places it at its start, decides whether it should
 * move and schedules the timer, and tick sets each position until finish ends a counted run. The
 * settings must therefore be stored and the strip built before excute has any effect. stop comes
 * first in both config and excute, so an old timer cannot move a new strip or run beside a second
 * one.
 */
#include "JQUI/Controls/JQMarqueeView.h"

#include <cmath>

#include "Dispatch/KVClock.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQLog/JQLog.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "UIKit/UIWindow.h"

OBJC_REGISTER(JQMarqueeView);

JQMarqueeView::~JQMarqueeView() {
    // The timer's block holds the view weakly, so the view can go while the timer is still
    // scheduled.
    if (timer_) timer_->invalidate();
    JQLogDebug("JQMarqueeView dealloc");
}

void JQMarqueeView::updateMarqueeConfig(const JQMarqueeConfig& config) {
    setConfig(config);
    this->config();
}

void JQMarqueeView::config() {
    // The old strip is torn down before the settings are checked, so without settings the bar ends
    // up with no content.
    stop();
    if (contentView_) contentView_->removeFromSuperview();
    contentView_.reset();
    label_.reset();
    iconView_.reset();
    if (!config_) return;
    setBackgroundColor(config_->backgroundColor.empty()
                           ? UIColor::clearColor()
                           : UIColor_colorWithHexString(config_->backgroundColor, static_cast<float>(config_->bgAlpha)));
    iconView_ = std::make_shared<UIImageView>(CGRectMake(0, 2, 14, 14));
    if (!config_->iconUrl.empty()) {
        jq_setImageWithURL(iconView_, JQWebImageURL(config_->iconUrl));
    } else if (!config_->iconName.empty()) {
        iconView_->setImage(JQStyleSpec::getImageWithName(config_->iconName));
    }
    label_ = std::make_shared<UILabel>();
    label_->setFont(UIFont::systemFontOfSize(12));
    label_->setNumberOfLines(1);
    label_->setText(config_->text);
    if (config_->textColor.empty()) {
        label_->setTextColor(UIColor::whiteColor());
    } else if (auto colour = UIColor_colorWithString(config_->textColor)) {
        label_->setTextColor(*colour);
    }
    // Rounded up so that a fractional width does not cut the text off. A measured 102.3 becomes
    // 103, and the strip is 24 + 103 = 127 wide: 14 for the icon, a gap of 10, then the text.
    const CGFloat textWidth = std::ceil(label_->sizeThatFits(CGSizeMake(CGFLOAT_MAX, contentHeight)).width);
    label_->setFrame(CGRectMake(24, 0, textWidth, contentHeight));
    contentView_ = std::make_shared<UIView>(
        CGRectMake(contentX, (bounds().size.height - contentHeight) / 2, 24 + textWidth, contentHeight));
    contentView_->setBackgroundColor(UIColor::clearColor());
    contentView_->addSubview(iconView_);
    contentView_->addSubview(label_);
    contentView_->setHidden(true);
    addSubview(contentView_);
}

void JQMarqueeView::excute() {
    if (!contentView_ || !config_) return;
    stop();
    contentView_->setHidden(false);
    CGRect frame = contentView_->frame();
    frame.origin.x = contentX;
    contentView_->setFrame(frame);
    // A strip 127 wide ends at 13 + 127 = 140, so it fits a bar 373 wide and moves only if
    // isMarqueeWhenNotBeyondScreen is set.
    const bool beyond = CGRectGetMaxX(frame) > bounds().size.width;
    if (!config_->isMarqueeWhenNotBeyondScreen && !beyond) return;
    // No speed, no pass: the text stands at its start instead of dividing
    // by zero.
    if (!(config_->pointPerSecond > 0) || !std::isfinite(config_->pointPerSecond)) return;
    // Set in the future, so tick sees a negative elapsed time during the pause.
    startedAt_ = KVClock::monotonicNow() + kFirstPassDelay;
    std::weak_ptr<JQMarqueeView> weakSelf = self_as<JQMarqueeView>();
    timer_ = NSTimer::scheduledTimerWithTimeInterval(kTickInterval, true, [weakSelf](const std::shared_ptr<NSTimer>& t) {
        auto self = weakSelf.lock();
        if (!self) {
            t->invalidate();
            return;
        }
        self->tick();
    });
}

void JQMarqueeView::resume() {
    if (!config_) return;
    config();
    excute();
}

void JQMarqueeView::stop() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void JQMarqueeView::tick() {
    // Nobody sees a bar outside a window: the run is interrupted until the
    // screen resumes it.
    if (!window() || !contentView_) {
        stop();
        return;
    }
    const double elapsed = KVClock::monotonicNow() - startedAt_;
    if (elapsed < 0) return;  // still standing at its start
    const double width = contentView_->frame().size.width;
    const double barWidth = bounds().size.width;
    const double speed = config_->pointPerSecond;
    // Time for the strip to leave on the left. With width 127, bar 373 and speed 20, this is 140 /
    // 20 = 7 s, and each later pass takes 500 / 20 = 25 s. At 12 s, x is 373 - 5 * 20 = 273; with
    // textRepeat 2 the run ends at 7 + 50 = 57 s.
    const double first = (contentX + width) / speed;
    double x;
    if (elapsed < first) {
        x = contentX - elapsed * speed;
    } else {
        // The content is at least the icon's width wide, so a pass always
        // takes some time.
        const double pass = (barWidth + width) / speed;
        const double repeating = elapsed - first;
        // Tested before the position is computed: at the exact end fmod gives 0, which would put
        // the strip back at the right edge.
        if (config_->textRepeat > 0 && repeating >= pass * static_cast<double>(config_->textRepeat)) {
            finish();
            return;
        }
        x = barWidth - std::fmod(repeating, pass) * speed;
    }
    CGRect frame = contentView_->frame();
    frame.origin.x = static_cast<CGFloat>(x);
    contentView_->setFrame(frame);
}

void JQMarqueeView::finish() {
    stop();
    CGRect frame = contentView_->frame();
    frame.origin.x = -frame.size.width;
    contentView_->setFrame(frame);
    if (!superview()) return;
    // Leaving the superview can release a strong reference to this bar; this one keeps it alive
    // while marqueeFinished_ is read.
    auto keep = self_as<JQMarqueeView>();
    removeFromSuperview();
    if (marqueeFinished_) {
        // The copy lets the block replace marqueeFinished_ while it is running.
        auto block = marqueeFinished_;
        block();
    }
}

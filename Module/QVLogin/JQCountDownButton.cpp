/*
 * Runs a countdown in a button's own title, one step per timer tick. startCountdown saves the idle
 * title and fills count_, tick lowers it, and either tick or stopCountdown puts the saved title
 * back. The setEnabled override reads count_ too, so the order in which count_ and the enabled
 * state change matters.
 */
#include "QVLogin/JQCountDownButton.h"

#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "Foundation/NSString.h"
#include "QVCommon/OVJQRACTimer.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(JQCountDownButton);

std::shared_ptr<JQCountDownButton> JQCountDownButton::initWithCountdownTime(unsigned long seconds) {
    auto button = std::make_shared<JQCountDownButton>();
    button->totalTime_ = seconds;
    button->applyLook();
    return button;
}

JQCountDownButton::~JQCountDownButton() = default;

void JQCountDownButton::applyLook() {
    // A palette entry that names no colour leaves that colour unset.
    using Palette = JQStyleConfiguration;
    setNormalBackgroundColor(JQStylePaletteColorIfAny(&Palette::clear));
    setHighlightedBackgroundColor(JQStylePaletteColorIfAny(&Palette::gray4));
    setDisabledBackgroundColor(JQStylePaletteColorIfAny(&Palette::clear));
    setTitleColor(JQStylePaletteColorIfAny(&Palette::white), UIControlStateHighlighted);
    setTitleColor(JQStylePaletteColorIfAny(&Palette::gray4), UIControlStateDisabled);
    setTitleColor(JQStylePaletteColorIfAny(&Palette::black), UIControlStateNormal);
    setNormalBorderColor(JQStylePaletteColorIfAny(&Palette::black));
    setHighlightedBorderColor(JQStylePaletteColorIfAny(&Palette::clear));
    setDisabledBorderColor(JQStylePaletteColorIfAny(&Palette::gray4));
    layer()->setBorderWidth(1.0 / UIScreen::mainScreen()->scale());
    layer()->setCornerRadius(2);
    layer()->setMasksToBounds(true);
    JQStyleSpec::setButtonStyleWithCode(self_as<UIButton>(), "14_gray1_light");
}

void JQCountDownButton::startCountdown() {
    setEnabled(false);
    // Saved before the title is overwritten below, because tick and stopCountdown restore this
    // text.
    oldTitle_ = titleForState(UIControlStateNormal);
    count_ = static_cast<long>(totalTime_);
    setTitle(NSStringFormat("%lus", static_cast<unsigned long>(count_)), UIControlStateNormal);
    std::weak_ptr<JQCountDownButton> weakSelf = self_as<JQCountDownButton>();
    // Replacing the timer releases (and so stops) the previous one.
    timer_ = OVJQRACTimer::rac_timerOnMainThreadWithInterval(1.0, [weakSelf](double) {
        // Answering true once the button is gone stops the timer, so it does not go on ticking for
        // nobody.
        auto self = weakSelf.lock();
        return !self || self->tick();
    });
}

bool JQCountDownButton::tick() {
    // Zero is shown for one tick before the end: from 60 the title reads "60s" at the start, "0s"
    // after 60 ticks, and the 61st tick restores it. A total of 0 shows "0s" and ends at the first
    // tick.
    if (count_ <= 0) {
        JQButton::setEnabled(true);
        setTitle(oldTitle_.value_or(""), UIControlStateNormal);
        return true;  // stops the timer (it is dropped at the next start or stop)
    }
    --count_;
    setTitle(NSStringFormat("%lus", static_cast<unsigned long>(count_)), UIControlStateNormal);
    return false;
}

void JQCountDownButton::stopCountdown() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    // Must precede setEnabled(true), which would otherwise still see a running countdown and
    // disable the button.
    count_ = 0;
    setEnabled(true);
    // Without an earlier start there is no saved title, and the current one stays.
    if (oldTitle_) setTitle(*oldTitle_, UIControlStateNormal);
}

void JQCountDownButton::setEnabled(bool enabled) { JQButton::setEnabled(isCounting() ? false : enabled); }

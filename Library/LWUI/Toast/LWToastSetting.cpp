/*
 * Holds the defaults for toasts and hands out the one shared object that carries them. The
 * constructor runs loadSetting, so the defaults are in place before a caller can read them, and
 * calling it again discards every customised value.
 */
#include "LWUI/Toast/LWToastSetting.h"

OBJC_REGISTER(LWToastSetting);

std::shared_ptr<LWToastSetting> LWToastSetting::shareLWToastSetting() {
    // A function-local static is built once, on the first call.
    static const std::shared_ptr<LWToastSetting> setting = std::make_shared<LWToastSetting>();
    return setting;
}

void LWToastSetting::loadSetting() {
    LWToastHidesOnTap_ = true;
    LWToastMaxWidth_ = 0.8;
    LWToastMaxHeight_ = 0.8;
    LWToastBackgroundColor_ = UIColor::blackColor();
    LWToastHorizontalPadding_ = 10;
    LWToastVerticalPadding_ = 10;
    LWToastCornerRadius_ = 10;
    // Matched by centerPointForPosition without regard to case.
    LWToastOpacity_ = 0.8;
    titleLabelFont_ = UIFont::boldSystemFontOfSize(16);
    messageLabelFont_ = UIFont::systemFontOfSizeWeight(16, UIFontWeightLight);
    LWToastTextColor_ = UIColor::whiteColor();
    LWToastMaxTitleLines_ = 0;
    LWToastMaxMessageLines_ = 0;
    LWToastFadeDuration_ = 0.4;
    LWToastDisplayShadow_ = false;
    LWToastShadowOpacity_ = 0.8;
    LWToastShadowRadius_ = 6;
    LWToastShadowOffset_ = CGSizeMake(4, 4);
    LWToastShadowColor_ = UIColor::blackColor();
    LWToastDefaultDuration_ = 3;
    LWToastImageViewWidth_ = 80;
    LWToastImageViewHeight_ = 80;
    LWToastActivityWidth_ = 80;
    LWToastActivityHeight_ = 80;
    // The zero alpha does not show: makeToastActivityWithMessagePosition replaces it with
    // LWToastActivityViewOpacity, giving black at 0.8.
    LWToastActivityBackgroundColor_ = UIColor::colorWithWhite(0, 0);
    LWToastActivityTextColor_ = UIColor::whiteColor();
    LWToastActivityFontSize_ = 16;
    LWToastActivityDefaultPosition_ = "center";
    LWToastActivityIndicatorStyle_ = 0;
    LWToastActivityViewOpacity_ = 0.8;
}

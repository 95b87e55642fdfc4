// The look and timing of every toast: one shared, mutable settings object.
// Changes affect toasts made afterwards. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "Graphics/CGGeometry.h"
#include "Runtime/Runtime.h"
#include "Graphics/UIColor.h"
#include "Graphics/UIFont.h"

#define LW_TOAST_SETTING(Type, Name)                 \
public:                                              \
    const Type& Name() const { return Name##_; }     \
    void set##Name(Type value) { Name##_ = std::move(value); } \
                                                     \
private:                                             \
    Type Name##_{};

class LWToastSetting : public NSObject {
    OBJC_CLASS(LWToastSetting, NSObject)
public:
    // The shared settings, made on first use and filled by loadSetting.
    static std::shared_ptr<LWToastSetting> shareLWToastSetting();

    LWToastSetting() { loadSetting(); }
    // Puts every field back to its default.
    void loadSetting();

    // Timed toasts get a tap recogniser that hides them.
    LW_TOAST_SETTING(bool, LWToastHidesOnTap)
    // Fractions of the host's width (less the image) and height text may use.
    LW_TOAST_SETTING(double, LWToastMaxWidth)
    LW_TOAST_SETTING(double, LWToastMaxHeight)
    // Box colour, drawn with LWToastOpacity as its alpha.
    LW_TOAST_SETTING(UIColor, LWToastBackgroundColor)
    LW_TOAST_SETTING(double, LWToastHorizontalPadding)
    // Also the margin of the top and bottom positions.
    LW_TOAST_SETTING(double, LWToastVerticalPadding)
    LW_TOAST_SETTING(double, LWToastCornerRadius)
    LW_TOAST_SETTING(double, LWToastOpacity)
    LW_TOAST_SETTING(UIFont, titleLabelFont)
    LW_TOAST_SETTING(UIFont, messageLabelFont)
    LW_TOAST_SETTING(UIColor, LWToastTextColor)
    // Line limits, used as integers; 0 means no limit.
    LW_TOAST_SETTING(double, LWToastMaxTitleLines)
    LW_TOAST_SETTING(double, LWToastMaxMessageLines)
    // Fade-in and fade-out time in seconds.
    LW_TOAST_SETTING(double, LWToastFadeDuration)
    LW_TOAST_SETTING(bool, LWToastDisplayShadow)
    LW_TOAST_SETTING(double, LWToastShadowOpacity)
    LW_TOAST_SETTING(double, LWToastShadowRadius)
    LW_TOAST_SETTING(CGSize, LWToastShadowOffset)
    LW_TOAST_SETTING(UIColor, LWToastShadowColor)
    // Display time of the host calls that take no duration.
    LW_TOAST_SETTING(double, LWToastDefaultDuration)
    LW_TOAST_SETTING(double, LWToastImageViewWidth)
    LW_TOAST_SETTING(double, LWToastImageViewHeight)
    // Width of an activity box without message; height of every activity box.
    LW_TOAST_SETTING(double, LWToastActivityWidth)
    LW_TOAST_SETTING(double, LWToastActivityHeight)
    // Activity box colour, drawn with LWToastActivityViewOpacity as its alpha.
    LW_TOAST_SETTING(UIColor, LWToastActivityBackgroundColor)
    LW_TOAST_SETTING(UIColor, LWToastActivityTextColor)
    // Held for callers; the activity message keeps the label's default font.
    LW_TOAST_SETTING(double, LWToastActivityFontSize)
    LW_TOAST_SETTING(std::string, LWToastActivityDefaultPosition)
    // Held for callers; the spinner is always the large white style.
    LW_TOAST_SETTING(long, LWToastActivityIndicatorStyle)
    LW_TOAST_SETTING(double, LWToastActivityViewOpacity)
};

#undef LW_TOAST_SETTING

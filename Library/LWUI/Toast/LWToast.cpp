/*
 * Supplies the key window as host and fills in defaults for the toast functions on views. The
 * shorter calls funnel into the two that take a duration and a position, and only those look up
 * the window, at the moment of the call.
 */
#include "LWUI/Toast/LWToast.h"

#include "LWUI/Toast/LWToastSetting.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIWindow.h"

namespace {
std::shared_ptr<UIView> keyWindow() { return UIApplication::keyWindow(); }
// Read on each call, so a changed setting applies to the next toast.
double fadeDuration() { return LWToastSetting::shareLWToastSetting()->LWToastFadeDuration(); }
}  // namespace

void LWToast::showToastWithMessage(const std::string& message) {
    showToastWithMessageDurationPosition(message, fadeDuration(), LWToastPositionCenter);
}

void LWToast::showToastWithView(const std::shared_ptr<UIView>& view) {
    showToastWithViewDurationPosition(view, fadeDuration(), LWToastPositionCenter);
}

void LWToast::showToastWithMessageDuration(const std::string& message, double duration) {
    showToastWithMessageDurationPosition(message, duration, LWToastPositionCenter);
}

void LWToast::showToastWithViewDuration(const std::shared_ptr<UIView>& view, double duration) {
    showToastWithViewDurationPosition(view, duration, LWToastPositionCenter);
}

void LWToast::showToastWithMessageDurationPosition(const std::string& message, double duration,
                                                   const LWToastPosition& position) {
    // With no key window the host is null and the call returns without showing anything.
    makeToastDurationPositionTitleImage(keyWindow(), message, duration, position, std::nullopt, nullptr);
}

void LWToast::showToastWithViewDurationPosition(const std::shared_ptr<UIView>& view, double duration,
                                                const LWToastPosition& position) {
    // A null window or a null view is ignored in the same way.
    showToastDurationPosition(keyWindow(), view, duration, position);
}

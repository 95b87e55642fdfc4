// Toasts on the application's key window.
#pragma once

#include <memory>
#include <string>

#include "LWUI/Toast/UIView+LWToast.h"

// Holds no state: each call hands its toast to the current key window, so several toasts can be up
// at once and none waits for another.
class LWToast {
public:
    // For LWToastFadeDuration (not LWToastDefaultDuration) at "center".
    static void showToastWithMessage(const std::string& message);
    // With the default fade of 0.4 the hide starts 0.8 seconds after showing, as the fade-in time
    // is added to the duration.
    static void showToastWithView(const std::shared_ptr<UIView>& view);
    // At "center".
    static void showToastWithMessageDuration(const std::string& message, double duration);
    static void showToastWithViewDuration(const std::shared_ptr<UIView>& view, double duration);
    static void showToastWithMessageDurationPosition(const std::string& message, double duration,
                                                     const LWToastPosition& position);
    static void showToastWithViewDurationPosition(const std::shared_ptr<UIView>& view, double duration,
                                                  const LWToastPosition& position);
};

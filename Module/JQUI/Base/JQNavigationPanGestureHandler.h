// The back-swipe handler of the window's root navigation controller.
#pragma once

#include "LWRouter/LWNavigationController.h"

class JQNavigationPanGestureHandler : public LWNavigationPanGestureHandler {
    OBJC_CLASS(JQNavigationPanGestureHandler, LWNavigationPanGestureHandler)
};

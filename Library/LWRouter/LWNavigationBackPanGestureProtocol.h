// The back-swipe's hooks on a page: the pan handler asks the topmost
// controller adopting it. All optional; the defaults are the answers of a
// page that does not implement the hook.
#pragma once

#include "UIKit/UIKit.h"

class LWNavigationBackPanGestureProtocol {
public:
    virtual ~LWNavigationBackPanGestureProtocol() = default;
    // NO vetoes the back-swipe.
    virtual bool navigationControllerBackPanGestureRecognizerShouldBegin(UIPanGestureRecognizer*) { return true; }
    virtual void navigationControllerBackPanGestureRecognizerBegin(UIPanGestureRecognizer*) {}
    virtual void navigationControllerBackPanGestureHandlerReceiveEndedIsCanceled(UIPanGestureRecognizer*, bool canceled) {}
    // NO refuses running together with another pan (a scroll view's).
    virtual bool navigationControllerBackPanGestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
        UIPanGestureRecognizer*, UIGestureRecognizer* other) {
        return true;
    }
};

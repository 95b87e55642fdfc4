// The pan a scroll view drags its content with.
#pragma once

#include "UIKit/UIPanGestureRecognizer.h"

class UIScrollView;

// The scroll view's own pan (it begins only along an axis the view can scroll).
class UIScrollViewPanGestureRecognizer : public UIPanGestureRecognizer {
    OBJC_CLASS(UIScrollViewPanGestureRecognizer, UIPanGestureRecognizer)
public:
    using UIPanGestureRecognizer::UIPanGestureRecognizer;
    UIScrollView* kvScrollView = nullptr;

protected:
    bool kvMovementMayBegin(CGPoint start, CGPoint delta) const override;
};

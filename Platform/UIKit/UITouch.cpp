/*
 * Records a touch's latest and previous positions in window coordinates and converts them to a
 * view's coordinates when asked.
 */
#include "UIKit/UITouch.h"

#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UIView.h"
#include "UIKit/UIWindow.h"

OBJC_REGISTER(UITouch);

void UITouch::kvSet(UITouchPhase phase, CGPoint windowLocation, double timestamp) {
    // A new touch has no earlier position, so both start equal; otherwise the old location must be
    // saved before the next line overwrites it.
    previous_ = phase == UITouchPhase::Began ? windowLocation : location_;
    location_ = windowLocation;
    phase_ = phase;
    timestamp_ = timestamp;
}

static CGPoint fromWindow(const UITouch& touch, CGPoint p, const UIView* view) {
    if (!view) return p;
    auto window = touch.window();
    return view->convertPointFromView(p, window.get());
}

CGPoint UITouch::locationInView(const UIView* view) const { return fromWindow(*this, location_, view); }

CGPoint UITouch::previousLocationInView(const UIView* view) const { return fromWindow(*this, previous_, view); }

std::vector<std::shared_ptr<UIGestureRecognizer>> UITouch::gestureRecognizers() const {
    std::vector<std::shared_ptr<UIGestureRecognizer>> out;
    for (const auto& w : recognizers_) {
        // Recognizers destroyed since the list was set are left out.
        if (auto r = w.lock()) out.push_back(r);
    }
    return out;
}

/*
 * Filters an event's touches by the view or window they belong to, keeping their order; no match
 * gives an empty set.
 */
#include "UIKit/UIEvent.h"

#include "UIKit/UIWindow.h"

OBJC_REGISTER(UIEvent);

UITouchSet UIEvent::touchesForView(const UIView* view) const {
    UITouchSet out;
    for (const auto& t : touches_) {
        if (t->view().get() == view) out.push_back(t);
    }
    return out;
}

UITouchSet UIEvent::touchesForWindow(const UIWindow* window) const {
    UITouchSet out;
    for (const auto& t : touches_) {
        if (t->window().get() == window) out.push_back(t);
    }
    return out;
}

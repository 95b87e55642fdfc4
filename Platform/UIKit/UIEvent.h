// Events: the touches of one moment of a touch sequence.
#pragma once

#include "UIKit/UITouch.h"

class UIView;
class UIWindow;

enum class UIEventType { Touches, Motion, RemoteControl, Presses };

class UIEvent : public NSObject {
    OBJC_CLASS(UIEvent, NSObject)
public:
    UIEventType type() const { return UIEventType::Touches; }
    double timestamp() const { return timestamp_; }
    // The reference points into the event, so a later kvSetTouches changes what its holder sees.
    const UITouchSet& allTouches() const { return touches_; }
    UITouchSet touchesForView(const UIView* view) const;
    UITouchSet touchesForWindow(const UIWindow* window) const;

    // Replaces the previous touches rather than adding to them, and sets the time with them so the
    // two stay matched.
    void kvSetTouches(UITouchSet touches, double timestamp) {
        touches_ = std::move(touches);
        timestamp_ = timestamp;
    }

private:
    UITouchSet touches_;
    double timestamp_ = 0;
};

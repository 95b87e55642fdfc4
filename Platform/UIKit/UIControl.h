// Controls: views that track touches and send target-action messages for
// control events (touch down, touch up inside, value changed, editing...).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "UIKit/KVTargetAction.h"
#include "UIKit/UIView.h"

using UIControlEvents = unsigned long;
inline constexpr UIControlEvents UIControlEventTouchDown = 1ul << 0;
inline constexpr UIControlEvents UIControlEventTouchDownRepeat = 1ul << 1;
inline constexpr UIControlEvents UIControlEventTouchDragInside = 1ul << 2;
inline constexpr UIControlEvents UIControlEventTouchDragOutside = 1ul << 3;
inline constexpr UIControlEvents UIControlEventTouchDragEnter = 1ul << 4;
inline constexpr UIControlEvents UIControlEventTouchDragExit = 1ul << 5;
inline constexpr UIControlEvents UIControlEventTouchUpInside = 1ul << 6;
inline constexpr UIControlEvents UIControlEventTouchUpOutside = 1ul << 7;
inline constexpr UIControlEvents UIControlEventTouchCancel = 1ul << 8;
inline constexpr UIControlEvents UIControlEventValueChanged = 1ul << 12;
inline constexpr UIControlEvents UIControlEventPrimaryActionTriggered = 1ul << 13;
inline constexpr UIControlEvents UIControlEventEditingDidBegin = 1ul << 16;
inline constexpr UIControlEvents UIControlEventEditingChanged = 1ul << 17;
inline constexpr UIControlEvents UIControlEventEditingDidEnd = 1ul << 18;
inline constexpr UIControlEvents UIControlEventEditingDidEndOnExit = 1ul << 19;
inline constexpr UIControlEvents UIControlEventAllTouchEvents = 0x00000FFFul;
inline constexpr UIControlEvents UIControlEventAllEditingEvents = 0x000F0000ul;
inline constexpr UIControlEvents UIControlEventAllEvents = 0xFFFFFFFFul;

using UIControlState = unsigned;
inline constexpr UIControlState UIControlStateNormal = 0;
inline constexpr UIControlState UIControlStateHighlighted = 1u << 0;
inline constexpr UIControlState UIControlStateDisabled = 1u << 1;
inline constexpr UIControlState UIControlStateSelected = 1u << 2;
inline constexpr UIControlState UIControlStateFocused = 1u << 3;

enum class UIControlContentHorizontalAlignment { Center = 0, Left = 1, Right = 2, Fill = 3, Leading = 4, Trailing = 5 };
enum class UIControlContentVerticalAlignment { Center = 0, Top = 1, Bottom = 2, Fill = 3 };

// The signature of "sendAction:to:forEvent:" in the method table.
using UIControlSendActionSig = void(const SEL& action, const id& target, const std::shared_ptr<UIEvent>& event);

class UIControl : public UIView {
    OBJC_CLASS(UIControl, UIView)
public:
    using UIView::UIView;

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    UIControlState state() const;
    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }

    UIControlContentHorizontalAlignment contentHorizontalAlignment() const { return horizontalAlignment_; }
    void setContentHorizontalAlignment(UIControlContentHorizontalAlignment a) { horizontalAlignment_ = a; setNeedsLayout(); }
    UIControlContentVerticalAlignment contentVerticalAlignment() const { return verticalAlignment_; }
    void setContentVerticalAlignment(UIControlContentVerticalAlignment a) { verticalAlignment_ = a; setNeedsLayout(); }

    // Targets are held weakly; a nullptr target sends the action up the
    // responder chain. Adding the same target, action and events again
    // changes nothing.
    void addTarget(const id& target, const SEL& action, UIControlEvents events);
    // nullptr target: every target; empty action: every action of it.
    void removeTarget(const id& target, const SEL& action, UIControlEvents events);
    std::vector<id> allTargets() const;
    UIControlEvents allControlEvents() const;
    std::vector<SEL> actionsForTargetForControlEvent(const id& target, UIControlEvents event) const;
    // A block run for the events, after the target-action pairs registered
    // before it (the platform's action objects).
    void addActionForControlEvents(std::function<void(UIControl&)> block, UIControlEvents events);

    // Sends the actions registered for any of the events, in registration
    // order, each through sendAction.
    void sendActionsForControlEvents(UIControlEvents events);
    // Sent through the method table ("sendAction:to:forEvent:"): hands the
    // action to the application's sendAction:to:from:forEvent:.
    void sendAction(const SEL& action, const id& target, const std::shared_ptr<UIEvent>& event);

    // Touch tracking; answer false from begin / continue to stop tracking.
    virtual bool beginTrackingWithTouch(UITouch* touch, UIEvent* event) { return true; }
    virtual bool continueTrackingWithTouch(UITouch* touch, UIEvent* event) { return true; }
    virtual void endTrackingWithTouch(UITouch* touch, UIEvent* event) {}
    virtual void cancelTrackingWithEvent(UIEvent* event) {}

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

    // Whether a single-tap recogniser of a view around this control leaves
    // the tap to the control (buttons, switches: yes).
    virtual bool kvPreventsOverlappingTaps() const { return true; }
    void kvSendActionsForControlEvents(UIControlEvents events, const std::shared_ptr<UIEvent>& event);
    // Points around the bounds within which a dragged touch still counts as inside.
    static constexpr CGFloat kTouchSlop = 70;

protected:
    // Called when enabled / selected / highlighted change.
    virtual void kvStateDidChange() {}
    bool kvTouchIsInside(UITouch* touch) const;

private:
    struct Entry {
        std::weak_ptr<NSObject> target;
        bool nilTarget = false;
        SEL action;
        UIControlEvents events = 0;
        std::function<void(UIControl&)> block;
    };
    std::vector<Entry> entries_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
    UIControlContentHorizontalAlignment horizontalAlignment_ = UIControlContentHorizontalAlignment::Center;
    UIControlContentVerticalAlignment verticalAlignment_ = UIControlContentVerticalAlignment::Center;
};

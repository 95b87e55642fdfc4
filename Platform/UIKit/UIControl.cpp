/*
 * Turns touches into control events and delivers them to registered targets and blocks. The touch
 * methods update the tracking, inside and highlighted flags, choose a set of event bits and pass
 * it to kvSendActionsForControlEvents(), which picks the matching entries. Blocks are called
 * directly, while target actions go through the sendAction:to:forEvent: message and on to the
 * application. State setters ignore unchanged values; real changes ask for redrawing and layout
 * and then call kvStateDidChange().
 */
#include "UIKit/UIControl.h"

#include <algorithm>

#include "UIKit/UIApplication.h"

OBJC_REGISTER(UIControl, [](objc::Class* cls) {
    // Registered as a runtime method because sendAction() dispatches by message rather than
    // calling this code directly.
    cls->addInstanceMethod("sendAction:to:forEvent:",
                           objc::IMP::of<UIControlSendActionSig>(
                               [](NSObject* self, const SEL& action, const id& target,
                                  const std::shared_ptr<UIEvent>& event) {
                                   id sender = KVSharedFromRaw(self);
                                   if (auto app = UIApplication::sharedApplication()) {
                                       app->sendAction(action, target, sender, event);
                                   } else {
                                       // With no application object the action is still performed,
                                       // through the static function.
                                       UIApplication::kvPerformAction(action, target, sender, event);
                                   }
                               }));
});

void UIControl::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Cleared directly instead of through setHighlighted(), so disabling reports one state change
    // and not two.
    if (!enabled) highlighted_ = false;
    setNeedsDisplay();
    setNeedsLayout();
    kvStateDidChange();
}

void UIControl::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    setNeedsDisplay();
    setNeedsLayout();
    kvStateDidChange();
}

void UIControl::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    setNeedsDisplay();
    setNeedsLayout();
    kvStateDidChange();
}

// The flags combine: a selected control that is also disabled gives both bits.
UIControlState UIControl::state() const {
    UIControlState s = UIControlStateNormal;
    if (highlighted_) s |= UIControlStateHighlighted;
    if (!enabled_) s |= UIControlStateDisabled;
    if (selected_) s |= UIControlStateSelected;
    return s;
}

void UIControl::addTarget(const id& target, const SEL& action, UIControlEvents events) {
    if (action.empty() || events == 0) return;
    for (auto& e : entries_) {
        // Adding the same target and action again widens the existing entry, so one event can't
        // fire the pair twice. nilTarget tells an entry registered without a target from one whose
        // target has since died, as both lock to null.
        if (!e.block && e.action == action && e.nilTarget == !target && (!target || e.target.lock() == target)) {
            e.events |= events;
            return;
        }
    }
    entries_.push_back({target, !target, action, events, {}});
}

void UIControl::removeTarget(const id& target, const SEL& action, UIControlEvents events) {
    for (auto& e : entries_) {
        if (e.block) continue;
        // A null target matches entries of any target, and an empty action below matches any
        // action. Block entries are skipped above, so they stay.
        if (target && e.target.lock() != target) continue;
        if (!action.empty() && e.action != action) continue;
        // Clears just the given bits: an entry for touch down and touch up inside keeps the second
        // when the first is removed. Entries left without bits are erased after the loop.
        e.events &= ~events;
    }
    std::erase_if(entries_, [](const Entry& e) { return e.events == 0; });
}

std::vector<id> UIControl::allTargets() const {
    std::vector<id> out;
    for (const auto& e : entries_) {
        // Lists a target once however many actions it has, and leaves out dead ones.
        if (auto t = e.target.lock(); t && std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
    }
    return out;
}

UIControlEvents UIControl::allControlEvents() const {
    UIControlEvents all = 0;
    for (const auto& e : entries_) all |= e.events;
    return all;
}

std::vector<SEL> UIControl::actionsForTargetForControlEvent(const id& target, UIControlEvents event) const {
    std::vector<SEL> out;
    for (const auto& e : entries_) {
        if (e.block || !(e.events & event)) continue;
        // A null target asks for the actions registered without one, not for those whose target
        // died.
        if (target ? e.target.lock() == target : e.nilTarget) out.push_back(e.action);
    }
    return out;
}

void UIControl::addActionForControlEvents(std::function<void(UIControl&)> block, UIControlEvents events) {
    if (block && events) entries_.push_back({{}, false, {}, events, std::move(block)});
}

void UIControl::sendActionsForControlEvents(UIControlEvents events) { kvSendActionsForControlEvents(events, nullptr); }

void UIControl::kvSendActionsForControlEvents(UIControlEvents events, const std::shared_ptr<UIEvent>& event) {
    // An action may release the last other reference to the control, so one is held until the loop
    // ends.
    auto keep = KVSharedFromRaw(this);
    // Loops over a copy, because an action may add or remove targets and so invalidate iterators
    // into entries_. Such changes take effect from the next send.
    for (const auto& e : std::vector<Entry>(entries_)) {
        // One shared bit is enough, and an entry fires once even if several of its events are sent
        // together.
        if (!(e.events & events)) continue;
        if (e.block) {
            e.block(*this);
            continue;
        }
        id target = e.target.lock();
        if (!target && !e.nilTarget) continue;  // the target is gone
        sendAction(e.action, target, event);
    }
}

void UIControl::sendAction(const SEL& action, const id& target, const std::shared_ptr<UIEvent>& event) {
    objc::send<UIControlSendActionSig>(this, "sendAction:to:forEvent:", action, target, event);
}

bool UIControl::kvTouchIsInside(UITouch* touch) const {
    const CGPoint p = touch->locationInView(this);
    // The negative inset enlarges the bounds by kTouchSlop on each side, so a finger slightly off
    // the edge still counts as inside.
    return CGRectContainsPoint(CGRectInset(bounds(), -kTouchSlop, -kTouchSlop), p);
}

namespace {
// Passes a null event through, as actions sent from code have none.
std::shared_ptr<UIEvent> shared(UIEvent* event) {
    return event ? std::static_pointer_cast<UIEvent>(event->shared_from_this()) : nullptr;
}
}  // namespace

void UIControl::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    // While one touch is tracked, further ones are ignored here.
    if (!enabled_ || touches.empty() || tracking_) return;
    auto keep = shared_from_this();
    UITouch* touch = touches.front().get();
    // A false answer means later moves are not followed, but the touch down is still sent.
    tracking_ = beginTrackingWithTouch(touch, event);
    touchInside_ = true;
    setHighlighted(true);
    UIControlEvents events = UIControlEventTouchDown;
    if (touch->tapCount() > 1) events |= UIControlEventTouchDownRepeat;
    kvSendActionsForControlEvents(events, shared(event));
}

void UIControl::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    if (!tracking_ || touches.empty()) return;
    auto keep = shared_from_this();
    UITouch* touch = touches.front().get();
    const bool inside = kvTouchIsInside(touch);
    // The previous value is needed to detect a crossing: going from inside to outside sends drag
    // outside plus drag exit.
    const bool was = touchInside_;
    touchInside_ = inside;
    setHighlighted(inside);
    // If this ends the tracking, the events of the current move are still sent.
    tracking_ = continueTrackingWithTouch(touch, event);
    UIControlEvents events = inside ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside;
    if (inside && !was) events |= UIControlEventTouchDragEnter;
    if (!inside && was) events |= UIControlEventTouchDragExit;
    kvSendActionsForControlEvents(events, shared(event));
}

void UIControl::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    if (touches.empty()) return;
    auto keep = shared_from_this();
    UITouch* touch = touches.front().get();
    // Saved because tracking_ is cleared before the hook and the actions run.
    const bool wasTracking = tracking_;
    touchInside_ = kvTouchIsInside(touch);
    tracking_ = false;
    setHighlighted(false);
    // Placed after the resets, so a control disabled during a touch still drops its tracking and
    // highlight but sends no events.
    if (!enabled_) return;
    if (wasTracking) endTrackingWithTouch(touch, event);
    UIControlEvents events = touchInside_ ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside;
    // A release inside counts as the primary action too, sent in the same call as touch up inside.
    if (touchInside_) events |= UIControlEventPrimaryActionTriggered;
    kvSendActionsForControlEvents(events, shared(event));
}

void UIControl::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    auto keep = shared_from_this();
    const bool wasTracking = tracking_;
    tracking_ = false;
    touchInside_ = false;
    setHighlighted(false);
    if (wasTracking) cancelTrackingWithEvent(event);
    // Sent whether or not the touch was being tracked; just the hook above depends on that.
    if (enabled_) kvSendActionsForControlEvents(UIControlEventTouchCancel, shared(event));
}

/*
 * Routes touch events to gesture recognisers and then to the hit view, and decides which
 * recognisers may recognise. dispatchTouchEvent fills one shared arena when a sequence starts and
 * calls the recognisers' touch methods; these, or code calling setState, ask for a new state
 * through requestState. That function checks requirements, delegates and rivals, then fails the
 * others, cancels the view's touches, sends the actions and settles whoever was waiting. When all
 * touches are up, finalizeIfIdle resets the finished recognisers and keeps those still waiting.
 * The arena has no lock, so all of this must run on one thread.
 */
#include "UIKit/UIGestureRecognizer.h"

#include <algorithm>
#include <cmath>

#include "UIKit/KVTargetAction.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIKitInternal.h"
#include "UIKit/UITapGestureRecognizer.h"
#include "UIKit/UIWindow.h"

OBJC_REGISTER(UIGestureRecognizer);

const char* UIGestureRecognizerStateName(UIGestureRecognizerState state) {
    switch (state) {
        case UIGestureRecognizerState::Possible: return "Possible";
        case UIGestureRecognizerState::Began: return "Began";
        case UIGestureRecognizerState::Changed: return "Changed";
        case UIGestureRecognizerState::Ended: return "Ended";
        case UIGestureRecognizerState::Cancelled: return "Cancelled";
        case UIGestureRecognizerState::Failed: return "Failed";
    }
    return "?";
}

// ================================================================== the arena
//
// The recognisers taking part in the current touch sequence, plus those of
// earlier sequences that still wait (for a second tap, or for another
// recogniser to fail).

namespace {

using State = UIGestureRecognizerState;

struct Arena {
    std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers;
    std::weak_ptr<UIView> touchView;
    // Every touch seen since the sequence began, lifted ones included, so that the end of the
    // sequence can be judged over all of them.
    UITouchSet touches;
    bool sequenceActive = false;
    // Whether the view has been given touchesBegan; without that it gets no later touch calls, not
    // even a cancel.
    bool viewBegan = false;
    bool viewCancelled = false;
};

Arena& arena() {
    static Arena a;
    return a;
}

bool isFinal(State s) { return s == State::Ended || s == State::Cancelled || s == State::Failed; }

bool inArena(const UIGestureRecognizer* r) {
    for (const auto& x : arena().recognizers) {
        if (x.get() == r) return true;
    }
    return false;
}

// A yes from either delegate is enough. With no delegates the answer is no, so recognisers exclude
// each other by default.
bool simultaneous(UIGestureRecognizer* a, UIGestureRecognizer* b) {
    if (auto d = a->delegate(); d && d->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(a, b)) return true;
    if (auto d = b->delegate(); d && d->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(b, a)) return true;
    return false;
}

// The recognisers r must wait for: its own requirements and what the
// delegates ask for, among those taking part.
std::vector<std::shared_ptr<UIGestureRecognizer>> requirementsOf(UIGestureRecognizer* r) {
    std::vector<std::shared_ptr<UIGestureRecognizer>> out;
    for (const auto& w : r->kvFailureRequirements()) {
        // A requirement that is gone or takes no part in the arena is dropped; otherwise r would
        // wait for a failure that may never come.
        if (auto f = w.lock(); f && inArena(f.get())) out.push_back(f);
    }
    for (const auto& o : arena().recognizers) {
        if (o.get() == r || std::find(out.begin(), out.end(), o) != out.end()) continue;
        bool required = false;
        if (auto d = r->delegate(); d && d->gestureRecognizerShouldRequireFailureOfGestureRecognizer(r, o.get())) required = true;
        if (auto d = o->delegate(); d && d->gestureRecognizerShouldBeRequiredToFailByGestureRecognizer(o.get(), r)) required = true;
        if (required) out.push_back(o);
    }
    return out;
}

// Declared early because the helpers below call it and it calls them: failing one recogniser can
// release or fail others in turn.
void requestState(UIGestureRecognizer& r, State s);

void cancelViewTouches() {
    auto& a = arena();
    if (a.viewCancelled) return;
    // Set even when the view has not begun yet. A recogniser that succeeds during its own
    // touchesBegan thus keeps the touch from reaching the view at all.
    a.viewCancelled = true;
    if (!a.viewBegan) return;
    auto view = a.touchView.lock();
    if (!view) return;
    UITouchSet live;
    for (const auto& t : a.touches) {
        if (t->phase() != UITouchPhase::Ended && t->phase() != UITouchPhase::Cancelled) live.push_back(t);
    }
    // When recognition comes at touch up, no touch is live any more; the view still has to hear of
    // the cancel, so it gets the whole set.
    if (live.empty()) live = a.touches;
    view->touchesCancelled(live, nullptr);
}

// Checks whether r may leave Possible; on refusal r is failed or left
// pending (waiting for a requirement).
bool mayRecognize(UIGestureRecognizer& r, State wanted) {
    // A requirement that is active or has ended rules r out, one still Possible puts r on hold,
    // and a failed or cancelled one does not stand in the way. This comes before the view and
    // delegate are asked, so they are not consulted for a recogniser that must still wait.
    for (const auto& f : requirementsOf(&r)) {
        const State fs = f->state();
        if (KVGestureStateIsActive(fs) || fs == State::Ended) {
            requestState(r, State::Failed);
            return false;
        }
        if (fs == State::Possible) {
            r.kvPendingState = wanted;
            return false;
        }
    }
    if (auto view = r.view(); view && !view->gestureRecognizerShouldBegin(&r)) {
        requestState(r, State::Failed);
        return false;
    }
    if (auto d = r.delegate(); d && !d->gestureRecognizerShouldBegin(&r)) {
        requestState(r, State::Failed);
        return false;
    }
    for (const auto& o : arena().recognizers) {
        if (o.get() == &r) continue;
        // r loses to a recogniser already active only if neither delegate allows both together and
        // both sides agree that the other may block r.
        if (KVGestureStateIsActive(o->state()) && !simultaneous(&r, o.get()) && o->canPreventGestureRecognizer(&r) &&
            r.canBePreventedByGestureRecognizer(o.get())) {
            requestState(r, State::Failed);
            return false;
        }
    }
    return true;
}

void preventOthers(UIGestureRecognizer& r) {
    // Loops over a copy because failing a recogniser can run actions and delegate code that change
    // the arena. The state is read at each step, as an earlier step may have moved a later
    // recogniser on.
    for (const auto& o : std::vector<std::shared_ptr<UIGestureRecognizer>>(arena().recognizers)) {
        if (o.get() == &r || o->state() != State::Possible) continue;
        if (simultaneous(&r, o.get())) continue;
        if (!r.canPreventGestureRecognizer(o.get()) || !o->canBePreventedByGestureRecognizer(&r)) continue;
        requestState(*o, State::Failed);
    }
}

// Recognisers waiting for r: r failed, so they may go on; r recognised, so
// they fail.
void resolveDependents(UIGestureRecognizer& r) {
    // Take a single tap that requires a double tap to fail. At the first touch up it asks for
    // Ended and is held with that as its pending state. If the double tap fails, the request is
    // repeated here and the action is sent; if the double tap recognises, the single tap fails.
    for (const auto& p : std::vector<std::shared_ptr<UIGestureRecognizer>>(arena().recognizers)) {
        if (p.get() == &r || !p->kvPendingState || p->state() != State::Possible) continue;
        auto reqs = requirementsOf(p.get());
        if (std::find_if(reqs.begin(), reqs.end(), [&](const auto& x) { return x.get() == &r; }) == reqs.end()) continue;
        if (r.state() == State::Failed) {
            const State wanted = *p->kvPendingState;
            // Cleared before the request, because mayRecognize may set it again when another
            // requirement is still Possible; clearing it afterwards would lose that wait.
            p->kvPendingState.reset();
            requestState(*p, wanted);
        } else {
            p->kvPendingState.reset();
            requestState(*p, State::Failed);
        }
    }
}

void finalizeIfIdle() {
    auto& a = arena();
    if (a.sequenceActive) return;
    for (const auto& r : std::vector<std::shared_ptr<UIGestureRecognizer>>(a.recognizers)) {
        // Recognisers that want more touches or wait for another to fail stay Possible past the
        // end of the sequence; the rest have run out of chances. Failing them here may release
        // their dependents, so this pass comes before the reset.
        if (r->state() == State::Possible && !r->kvIsWaitingForMoreTouches() && !r->kvPendingState) {
            requestState(*r, State::Failed);
        }
    }
    std::vector<std::shared_ptr<UIGestureRecognizer>> keep;
    for (const auto& r : std::vector<std::shared_ptr<UIGestureRecognizer>>(a.recognizers)) {
        if (isFinal(r->state())) {
            r->reset();
        } else {
            keep.push_back(r);
        }
    }
    a.recognizers = std::move(keep);
    // While a recogniser still waits, the view and touches are kept, because a late success goes
    // through cancelViewTouches, which reads both.
    if (a.recognizers.empty()) {
        a.touchView.reset();
        a.touches.clear();
    }
}

void requestState(UIGestureRecognizer& r, State s) {
    // Actions and delegates called from here may drop the last outside reference to r.
    auto keep = r.shared_from_this();
    const State cur = r.state();
    if (cur == State::Possible && (s == State::Began || s == State::Ended)) {
        if (!inArena(&r)) {
            // Not part of any touch sequence (set by hand): just move.
            r.kvForceState(s);
            r.kvSendActions();
            return;
        }
        if (!mayRecognize(r, s)) return;
        // The order matters. The state changes first, so that a recogniser released by
        // preventOthers already finds r recognised; the view is cancelled before the actions run;
        // dependents are settled last, from r's new state.
        r.kvForceState(s);
        r.kvPendingState.reset();
        preventOthers(r);
        if (r.cancelsTouchesInView()) cancelViewTouches();
        r.kvSendActions();
        resolveDependents(r);
        return;
    }
    switch (s) {
        case State::Changed:
            if (!KVGestureStateIsActive(cur)) return;
            r.kvForceState(s);
            r.kvSendActions();
            return;
        case State::Ended:
        case State::Cancelled:
            // Only Cancelled gets here from Possible, as Ended was handled above. A gesture that
            // never began has nothing to cancel, so it fails and sends no action.
            if (cur == State::Possible) return requestState(r, State::Failed);
            if (!KVGestureStateIsActive(cur)) return;
            r.kvForceState(s);
            r.kvSendActions();
            return;
        case State::Failed:
            // An active recogniser cannot fail; it has to end or be cancelled, which its targets
            // are told about.
            if (cur != State::Possible) return;
            r.kvForceState(State::Failed);
            r.kvPendingState.reset();
            resolveDependents(r);
            return;
        case State::Possible:
            r.kvForceState(State::Possible);
            return;
        case State::Began:
            return;  // only from Possible
    }
}

bool isSingleTap(const UIGestureRecognizer& r) {
    auto* tap = dynamic_cast<const UITapGestureRecognizer*>(&r);
    return tap && tap->numberOfTapsRequired() == 1 && tap->numberOfTouchesRequired() == 1;
}

}  // namespace

namespace kv::uikit {

// Drops all gesture state without sending actions or settling dependents. Pending states are
// cleared before the arena is replaced, so nothing stays waiting for a recogniser that has left.
void resetTouchDispatch() {
    auto& a = arena();
    for (const auto& r : a.recognizers) {
        r->kvPendingState.reset();
        r->reset();
    }
    a = Arena{};
}

// Sorts the touches by phase, builds the arena if a sequence starts, then delivers to the
// recognisers first and the view second, so that a recogniser can withhold the touch from the
// view.
void dispatchTouchEvent(UIWindow& window, const std::shared_ptr<UIEvent>& event) {
    auto& a = arena();
    auto keepWindow = window.shared_from_this();
    const UITouchSet& all = event->allTouches();
    UITouchSet began, moved, ended, cancelled;
    for (const auto& t : all) {
        switch (t->phase()) {
            case UITouchPhase::Began: began.push_back(t); break;
            case UITouchPhase::Moved: moved.push_back(t); break;
            case UITouchPhase::Ended: ended.push_back(t); break;
            case UITouchPhase::Cancelled: cancelled.push_back(t); break;
            case UITouchPhase::Stationary: break;
        }
    }

    // Only the first touch down is hit-tested. Fingers added later in the same sequence join that
    // view, wherever they land, and bring in no new recognisers.
    if (!began.empty() && !a.sequenceActive) {
        const CGPoint p = began.front()->kvWindowLocation();
        auto hit = window.hitTest(p, event.get());
        std::shared_ptr<UIControl> control;
        for (auto v = hit; v; v = v->superview()) {
            if (auto c = std::dynamic_pointer_cast<UIControl>(v); c && c->isEnabled() && c->kvPreventsOverlappingTaps()) {
                control = c;
                break;
            }
        }
        std::vector<std::shared_ptr<UIGestureRecognizer>> list;
        // Walks from the hit view outwards, so recognisers of inner views come earlier in the list
        // and see each touch first.
        for (auto v = hit; v; v = v->superview()) {
            for (const auto& r : v->gestureRecognizers()) {
                if (!r->isEnabled()) continue;
                // A control's own tap wins over a single tap of a view around it.
                if (control && control != v && control->isDescendantOfView(v.get()) && isSingleTap(*r)) continue;
                bool receive = true;
                if (auto d = r->delegate()) {
                    // One refused touch keeps the recogniser out of the whole sequence.
                    for (const auto& t : began) receive = receive && d->gestureRecognizerShouldReceiveTouch(r.get(), t.get());
                }
                if (receive) list.push_back(r);
            }
        }
        // Waiting recognisers that these touches do not reach give up.
        for (const auto& old : std::vector<std::shared_ptr<UIGestureRecognizer>>(a.recognizers)) {
            // Must run while the old list is still in the arena, since resolveDependents looks
            // there for those waiting on the failed one.
            if (std::find(list.begin(), list.end(), old) == list.end() && old->state() == State::Possible) {
                old->kvPendingState.reset();
                requestState(*old, State::Failed);
            }
        }
        a.sequenceActive = true;
        std::vector<std::shared_ptr<UIGestureRecognizer>> merged = list;
        for (const auto& old : a.recognizers) {
            if (std::find(merged.begin(), merged.end(), old) == merged.end() && !isFinal(old->state())) merged.push_back(old);
        }
        for (const auto& old : a.recognizers) {
            // A finished recogniser can also be in the new list; without going back to Possible it
            // would be passed over by the delivery below.
            if (isFinal(old->state())) old->reset();
        }
        a.recognizers = merged;
        a.touchView = hit;
        a.touches.clear();
        a.viewBegan = false;
        a.viewCancelled = false;
        std::vector<std::weak_ptr<UIGestureRecognizer>> weakList(list.begin(), list.end());
        for (const auto& t : began) {
            t->kvSetView(hit);
            t->kvSetGestureRecognizers(weakList);
        }
    } else if (!began.empty()) {
        auto view = a.touchView.lock();
        for (const auto& t : began) t->kvSetView(view);
    }
    if (!a.sequenceActive) return;  // moves without a sequence
    for (const auto& t : began) {
        if (std::find(a.touches.begin(), a.touches.end(), t) == a.touches.end()) a.touches.push_back(t);
    }

    for (const auto& r : std::vector<std::shared_ptr<UIGestureRecognizer>>(a.recognizers)) {
        auto deliver = [&](const UITouchSet& set, void (UIGestureRecognizer::*fn)(const UITouchSet&, UIEvent*)) {
            if (set.empty()) return;
            // Read again for each phase, because a handler for an earlier phase, or another
            // recogniser, may have finished this one.
            const State s = r->state();
            if (!r->isEnabled() || !(s == State::Possible || KVGestureStateIsActive(s))) return;
            (r.get()->*fn)(set, event.get());
        };
        deliver(began, &UIGestureRecognizer::touchesBegan);
        deliver(moved, &UIGestureRecognizer::touchesMoved);
        deliver(ended, &UIGestureRecognizer::touchesEnded);
        deliver(cancelled, &UIGestureRecognizer::touchesCancelled);
    }

    if (auto view = a.touchView.lock(); view && !a.viewCancelled) {
        if (!began.empty()) {
            // Set before the call, so that if the view's handler makes a recogniser succeed, the
            // view still gets its cancel. The checks below test viewCancelled again for the same
            // reason.
            a.viewBegan = true;
            view->touchesBegan(began, event.get());
        }
        if (!moved.empty() && a.viewBegan && !a.viewCancelled) view->touchesMoved(moved, event.get());
        if (!ended.empty() && a.viewBegan && !a.viewCancelled) view->touchesEnded(ended, event.get());
        if (!cancelled.empty() && a.viewBegan && !a.viewCancelled) view->touchesCancelled(cancelled, event.get());
    }

    // With two fingers down and one lifted, the other is not yet Ended or Cancelled, so the
    // sequence goes on.
    const bool allUp = std::all_of(a.touches.begin(), a.touches.end(), [](const auto& t) {
        return t->phase() == UITouchPhase::Ended || t->phase() == UITouchPhase::Cancelled;
    });
    if (allUp) {
        // Must be cleared first, as finalizeIfIdle does nothing during an active sequence.
        a.sequenceActive = false;
        finalizeIfIdle();
    }
}

}  // namespace kv::uikit

// ================================================================== UIGestureRecognizer

UIGestureRecognizer::UIGestureRecognizer(const id& target, const SEL& action) { addTarget(target, action); }

UIGestureRecognizer::~UIGestureRecognizer() = default;

void UIGestureRecognizer::addTarget(const id& target, const SEL& action) {
    if (action.empty()) return;
    for (const auto& a : actions_) {
        if (!a.block && a.target.lock() == target && a.action == action) return;
    }
    actions_.push_back({target, action, {}});
}

// A null target matches every target and an empty action every action, so passing both removes all
// pairs. Blocks are never removed here.
void UIGestureRecognizer::removeTarget(const id& target, const SEL& action) {
    std::erase_if(actions_, [&](const Action& a) {
        if (a.block) return false;
        return (!target || a.target.lock() == target) && (action.empty() || a.action == action);
    });
}

std::vector<UIGestureRecognizerTarget> UIGestureRecognizer::targets() const {
    std::vector<UIGestureRecognizerTarget> out;
    for (const auto& a : actions_) {
        if (!a.block) out.push_back({a.target, a.action});
    }
    return out;
}

void UIGestureRecognizer::addActionBlock(std::function<void(UIGestureRecognizer&)> block) {
    // An empty function is refused because calling it later would throw.
    if (block) actions_.push_back({{}, {}, std::move(block)});
}

void UIGestureRecognizer::kvSendActions() {
    auto self = shared_from_this();
    // A copy, so that an action may add or remove targets while the list is being run. Pairs whose
    // target no longer exists are skipped.
    for (const auto& a : std::vector<Action>(actions_)) {
        if (a.block) {
            a.block(*this);
        } else if (auto target = a.target.lock()) {
            KVPerformAction(a.action, target, self, nullptr);
        }
    }
}

void UIGestureRecognizer::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // An active gesture is cancelled, so its targets hear the end of it. One still Possible in the
    // arena fails silently, which frees the recognisers waiting for it.
    if (!enabled) {
        if (KVGestureStateIsActive(state_)) {
            requestState(*this, State::Cancelled);
        } else if (state_ == State::Possible && inArena(this)) {
            requestState(*this, State::Failed);
        }
    }
}

void UIGestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<UIGestureRecognizer>& other) {
    // Requiring itself would leave a recogniser waiting for its own failure.
    if (other && other.get() != this) requiresFailureOf_.push_back(other);
}

void UIGestureRecognizer::setState(UIGestureRecognizerState state) {
    requestState(*this, state);
    // Between sequences no touch event will come to tidy up, for instance when a wait for a second
    // tap runs out, so finished recognisers are reset here.
    if (!arena().sequenceActive && inArena(this)) finalizeIfIdle();
}

// The average of the tracked touches: (10, 20) and (30, 40) give (20, 30). With none left it is
// the last known location. A null view gives window coordinates.
CGPoint UIGestureRecognizer::locationInView(const UIView* view) const {
    CGPoint p = lastLocation_;
    if (!touches_.empty()) {
        CGPoint sum{};
        for (const auto& t : touches_) {
            sum.x += t->kvWindowLocation().x;
            sum.y += t->kvWindowLocation().y;
        }
        p = CGPointMake(sum.x / touches_.size(), sum.y / touches_.size());
    }
    if (!view) return p;
    auto v = this->view();
    auto window = v ? v->window() : nullptr;
    return view->convertPointFromView(p, window.get());
}

CGPoint UIGestureRecognizer::locationOfTouch(size_t index, const UIView* view) const {
    if (index >= touches_.size()) return locationInView(view);
    return touches_[index]->locationInView(view);
}

void UIGestureRecognizer::trackTouches(const UITouchSet& touches) {
    for (const auto& t : touches) {
        if (std::find(touches_.begin(), touches_.end(), t) == touches_.end()) touches_.push_back(t);
    }
    // touchesMoved passes an empty set just to reach this line: the tracked touches hold their own
    // positions, so only the average needs refreshing.
    if (!touches_.empty()) lastLocation_ = locationInView(nullptr);
}

void UIGestureRecognizer::dropTouches(const UITouchSet& touches) {
    // Taken before the touches are removed, so an action sent after the last finger lifts still
    // gets the place where it was.
    lastLocation_ = locationInView(nullptr);
    std::erase_if(touches_, [&](const auto& t) { return std::find(touches.begin(), touches.end(), t) != touches.end(); });
}

void UIGestureRecognizer::touchesBegan(const UITouchSet& touches, UIEvent*) { trackTouches(touches); }
void UIGestureRecognizer::touchesMoved(const UITouchSet& touches, UIEvent*) { trackTouches({}); }
void UIGestureRecognizer::touchesEnded(const UITouchSet& touches, UIEvent*) { dropTouches(touches); }
void UIGestureRecognizer::touchesCancelled(const UITouchSet& touches, UIEvent*) {
    dropTouches(touches);
    setState(KVGestureStateIsActive(state_) ? State::Cancelled : State::Failed);
}

// Sets the state directly, so no action is sent and no dependent is settled. The last location is
// kept.
void UIGestureRecognizer::reset() {
    state_ = State::Possible;
    kvPendingState.reset();
    touches_.clear();
}

/*
 * Operates the app as a user would: it finds views by what they show, sends touches and
 * keystrokes, moves time on and prints the view tree. Callers give points in the coordinates of
 * window(); these become screen points, which choose the window that is hit, and are then made
 * local to that window for its touches. A gesture's window, touches and event are kept from touch
 * down to lift, and a set touch_ marks one in progress. Time passes through the main run loop, so
 * timers and queued work run between the steps of a gesture.
 */
#include "UIKit/KVTestDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "Dispatch/Dispatch.h"
#include "Foundation/KVUnicode.h"
#include "UIKit/KVViewRenderer.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIKitInternal.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UITabBar.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITextField.h"
#include "UIKit/UITextView.h"

KVTestDriver::KVTestDriver(std::shared_ptr<UIWindow> window) : window_(std::move(window)) {}

// Without a window of its own the driver looks up the key window on each call, so the answer can
// change during a test.
std::shared_ptr<UIWindow> KVTestDriver::window() const { return window_ ? window_ : UIWindow::kvKeyWindow(); }

bool KVTestDriver::renderToPNG(const std::string& path) const { return KVRenderViewToPNG(window(), path); }

// The manual clock is what lets settle() jump from timer to timer; on a real clock settle() only
// runs the queue until idle.
void KVTestDriver::prepareEnvironment(double wallStart) {
    RunLoop::main().adoptCurrentThreadAsMain();
    KVClock::useManualClock(wallStart);
    KVDeviceProfile::setCurrent("iPhoneX");
    resetUIState();
}

bool KVTestDriver::renderScreenToPNG(const std::string& path) const { return KVRenderScreenToPNG(path); }

void KVTestDriver::resetUIState() {
    UIWindow::kvResetForTesting();
    UIScreen::setInterfaceOrientation(UIInterfaceOrientation::Portrait);
    UIView::setAnimationsEnabled(true);
}

// ------------------------------------------------------------ finding

std::string KVTestDriver::visibleText(const UIView& view) {
    if (auto* label = dynamic_cast<const UILabel*>(&view)) return label->text();
    if (auto* button = dynamic_cast<const UIButton*>(&view)) {
        // An attributed title takes precedence over the plain one.
        if (auto a = button->currentAttributedTitle()) return a->string();
        return button->currentTitle();
    }
    // An empty field counts as showing its placeholder, so it can be found by that text.
    if (auto* field = dynamic_cast<const UITextField*>(&view)) return field->text().empty() ? field->placeholder() : field->text();
    if (auto* textView = dynamic_cast<const UITextView*>(&view)) return textView->text();
    return {};
}

// Visible means that no view up to the root is hidden or nearly transparent and that some area is
// left after clipping. Being covered by another view is not checked; tap() finds that out by hit
// testing.
bool KVTestDriver::isVisible(const UIView& view) const {
    auto w = view.window();
    if (!w || w->isHidden()) return false;
    for (const UIView* v = &view; v; v = v->kvSuperview()) {
        if (v->isHidden() || v->alpha() < 0.01) return false;
    }
    CGRect r = view.convertRectToView(view.bounds(), w.get());
    r = CGRectIntersection(r, w->bounds());
    // Only ancestors that clip cut the area down: a row scrolled out of its clipping table is left
    // with nothing, while a child hanging out of a non-clipping parent still counts.
    for (const UIView* v = view.kvSuperview(); v && v != w.get(); v = v->kvSuperview()) {
        if (v->clipsToBounds()) r = CGRectIntersection(r, v->convertRectToView(v->bounds(), w.get()));
    }
    return !CGRectIsNull(r) && r.size.width > 0 && r.size.height > 0;
}

namespace {
// Later siblings are drawn on top, so they are visited first, and children come before their
// parent. A hidden view drops its whole subtree.
void collectFrontToBack(const std::shared_ptr<UIView>& view, std::vector<std::shared_ptr<UIView>>& out) {
    if (view->isHidden() || view->alpha() < 0.01) return;
    const auto& subs = view->subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) collectFrontToBack(*it, out);
    out.push_back(view);
}
}  // namespace

// Results run from front to back, with windows later in the list first, so the single-result
// finders that take front() get the topmost match. The predicate runs before the costlier geometry
// check.
std::vector<std::shared_ptr<UIView>> KVTestDriver::findAll(const std::function<bool(const UIView&)>& predicate) const {
    std::vector<std::shared_ptr<UIView>> all;
    auto windows = UIWindow::kvVisibleWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) collectFrontToBack(*it, all);
    std::vector<std::shared_ptr<UIView>> out;
    for (const auto& v : all) {
        if (predicate(*v) && isVisible(*v)) out.push_back(v);
    }
    return out;
}

std::vector<std::shared_ptr<UIView>> KVTestDriver::findAllByText(const std::string& text) const {
    return findAll([&](const UIView& v) { return visibleText(v) == text; });
}

std::shared_ptr<UIView> KVTestDriver::findByText(const std::string& text) const {
    auto all = findAllByText(text);
    return all.empty() ? nullptr : all.front();
}

std::shared_ptr<UIView> KVTestDriver::findByTextContaining(const std::string& part) const {
    auto all = findAll([&](const UIView& v) {
        const std::string t = visibleText(v);
        // Views without text are left out, otherwise an empty part would match every view.
        return !t.empty() && t.find(part) != std::string::npos;
    });
    return all.empty() ? nullptr : all.front();
}

std::shared_ptr<UIView> KVTestDriver::findByAccessibilityLabel(const std::string& label) const {
    auto all = findAll([&](const UIView& v) { return v.accessibilityLabel() == label; });
    return all.empty() ? nullptr : all.front();
}

std::shared_ptr<UIView> KVTestDriver::findByAccessibilityIdentifier(const std::string& identifier) const {
    auto all = findAll([&](const UIView& v) { return v.accessibilityIdentifier() == identifier; });
    return all.empty() ? nullptr : all.front();
}

// ------------------------------------------------------------ touches

CGPoint KVTestDriver::toScreen(CGPoint p) const {
    auto w = window();
    // A null destination means screen coordinates.
    return w ? w->convertPointToWindow(p, nullptr) : p;
}

// Asks the windows from front to back. One whose hit test finds nothing lets the point through to
// the window behind it. Only the frame's origin is subtracted: in a window at (0, 100) the screen
// point (20, 130) becomes (20, 30).
std::shared_ptr<UIWindow> KVTestDriver::windowAt(CGPoint screen) const {
    auto windows = UIWindow::kvVisibleWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const CGRect f = (*it)->frame();
        const CGPoint local = CGPointMake(screen.x - f.origin.x, screen.y - f.origin.y);
        if ((*it)->hitTest(local, nullptr)) return *it;
    }
    return nullptr;
}

void KVTestDriver::send(UITouchPhase phase, const std::vector<CGPoint>& screenPoints) {
    if (!touchWindow_) return;
    const CGRect f = touchWindow_->frame();
    const double now = KVClock::monotonicNow();
    // Stops at the shorter list, so touches without a point keep their earlier phase and location.
    for (size_t i = 0; i < touches_.size() && i < screenPoints.size(); ++i) {
        const CGPoint local = CGPointMake(screenPoints[i].x - f.origin.x, screenPoints[i].y - f.origin.y);
        touches_[i]->kvSet(phase, local, now);
    }
    event_->kvSetTouches(touches_, now);
    // Holds the window until sendEvent returns, even if a handler ends the gesture through this
    // driver and clears touchWindow_.
    auto keep = touchWindow_;
    touchWindow_->sendEvent(event_);
}

void KVTestDriver::touchDown(CGPoint point) {
    touchesDown({point});
}

void KVTestDriver::touchMove(CGPoint point) {
    touchesMove({point});
}

void KVTestDriver::touchUp() {
    lift(UITouchPhase::Ended, false);
}

void KVTestDriver::touchCancel() {
    lift(UITouchPhase::Cancelled, false);
}

void KVTestDriver::touchesDown(const std::vector<CGPoint>& points) {
    // A new gesture cancels the one still in progress before its state is overwritten.
    if (touch_) touchCancel();
    if (points.empty()) return;
    std::vector<CGPoint> screen;
    for (const CGPoint p : points) screen.push_back(toScreen(p));
    // The first finger picks the window for all of them, and window() takes the touch when no
    // window is hit at that point. If there is none either, touch_ stays empty, which pinch() and
    // pan() check.
    touchWindow_ = windowAt(screen.front());
    if (!touchWindow_) touchWindow_ = window();
    if (!touchWindow_) return;
    touches_.clear();
    for (size_t i = 0; i < points.size(); ++i) {
        auto touch = std::make_shared<UITouch>();
        touch->kvSetWindow(touchWindow_);
        touches_.push_back(touch);
    }
    touch_ = touches_.front();
    event_ = std::make_shared<UIEvent>();
    send(UITouchPhase::Began, screen);
}

void KVTestDriver::touchesMove(const std::vector<CGPoint>& points) {
    if (!touch_) return;
    std::vector<CGPoint> screen;
    for (const CGPoint p : points) screen.push_back(toScreen(p));
    send(UITouchPhase::Moved, screen);
}

void KVTestDriver::touchesUp() {
    lift(UITouchPhase::Ended, true);
}

// Ends the gesture with either phase. The state is cleared before the queue runs, so work started
// by the touch finds no gesture in progress.
void KVTestDriver::lift(UITouchPhase phase, bool everyFinger) {
    if (!touch_) return;
    // Each finger leaves where it last was.
    const CGRect f = touchWindow_->frame();
    std::vector<CGPoint> screen;
    for (const auto& t : touches_) {
        const CGPoint last = t->kvWindowLocation();
        // The stored locations are local to the window; the origin is added back because send()
        // subtracts it again.
        screen.push_back(CGPointMake(last.x + f.origin.x, last.y + f.origin.y));
        if (!everyFinger) break;
    }
    send(phase, screen);
    touch_.reset();
    touches_.clear();
    touchWindow_.reset();
    runUntilIdle();
}

// Two fingers lie level on either side of the centre, each half the distance away. From 100 to 200
// in 4 steps, the distances are 125, 150, 175 and 200, with a quarter of the duration before each
// move.
void KVTestDriver::pinch(CGPoint centre, CGFloat fromDistance, CGFloat toDistance, double duration, int steps) {
    if (steps < 1) steps = 1;
    const auto fingers = [&](CGFloat distance) {
        return std::vector<CGPoint>{CGPointMake(centre.x - distance / 2, centre.y), CGPointMake(centre.x + distance / 2, centre.y)};
    };
    touchesDown(fingers(fromDistance));
    if (!touch_) return;
    for (int i = 1; i <= steps; ++i) {
        advance(duration / steps);
        touchesMove(fingers(fromDistance + (toDistance - fromDistance) * static_cast<double>(i) / steps));
    }
    touchesUp();
}

// Finds the middle of the part that shows, so that a touch on a partly clipped view still lands on
// it: if only the top 100 points of a 300 point view show, the result is 50 below its top. The
// point is in the coordinates of window(), even when the view lives in another window.
CGPoint KVTestDriver::visibleCentre(const UIView& view) const {
    auto w = window();
    auto vw = view.window();
    CGRect r = view.convertRectToView(view.bounds(), vw.get());
    if (vw) r = CGRectIntersection(r, vw->bounds());
    for (const UIView* v = view.kvSuperview(); v && v != vw.get(); v = v->kvSuperview()) {
        if (v->clipsToBounds()) r = CGRectIntersection(r, v->convertRectToView(v->bounds(), vw.get()));
    }
    // A view clipped away completely falls back to the centre of its full bounds.
    if (CGRectIsNull(r)) r = view.convertRectToView(view.bounds(), vw.get());
    CGPoint p = CGPointMake(CGRectGetMidX(r), CGRectGetMidY(r));
    if (vw && w && vw != w) p = vw->convertPointToWindow(p, w.get());
    return p;
}

// The tap is sent even if something covers the view; the result says whether the view or one of
// its descendants was under the point.
bool KVTestDriver::tap(const std::shared_ptr<UIView>& view) {
    if (!view || !view->window()) return false;
    const CGPoint p = visibleCentre(*view);
    const CGPoint screen = toScreen(p);
    auto w = windowAt(screen);
    bool landed = false;
    if (w) {
        const CGRect f = w->frame();
        // Hit testing comes before the tap, since the tap's action may remove or move the view.
        auto hit = w->hitTest(CGPointMake(screen.x - f.origin.x, screen.y - f.origin.y), nullptr);
        landed = hit && hit->isDescendantOfView(view.get());
    }
    tap(p);
    return landed;
}

bool KVTestDriver::tap(CGPoint point, size_t taps, size_t fingers) {
    if (fingers == 0) fingers = 1;
    if (taps == 0) taps = 1;
    const CGPoint screen = toScreen(point);
    // The window is chosen once, so the later taps reach it even if the first one brings up
    // another window. Unlike touchesDown(), a point that no window takes ends the call with false.
    auto target = windowAt(screen);
    if (!target) return false;
    for (size_t t = 0; t < taps; ++t) {
        // The pause lets the clock pass between taps, while the rising tap count marks them as one
        // series: 1, 2, 3.
        if (t > 0) advance(0.1);
        touchWindow_ = target;
        event_ = std::make_shared<UIEvent>();
        touches_.clear();
        std::vector<CGPoint> points;
        for (size_t i = 0; i < fingers; ++i) {
            auto touch = std::make_shared<UITouch>();
            touch->kvSetWindow(target);
            touch->kvSetTapCount(t + 1);
            touches_.push_back(touch);
            // Further fingers sit 10 points apart to the right: x, x + 10, x + 20.
            points.push_back(CGPointMake(screen.x + 10.0 * static_cast<double>(i), screen.y));
        }
        touch_ = touches_.front();
        send(UITouchPhase::Began, points);
        send(UITouchPhase::Ended, points);
        touch_.reset();
        touches_.clear();
        touchWindow_.reset();
        runUntilIdle();
    }
    return true;
}

bool KVTestDriver::tapText(const std::string& text) {
    auto view = findByText(text);
    if (!view) return false;
    // True only says that the text was found; whether the tap landed on the view is not passed on.
    tap(view);
    return true;
}

bool KVTestDriver::tapAccessibilityLabel(const std::string& label) {
    auto view = findByAccessibilityLabel(label);
    if (!view) return false;
    tap(view);
    return true;
}

bool KVTestDriver::longPress(const std::shared_ptr<UIView>& view, double duration) {
    if (!view || !view->window()) return false;
    longPress(visibleCentre(*view), duration);
    return true;
}

void KVTestDriver::longPress(CGPoint point, double duration) {
    touchDown(point);
    // Timers that fall due while the finger is down fire here, before the lift.
    advance(duration);
    touchUp();
}

// Moves in a straight line at even speed, ending exactly on the target since the last t is 1. With
// lift false the finger stays down, and the caller continues with touchMove() or ends with
// touchUp().
void KVTestDriver::pan(CGPoint from, CGPoint to, double duration, int steps, bool lift) {
    if (steps < 1) steps = 1;
    touchDown(from);
    if (!touch_) return;
    for (int i = 1; i <= steps; ++i) {
        // Time passes before each move, so every move carries a later timestamp; without it all
        // would happen at one instant.
        advance(duration / steps);
        const double t = static_cast<double>(i) / steps;
        touchMove(CGPointMake(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
    }
    if (lift) touchUp();
}

void KVTestDriver::scroll(const std::shared_ptr<UIScrollView>& scrollView, CGPoint delta, double duration) {
    if (!scrollView || !scrollView->window()) return;
    const CGPoint centre = visibleCentre(*scrollView);
    // The finger travels against the delta, centred on the visible part: a delta of 200 downwards
    // starts 100 below the centre and ends 100 above it.
    const CGPoint from = CGPointMake(centre.x + delta.x / 2, centre.y + delta.y / 2);
    const CGPoint to = CGPointMake(from.x - delta.x, from.y - delta.y);
    pan(from, to, duration, 10, true);
    // Lets any timer-driven movement after the lift play out before the caller looks at the
    // result.
    settle();
}

void KVTestDriver::edgeSwipeBack(CGFloat fraction, double duration, int steps) {
    auto w = window();
    if (!w) return;
    const CGRect b = w->bounds();
    const CGFloat y = CGRectGetMidY(b);
    // Starts 5 points from the left edge. With a width of 375 and a fraction of 0.4 the finger
    // ends at 155.
    pan(CGPointMake(5, y), CGPointMake(5 + b.size.width * fraction, y), duration, steps, true);
}

bool KVTestDriver::tapStatusBar() {
    auto w = window();
    if (!w) return false;
    // The scroll view that takes the gesture: the only visible one that
    // scrolls to top.
    auto candidates = findAll([](const UIView& v) {
        auto* s = dynamic_cast<const UIScrollView*>(&v);
        return s && s->scrollsToTop();
    });
    if (candidates.size() != 1) return false;
    auto scrollView = std::dynamic_pointer_cast<UIScrollView>(candidates.front());
    // Scrolls directly, without sending a touch, and reports what the scroll view answers.
    const bool scrolled = scrollView->kvScrollToTop();
    runUntilIdle();
    return scrolled;
}

// ------------------------------------------------------------ typing

namespace {
// The pointer does not own the responder, so callers use it at once and fetch it again for each
// key.
UIKeyInput* currentKeyInput() {
    auto responder = UIResponder::currentFirstResponder();
    return dynamic_cast<UIKeyInput*>(responder.get());
}
}  // namespace

// Types one code point at a time, as separate key presses. A newline presses the return key rather
// than being inserted.
bool KVTestDriver::typeText(const std::string& text) {
    auto responder = UIResponder::currentFirstResponder();
    if (!dynamic_cast<UIKeyInput*>(responder.get())) return false;
    for (size_t i = 0; i < text.size();) {
        const auto d = kv::utf8::decode(text, i);
        const std::string ch = text.substr(i, d.length);
        i += d.length;
        // Looked up for each character, because a key press may move the focus: the rest then goes
        // to the new field. If the focus is lost, the answer is false, though the earlier
        // characters have been typed.
        auto* input = currentKeyInput();
        if (!input) return false;
        if (ch == "\n") {
            input->kvReturnKey();
        } else {
            input->insertText(ch);
        }
    }
    runUntilIdle();
    return true;
}

bool KVTestDriver::typeText(const std::shared_ptr<UIView>& input, const std::string& text) {
    if (!input) return false;
    if (!input->isFirstResponder()) tap(input);
    // The tap may not have given the input the focus, as when it is covered or refuses it.
    if (!input->isFirstResponder()) return false;
    return typeText(text);
}

bool KVTestDriver::pasteText(const std::string& text) {
    auto* input = currentKeyInput();
    if (!input) return false;
    // The whole text arrives in a single insertion, newlines included, unlike typeText().
    input->insertText(text);
    runUntilIdle();
    return true;
}

bool KVTestDriver::deleteBackward(int times) {
    for (int i = 0; i < times; ++i) {
        // Fetched on each round, since a deletion may change the first responder.
        auto* input = currentKeyInput();
        if (!input) return false;
        input->deleteBackward();
    }
    runUntilIdle();
    return true;
}

bool KVTestDriver::pressReturn() {
    auto* input = currentKeyInput();
    if (!input) return false;
    input->kvReturnKey();
    runUntilIdle();
    return true;
}

// ------------------------------------------------------------ time

void KVTestDriver::advance(double seconds) { RunLoop::main().runFor(seconds); }

void KVTestDriver::runUntilIdle() { RunLoop::main().runUntilIdle(); }

bool KVTestDriver::runUntil(const std::function<bool()>& predicate, double realSeconds) {
    return RunLoop::main().runUntil(predicate, realSeconds);
}

// Jumps from one due timer to the next instead of waiting, up to maxSeconds ahead. With timers due
// in 0.3 and 5 seconds and a limit of 2, the first fires and the second stays pending.
void KVTestDriver::settle(double maxSeconds) {
    runUntilIdle();
    if (!KVClock::isManual()) return;
    const double end = KVClock::monotonicNow() + maxSeconds;
    // The count ends the loop even if timers keep coming due without the clock moving on.
    for (int guard = 0; guard < 100000; ++guard) {
        const double next = RunLoop::main().nextFireTime();
        // A negative time means that nothing is scheduled.
        if (next < 0) break;
        const double now = KVClock::monotonicNow();
        if (next > end) break;
        // An overdue timer would give a negative wait, so it is run with zero.
        RunLoop::main().runFor(std::max(0.0, next - now));
    }
    runUntilIdle();
}

// ------------------------------------------------------------ the tree

namespace {

// Escaping newlines keeps each view on one line of the dump.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\n') out += "\\n";
        else if (c == '"') out += "\\\"";
        else out += c;
    }
    return out + "\"";
}

std::string number(CGFloat v) {
    char buf[32];
    // Tiny rounding leftovers and negative zero print as 0, and %g drops trailing zeros: 44.0
    // becomes 44, 0.50 becomes 0.5.
    std::snprintf(buf, sizeof buf, "%g", std::fabs(v) < 1e-9 ? 0.0 : v);
    return buf;
}

// Writes one line per view, indented two spaces per level, then its subviews from back to front. A
// hidden view takes its whole subtree out unless includeHidden is set; a transparent one is still
// listed, with its alpha.
void dump(const UIView& view, int depth, bool includeHidden, std::ostringstream& out) {
    if (view.isHidden() && !includeHidden) return;
    const CGRect f = view.frame();
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << view.className() << " {{" << number(f.origin.x) << ", "
        << number(f.origin.y) << "}, {" << number(f.size.width) << ", " << number(f.size.height) << "}}";
    const std::string text = KVTestDriver::visibleText(view);
    if (!text.empty()) out << " text=" << quoted(text);
    const std::string label = view.accessibilityLabel();
    // A label that only repeats the text is left out.
    if (!label.empty() && label != text) out << " label=" << quoted(label);
    if (!view.accessibilityIdentifier().empty()) out << " id=" << quoted(view.accessibilityIdentifier());
    // Cells say which row or item they show.
    if (const auto* cell = dynamic_cast<const UITableViewCell*>(&view)) {
        if (auto* table = cell->kvTableView())
            if (const auto ip = table->indexPathForCell(cell)) out << " row=" << ip->description();
        if (cell->isSelected()) out << " selected";
    } else if (const auto* item = dynamic_cast<const UICollectionViewCell*>(&view)) {
        if (auto* collection = item->kvCollectionView())
            if (const auto ip = collection->indexPathForCell(item)) out << " item=" << ip->description();
        if (item->isSelected()) out << " selected";
    }
    if (view.isHidden()) out << " hidden";
    if (view.alpha() < 1) out << " alpha=" << number(view.alpha());
    out << "\n";
    for (const auto& sub : view.subviews()) dump(*sub, depth + 1, includeHidden, out);
}

}  // namespace

std::string KVTestDriver::dumpViewTree(const std::shared_ptr<UIView>& root, bool includeHidden) const {
    std::ostringstream out;
    if (root) {
        dump(*root, 0, includeHidden, out);
    } else {
        // Without a root, each visible window starts its own tree at depth 0.
        for (const auto& w : UIWindow::kvVisibleWindows()) dump(*w, 0, includeHidden, out);
    }
    return out.str();
}

// Drives the user interface as a person would, for tests: finds views by
// what they show, taps, presses, drags, types, lets time pass on the
// replaceable clock, and writes the visible view tree as text.
//
// Points are in the coordinates of the driver's window (the key window when
// none was given); touches go to the front-most visible window that a hit
// test finds at that place, as on a phone. Touch sequences take no clock
// time unless they say so (long presses, drags); after each sequence the
// main run loop runs until idle without moving the clock.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UIKit/UIScrollView.h"
#include "UIKit/UIView.h"
#include "UIKit/UIWindow.h"

class KVTestDriver {
public:
    // nullptr: the key window at the time of each call.
    explicit KVTestDriver(std::shared_ptr<UIWindow> window = nullptr);
    std::shared_ptr<UIWindow> window() const;

    // The usual start of a UI test: this thread becomes the main thread, the
    // manual clock starts at wallStart, the device profile is the default
    // phone, portrait, and no window, responder, keyboard or touch is left
    // over from an earlier test.
    static void prepareEnvironment(double wallStart = 1700000000.0);
    // Hides every window and forgets the first responder, keyboard and
    // touches (prepareEnvironment calls it).
    static void resetUIState();

    // ------------------------------------------------------------ finding
    // Visible views only: in a shown window, neither they nor an ancestor
    // hidden or transparent, with some area inside the window and inside
    // every clipping ancestor. Front-most first.
    std::shared_ptr<UIView> findByText(const std::string& text) const;
    std::vector<std::shared_ptr<UIView>> findAllByText(const std::string& text) const;
    // Text that contains `part`.
    std::shared_ptr<UIView> findByTextContaining(const std::string& part) const;
    std::shared_ptr<UIView> findByAccessibilityLabel(const std::string& label) const;
    std::shared_ptr<UIView> findByAccessibilityIdentifier(const std::string& identifier) const;
    std::vector<std::shared_ptr<UIView>> findAll(const std::function<bool(const UIView&)>& predicate) const;
    template <class T>
    std::shared_ptr<T> findFirst(const std::function<bool(const T&)>& predicate = {}) const {
        for (const auto& v : findAll([&](const UIView& view) {
                 auto* t = dynamic_cast<const T*>(&view);
                 return t && (!predicate || predicate(*t));
             })) {
            return std::dynamic_pointer_cast<T>(v);
        }
        return nullptr;
    }
    bool isVisible(const UIView& view) const;
    // The text a person reads on the view: a label's text, a button's
    // title, a text field's text (its placeholder while empty), a text
    // view's text; "" for other views.
    static std::string visibleText(const UIView& view);

    // ------------------------------------------------------------ touches
    // Taps the middle of the view's visible part. Answers whether the touch
    // landed on the view or inside it.
    bool tap(const std::shared_ptr<UIView>& view);
    // Taps a point `taps` times (0.1 s apart) with `touches` fingers.
    // Answers whether some view was hit.
    bool tap(CGPoint point, size_t taps = 1, size_t touches = 1);
    // Finds the visible text and taps it; false when not found.
    bool tapText(const std::string& text);
    bool tapAccessibilityLabel(const std::string& label);
    // Holds a finger down for `duration` seconds of KVClock, then lifts it.
    bool longPress(const std::shared_ptr<UIView>& view, double duration = 1.0);
    void longPress(CGPoint point, double duration = 1.0);
    // Drags a finger from `from` to `to` in `steps` moves over `duration`
    // seconds of KVClock (a constant speed), then lifts it (unless `lift`
    // is false: then touchUp / touchCancel end it).
    void pan(CGPoint from, CGPoint to, double duration = 0.3, int steps = 10, bool lift = true);
    // Drags the scroll view's content by `delta` (the finger moves the
    // other way, through the middle of the view), then lets it settle: a
    // quick drag coasts on, a paging view snaps to a page. Keep the stroke
    // within the window.
    void scroll(const std::shared_ptr<UIScrollView>& scrollView, CGPoint delta, double duration = 0.3);
    // The back-swipe: from the left edge at mid-height to `fraction` of the
    // window's width.
    void edgeSwipeBack(CGFloat fraction = 0.6, double duration = 0.3, int steps = 10);
    // A tap on the status bar (the scroll-to-top gesture); answers whether
    // a scroll view scrolled.
    bool tapStatusBar();

    // Two fingers on a horizontal line through `centre`, `fromDistance`
    // points apart, moved in `steps` moves over `duration` seconds of KVClock
    // until they are `toDistance` apart, then lifted: apart zooms in,
    // together zooms out.
    void pinch(CGPoint centre, CGFloat fromDistance, CGFloat toDistance, double duration = 0.3, int steps = 10);

    // Low-level sequence of several fingers (one point each, all moving at
    // once).
    void touchesDown(const std::vector<CGPoint>& points);
    void touchesMove(const std::vector<CGPoint>& points);
    void touchesUp();

    // Low-level single-finger sequence.
    void touchDown(CGPoint point);
    void touchMove(CGPoint point);
    void touchUp();
    void touchCancel();
    bool isTouching() const { return touch_ != nullptr; }

    // ------------------------------------------------------------ typing
    // Types into the first responder one character (code point) at a time;
    // "\n" presses the return key. False when no first responder takes keys.
    bool typeText(const std::string& text);
    // Taps the view first (making it first responder), then types.
    bool typeText(const std::shared_ptr<UIView>& input, const std::string& text);
    // Inserts the whole text at once, as a paste does.
    bool pasteText(const std::string& text);
    bool deleteBackward(int times = 1);
    bool pressReturn();

    // ------------------------------------------------------------ time
    // Moves the clock forward, running what comes due.
    void advance(double seconds);
    void runUntilIdle();
    // Moves the clock from timer to timer until no animation, transition or
    // timer is pending (at most maxSeconds of clock time).
    void settle(double maxSeconds = 10);
    // Runs the main run loop (and with it the web engine's events) until
    // predicate() holds or realSeconds of real time pass, without moving the
    // clock: how a test waits for a page to load or a script to answer.
    // Answers predicate()'s final value.
    static bool runUntil(const std::function<bool()>& predicate, double realSeconds = 10);

    // ------------------------------------------------------------ the tree
    // One line per view, indented by depth: class name, frame in its
    // superview, then text="...", label="...", id="..." when present, the
    // row={s, r} / item={s, i} a table or collection cell shows and
    // "selected", and hidden / alpha when they apply. Hidden subtrees are left out unless
    // asked for. nullptr: every visible window.
    std::string dumpViewTree(const std::shared_ptr<UIView>& root = nullptr, bool includeHidden = false) const;
    // Writes the driver's window as a PNG at the screen scale; false without
    // a window or when the file cannot be written.
    bool renderToPNG(const std::string& path) const;
    // The whole screen: every visible window, back to front (overlays over
    // the key window).
    bool renderScreenToPNG(const std::string& path) const;

private:
    CGPoint toScreen(CGPoint windowPoint) const;
    std::shared_ptr<UIWindow> windowAt(CGPoint screenPoint) const;
    void send(UITouchPhase phase, const std::vector<CGPoint>& screenPoints);
    // Ends the sequence in `phase`: every finger, or only the first (the
    // one-finger forms), sent where it last was.
    void lift(UITouchPhase phase, bool everyFinger);
    CGPoint visibleCentre(const UIView& view) const;

    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<UIWindow> touchWindow_;
    std::shared_ptr<UITouch> touch_;
    std::vector<std::shared_ptr<UITouch>> touches_;
    std::shared_ptr<UIEvent> event_;
};

// The app on a desktop: one GTK window showing the screen as the view
// renderer draws it (every visible window, overlays on top), with the status
// bar, the home indicator and the keyboard's place drawn over it as the
// device profile has them. The mouse is one finger (press, drag, release go
// through the windows' own hit testing and gesture recognisers, as the test
// driver's touches do), the wheel scrolls the scroll view under the pointer,
// the touchpad's pinch and Ctrl with the wheel are a two-finger pinch around
// the pointer (each wheel notch one short pinch of 10 %, up zooms in),
// Escape or the mouse's back button is the navigation's back, and typing
// reaches the first responder through GTK's input method, so composed input
// (Chinese, for one) arrives as the committed text.
//
// Redraws follow what the app does, never a polling timer: any work queued
// on the main run loop (what changes views: events, timers, answers) marks
// the picture stale; once that work has run the picture is drawn again and,
// only when it differs from the one shown, the window asks GTK for a frame,
// which GTK's frame clock paces at the display's rate. While a layer
// animation runs, each frame asks for the next; an idle app draws nothing and
// wakes nothing but once a minute, for the status bar's clock.
//
// Web views are shown in place: the engine's own widget stands over the
// view's rect (moved and sized with it, clipped by the views around it that
// clip, taken away while it is hidden, off screen or under a window shown
// above its own), so the page is live and takes the clicks, wheel and keys
// over it; the picture beneath keeps the page's last paint.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "Graphics/CGContext.h"
#include "Graphics/CGGeometry.h"

// The window's pixels a point: KV_WINDOW_SCALE, for displays smaller or
// larger than the phone. Accepted: a number from 0.25 to 4.
inline constexpr double KVWindowScaleMin = 0.25;
inline constexpr double KVWindowScaleMax = 4.0;
// (Inline: the launch check reads it without linking the window.)
inline std::optional<double> KVWindowScaleFromText(const std::string& text) {
    if (text.empty() || !((text[0] >= '0' && text[0] <= '9') || text[0] == '.')) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return std::nullopt;
    if (!(value >= KVWindowScaleMin && value <= KVWindowScaleMax)) return std::nullopt;
    return value;
}

class KVWindowHost {
public:
    explicit KVWindowHost(double scale = 1.0, std::string title = "korvane-mall");
    ~KVWindowHost();
    KVWindowHost(const KVWindowHost&) = delete;
    KVWindowHost& operator=(const KVWindowHost&) = delete;

    // Shows the window at the screen's size times the scale (GTK is started
    // first, with a private display when the process has none). The main run
    // loop must be this thread's. Closing the window stops the run loop.
    void open();
    void close();
    bool isOpen() const;
    // Whether the X server shows the window (its first map arrived).
    bool isMapped() const;
    bool wasClosed() const;

    double scale() const { return scale_; }
    // The window's size in pixels.
    size_t pixelWidth() const;
    size_t pixelHeight() const;
    // The X window id of the top-level window, whose pixels are all the drawn
    // area (0 before it is realised).
    unsigned long xWindow() const;
    // Frames painted so far.
    size_t framesDrawn() const;
    // Times work on the main loop left the picture as it was shown, so that
    // no frame was drawn for it.
    size_t unchangedPictures() const;
    // Asks for one frame (paced by GTK), whether or not anything changed.
    void requestFrame();
    // Waits until the X server has carried out everything GTK sent it, so
    // another connection reads the pixels of the last frame.
    void syncDisplay() const;

    // What the window shows now, at its pixel size: the rendered screen with
    // the status bar, home indicator and keyboard place over it.
    CGContextRef composeFrame() const;
    // Draws that chrome over a screen picture whose transform maps points.
    static void drawChrome(const CGContextRef& context);

    // Input in window pixels, as the GTK handlers deliver it.
    void pointerDown(CGPoint pixel);
    void pointerMove(CGPoint pixel);
    void pointerUp(CGPoint pixel);
    void pointerCancel();
    // Scrolls the scroll view under the point by `delta` points of content.
    bool wheel(CGPoint pixel, CGPoint delta);
    // Two fingers kPinchSpread points apart on a horizontal line centred on
    // the point, then moved to that spread times `scale` (from the start of
    // the pinch), then lifted (or cancelled).
    void pinchBegin(CGPoint pixel);
    void pinchChange(double scale);
    void pinchEnd(bool cancelled = false);
    // Ctrl with the wheel: `notches` whole pinches; negative (the wheel
    // turned up, away from the person) zooms in, positive zooms out.
    void zoomWheel(CGPoint pixel, double notches);
    static constexpr double kPinchSpread = 100;
    static constexpr double kWheelZoomStep = 1.1;
    // Pops the front-most navigation stack that has more than its root;
    // false when there is none.
    bool goBack();
    // Committed text and the editing keys for the first responder.
    bool commitText(const std::string& text);
    bool pressReturn();
    bool deleteBackward();

    struct Impl;

private:
    double scale_;
    std::unique_ptr<Impl> impl_;
};

// The application's entry for the windowed app: launches the delegate class,
// shows the window, runs the main loop until the window is closed, then
// delivers termination as UIApplicationMain does. Returns the exit status.
int KVWindowApplicationMain(const std::string& delegateClassName, double scale);

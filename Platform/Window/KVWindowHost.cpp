#include "Window/KVWindowHost.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

#include "Dispatch/KVClock.h"
#include "Dispatch/RunLoop.h"
#include "Dispatch/RunLoopJobs.h"
#include "UIKit/KVDeviceProfile.h"
#include "UIKit/KVKeyboard.h"
#include "UIKit/KVViewRenderer.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIEvent.h"
#include "UIKit/UIKeyInput.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIResponder.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UITabBarController.h"
#include "UIKit/UITouch.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"
#include "WebKit/KVWebEngine.h"
#include "WebKit/WKWebView.h"

// Last: the X headers define names (None, Status) that the platform headers use.
#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <pango/pangocairo.h>

namespace {

// Wraps the engine's GLib source that the main run loop waits in. Each time
// the loop is about to wait, the work it ran since the last wait (blocks,
// timers, answers: what changes the views) makes the picture stale, and it is
// looked at again; a wake that ran nothing (background work ending, which
// posted nothing) costs nothing.
class RedrawingEventSource final : public RunLoopEventSource {
public:
    RedrawingEventSource(std::shared_ptr<RunLoopEventSource> inner, std::function<void()> redraw)
        : inner_(std::move(inner)), redraw_(std::move(redraw)) {}
    bool dispatchPending() override { return inner_->dispatchPending(); }
    void wait(double seconds) override {
        const uint64_t ran = KVRunLoopJobsRun();
        if (stale_.exchange(false) || ran != jobsSeen_) {
            jobsSeen_ = ran;
            redraw_();
        }
        inner_->wait(seconds);
    }
    void wake() override { inner_->wake(); }
    void markStale() { stale_.store(true); }
    const std::shared_ptr<RunLoopEventSource>& inner() const { return inner_; }

private:
    std::shared_ptr<RunLoopEventSource> inner_;
    std::function<void()> redraw_;
    std::atomic<bool> stale_{true};
    uint64_t jobsSeen_ = 0;  // main thread only
};

bool layerTreeAnimates(const CALayer& layer) {
    if (layer.kvAnimationCount() > 0) return true;
    for (const auto& sub : layer.sublayers())
        if (sub && layerTreeAnimates(*sub)) return true;
    return false;
}

// Views keep their own subview list beside their layers' sublayers (which
// hold layers added by hand): both are walked.
bool viewTreeAnimates(const UIView& view) {
    if (view.isHidden()) return false;
    if (layerTreeAnimates(*view.layer())) return true;
    for (const auto& sub : view.subviews())
        if (sub && viewTreeAnimates(*sub)) return true;
    return false;
}

bool screenAnimates() {
    for (const auto& window : UIWindow::kvVisibleWindows())
        if (viewTreeAnimates(*window)) return true;
    return false;
}

std::shared_ptr<UIWindow> windowAt(CGPoint screen) {
    auto windows = UIWindow::kvVisibleWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const CGRect f = (*it)->frame();
        if ((*it)->hitTest(CGPointMake(screen.x - f.origin.x, screen.y - f.origin.y), nullptr)) return *it;
    }
    return nullptr;
}

std::shared_ptr<UIWindow> keyWindow() {
    auto windows = UIWindow::kvVisibleWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if ((*it)->isKeyWindow()) return *it;
    return windows.empty() ? nullptr : windows.back();
}

// The deepest navigation stack on screen with something to go back to: the
// presented controllers first, then the tab bar's selection.
std::shared_ptr<UINavigationController> backStack() {
    auto window = keyWindow();
    std::shared_ptr<UINavigationController> found;
    auto controller = window ? window->rootViewController() : nullptr;
    for (int depth = 0; controller && depth < 64; ++depth) {
        if (auto presented = controller->presentedViewController()) {
            if (auto nav = std::dynamic_pointer_cast<UINavigationController>(controller);
                nav && nav->viewControllers().size() > 1)
                found = nav;
            controller = presented;
            continue;
        }
        if (auto nav = std::dynamic_pointer_cast<UINavigationController>(controller)) {
            if (nav->viewControllers().size() > 1) found = nav;
            controller = nav->topViewController();
        } else if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(controller)) {
            controller = tabs->selectedViewController();
        } else {
            break;
        }
    }
    return found;
}

// A web view the window shows in place: the engine's own widget, at the
// view's rect and clipped to what of it is on screen.
struct WebViewSpot {
    std::shared_ptr<WKWebView> view;
    CGRect rect;  // the view's bounds on the screen, in points
    CGRect clip;  // the part of it its clipping ancestors and window leave
};

CGRect onScreen(const UIView& view, CGRect rect, const UIWindow& window) {
    CGRect r = view.convertRectToView(rect, nullptr);
    r.origin = CGPointMake(r.origin.x + window.frame().origin.x, r.origin.y + window.frame().origin.y);
    return r;
}

// Web views whose engine runs, in a visible branch of a visible window, from
// back to front. One under a window shown above its own (an alert, a
// panel) is left to the picture, which draws its last paint beneath
// whatever covers it; so is one with nothing on screen.
std::vector<WebViewSpot> webViewsOnScreen() {
    std::vector<WebViewSpot> spots;
    const auto windows = UIWindow::kvVisibleWindows();
    // Where views stand after the layout the picture is drawn with.
    for (const auto& window : windows) window->layoutIfNeeded();
    for (size_t i = 0; i < windows.size(); ++i) {
        const UIWindow& window = *windows[i];
        const CGRect windowRect = window.frame();
        std::function<void(const std::shared_ptr<UIView>&, CGRect)> walk = [&](const std::shared_ptr<UIView>& view,
                                                                              CGRect clip) {
            if (!view || view->isHidden() || view->alpha() < 0.01) return;
            const CGRect rect = onScreen(*view, view->bounds(), window);
            if (auto web = std::dynamic_pointer_cast<WKWebView>(view)) {
                if (!web->kvHasEngine()) return;
                CGRect visible = CGRectIntersection(clip, rect);
                for (size_t j = i + 1; j < windows.size() && !CGRectIsEmpty(visible); ++j)
                    if (CGRectIntersectsRect(windows[j]->frame(), visible)) visible = CGRectNull;
                if (!CGRectIsNull(visible) && !CGRectIsEmpty(visible)) spots.push_back({web, rect, visible});
                return;  // the page draws its own content
            }
            if (view->clipsToBounds()) clip = CGRectIntersection(clip, rect);
            if (CGRectIsNull(clip) || CGRectIsEmpty(clip)) return;
            for (const auto& sub : view->subviews()) walk(sub, clip);
        };
        // The status bar stands over every screen, pages too.
        CGRect below = windowRect;
        if (const double bar = KVDeviceProfile::current().statusBarHeight; bar > 0)
            below = CGRectIntersection(windowRect, CGRectMake(windowRect.origin.x, bar, windowRect.size.width,
                                                              std::max(0.0, CGRectGetMaxY(windowRect) - bar)));
        walk(windows[i], below);
    }
    return spots;
}

UIKeyInput* firstResponderInput() { return dynamic_cast<UIKeyInput*>(UIResponder::currentFirstResponder().get()); }

void drawText(cairo_t* cr, const std::string& text, double x, double y, double size, bool rightAligned) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, "sans-serif");
    pango_font_description_set_weight(font, PANGO_WEIGHT_SEMIBOLD);
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text.c_str(), -1);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    cairo_move_to(cr, rightAligned ? x - w : x, y - h / 2.0);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

}  // namespace

struct KVWindowHost::Impl {
    KVWindowHost* owner = nullptr;
    std::string title;
    GtkWidget* window = nullptr;
    GtkWidget* stage = nullptr;  // the picture, with web views' clips above it
    GtkWidget* area = nullptr;
    GtkIMContext* im = nullptr;
    std::shared_ptr<RedrawingEventSource> source;
    bool mapped = false;
    bool closed = false;
    size_t frames = 0;
    guint tick = 0;  // the frame clock's callback while animations run
    guint minute = 0;  // the status bar clock's next turn
    std::vector<gulong> handlers;

    // The finger: one touch from press to release, as the test driver sends it.
    std::shared_ptr<UIWindow> touchWindow;
    std::shared_ptr<UITouch> touch;
    std::shared_ptr<UIEvent> event;

    // Web views shown in place, each in a clipping container of its own.
    struct Placed {
        std::weak_ptr<WKWebView> view;
        GtkWidget* clip = nullptr;
    };
    std::vector<Placed> placed;
    CGContextRef shown;  // the picture the window shows
    CGContextRef next;   // a changed picture waiting for its frame
    size_t unchanged = 0;

    // Every frame asked for shows the web views where their views are now.
    void requestFrame() {
        if (!area) return;
        placeWebViews();
        gtk_widget_queue_draw(area);
    }
    // Puts each web view on screen over its rect (moved, sized, clipped)
    // and gives those that left it back to the engine's offscreen window.
    void placeWebViews() {
        if (!stage) return;
        const double s = owner->scale_;
        const auto px = [s](double points) { return static_cast<int>(std::lround(points * s)); };
        std::vector<Placed> next;
        for (const auto& spot : webViewsOnScreen()) {
            auto it = std::find_if(placed.begin(), placed.end(),
                                   [&](const Placed& p) { return p.view.lock() == spot.view; });
            GtkWidget* clip = nullptr;
            if (it != placed.end()) {
                clip = it->clip;
                placed.erase(it);
            } else {
                clip = gtk_layout_new(nullptr, nullptr);
                gtk_fixed_put(GTK_FIXED(stage), clip, 0, 0);
            }
            const int x = px(spot.clip.origin.x), y = px(spot.clip.origin.y);
            const int w = std::max(1, px(CGRectGetMaxX(spot.clip)) - x);
            const int h = std::max(1, px(CGRectGetMaxY(spot.clip)) - y);
            int oldX = 0, oldY = 0, oldW = 0, oldH = 0;
            gtk_container_child_get(GTK_CONTAINER(stage), clip, "x", &oldX, "y", &oldY, nullptr);
            if (oldX != x || oldY != y) gtk_fixed_move(GTK_FIXED(stage), clip, x, y);
            gtk_widget_get_size_request(clip, &oldW, &oldH);
            if (oldW != w || oldH != h) gtk_widget_set_size_request(clip, w, h);
            spot.view->kvEngine().place(clip, px(spot.rect.origin.x) - x, px(spot.rect.origin.y) - y, s);
            gtk_widget_show(clip);
            next.push_back({spot.view, clip});
        }
        for (auto& gone : placed) releasePlaced(gone);
        placed = std::move(next);
    }
    static void releasePlaced(Placed& p) {
        if (auto view = p.view.lock(); view && view->kvHasEngine() && view->kvEngine().placedIn == p.clip)
            view->kvEngine().unplace();
        gtk_widget_destroy(p.clip);
        p.clip = nullptr;
    }
    void releaseAllPlaced() {
        for (auto& p : placed) releasePlaced(p);
        placed.clear();
    }
    // Whether the keyboard's focus is in a page shown in place: its keys are
    // the page's then.
    bool pageHasFocus() const {
        if (!window) return false;
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
        return focus && WEBKIT_IS_WEB_VIEW(focus);
    }
    CGPoint toScreen(CGPoint pixel) const { return CGPointMake(pixel.x / owner->scale_, pixel.y / owner->scale_); }
    void send(UITouchPhase phase, CGPoint screen) {
        if (!touchWindow || !touch) return;
        const CGRect f = touchWindow->frame();
        const double now = KVClock::monotonicNow();
        touch->kvSet(phase, CGPointMake(screen.x - f.origin.x, screen.y - f.origin.y), now);
        event->kvSetTouches({touch}, now);
        auto keep = touchWindow;
        keep->sendEvent(event);
        if (source) source->markStale();
    }
    void endTouch() {
        touch.reset();
        touchWindow.reset();
        event.reset();
    }
    // The two fingers of a pinch, around `pinchCentre` (screen points).
    std::vector<std::shared_ptr<UITouch>> pinchTouches;
    std::shared_ptr<UIWindow> pinchWindow;
    std::shared_ptr<UIEvent> pinchEvent;
    CGPoint pinchCentre{};
    double pinchScale = 1;
    double zoomCarry = 0;  // Ctrl with smooth scrolling, notches not yet zoomed
    void sendPinch(UITouchPhase phase, double spread) {
        if (!pinchWindow || pinchTouches.size() != 2) return;
        const CGRect f = pinchWindow->frame();
        const double now = KVClock::monotonicNow();
        const CGPoint c = CGPointMake(pinchCentre.x - f.origin.x, pinchCentre.y - f.origin.y);
        pinchTouches[0]->kvSet(phase, CGPointMake(c.x - spread / 2, c.y), now);
        pinchTouches[1]->kvSet(phase, CGPointMake(c.x + spread / 2, c.y), now);
        pinchEvent->kvSetTouches(pinchTouches, now);
        auto keep = pinchWindow;
        keep->sendEvent(pinchEvent);
        if (source) source->markStale();
    }
    // Where the input method shows its candidates: under the first responder.
    void placeInputMethod() {
        auto responder = std::dynamic_pointer_cast<UIView>(UIResponder::currentFirstResponder());
        if (!im || !responder) return;
        auto w = responder->window();
        CGRect r = responder->convertRectToView(responder->bounds(), nullptr);
        if (w) r.origin = CGPointMake(r.origin.x + w->frame().origin.x, r.origin.y + w->frame().origin.y);
        const double s = owner->scale_;
        GdkRectangle area{static_cast<int>(r.origin.x * s), static_cast<int>(r.origin.y * s),
                          static_cast<int>(r.size.width * s), static_cast<int>(r.size.height * s)};
        gtk_im_context_set_cursor_location(im, &area);
    }

    // After work has run on the main loop: a frame only when the picture
    // differs from the one shown (a job that changed nothing visible, a
    // timer's tick on a screen that stands still, costs no frame). While
    // the display's clock draws an animation, it draws this too.
    void refresh() {
        if (!area) return;
        placeWebViews();
        if (tick) return;
        if (!screenAnimates()) {
            auto frame = owner->composeFrame();
            if (frame && shown && samePixels(*frame, *shown)) {
                ++unchanged;
                return;
            }
            next = std::move(frame);
        }
        gtk_widget_queue_draw(area);
    }
    static bool samePixels(const CGContext& a, const CGContext& b) {
        cairo_surface_t* x = cairo_get_target(a.cairo());
        cairo_surface_t* y = cairo_get_target(b.cairo());
        cairo_surface_flush(x);
        cairo_surface_flush(y);
        const int height = cairo_image_surface_get_height(x), stride = cairo_image_surface_get_stride(x);
        if (height != cairo_image_surface_get_height(y) || stride != cairo_image_surface_get_stride(y) ||
            cairo_image_surface_get_width(x) != cairo_image_surface_get_width(y))
            return false;
        return std::memcmp(cairo_image_surface_get_data(x), cairo_image_surface_get_data(y),
                           static_cast<size_t>(height) * static_cast<size_t>(stride)) == 0;
    }

    static gboolean onDraw(GtkWidget*, cairo_t* cr, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        // The picture refresh() found changed, else one drawn now (an
        // exposure, a frame asked for, an animation's tick).
        const auto frame = self->next ? std::move(self->next) : self->owner->composeFrame();
        self->next = nullptr;
        self->shown = frame;
        if (frame) {
            cairo_surface_t* surface = cairo_get_target(frame->cairo());
            cairo_surface_flush(surface);
            cairo_set_source_surface(cr, surface, 0, 0);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_paint(cr);
        }
        ++self->frames;
        // An animation shows its in-between values: a frame follows each
        // tick of the display's clock until none runs.
        if (!self->tick && screenAnimates())
            self->tick = gtk_widget_add_tick_callback(self->area, &Impl::onTick, self, nullptr);
        return TRUE;
    }
    static gboolean onTick(GtkWidget* widget, GdkFrameClock*, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        if (!screenAnimates()) {
            self->tick = 0;
            return G_SOURCE_REMOVE;
        }
        self->placeWebViews();
        gtk_widget_queue_draw(widget);
        return G_SOURCE_CONTINUE;
    }
    static gboolean onMap(GtkWidget*, GdkEvent*, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        self->mapped = true;
        if (self->im) gtk_im_context_set_client_window(self->im, gtk_widget_get_window(self->window));
        self->requestFrame();
        return FALSE;
    }
    static gboolean onButtonPress(GtkWidget*, GdkEventButton* e, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        if (e->type != GDK_BUTTON_PRESS) return TRUE;  // the finger taps again itself
        // A press on the app's picture takes the keyboard back from a page.
        if (self->pageHasFocus()) gtk_window_set_focus(GTK_WINDOW(self->window), nullptr);
        if (e->button == 8) {
            self->owner->goBack();
        } else if (e->button == 1) {
            self->owner->pointerDown(CGPointMake(e->x, e->y));
        }
        return TRUE;
    }
    static gboolean onMotion(GtkWidget*, GdkEventMotion* e, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        if (e->state & GDK_BUTTON1_MASK) self->owner->pointerMove(CGPointMake(e->x, e->y));
        return TRUE;
    }
    static gboolean onButtonRelease(GtkWidget*, GdkEventButton* e, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        if (e->button == 1) self->owner->pointerUp(CGPointMake(e->x, e->y));
        return TRUE;
    }
    static gboolean onTouchpad(GtkWidget*, GdkEvent* event, gpointer data) {
        if (event->type != GDK_TOUCHPAD_PINCH) return FALSE;
        auto* self = static_cast<Impl*>(data);
        const GdkEventTouchpadPinch& e = event->touchpad_pinch;
        switch (e.phase) {
            case GDK_TOUCHPAD_GESTURE_PHASE_BEGIN: self->owner->pinchBegin(CGPointMake(e.x, e.y)); break;
            case GDK_TOUCHPAD_GESTURE_PHASE_UPDATE: self->owner->pinchChange(e.scale); break;
            case GDK_TOUCHPAD_GESTURE_PHASE_END: self->owner->pinchEnd(false); break;
            case GDK_TOUCHPAD_GESTURE_PHASE_CANCEL: self->owner->pinchEnd(true); break;
        }
        return TRUE;
    }
    static gboolean onScroll(GtkWidget*, GdkEventScroll* e, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        if (e->state & GDK_CONTROL_MASK) {
            double notches = 0;
            switch (e->direction) {
                case GDK_SCROLL_UP: notches = -1; break;
                case GDK_SCROLL_DOWN: notches = 1; break;
                case GDK_SCROLL_SMOOTH: notches = e->delta_y; break;
                default: break;
            }
            // A touchpad's smooth scrolling comes in small steps: they add up
            // to a notch before they pinch (a smaller pinch would not pass
            // the recogniser's hysteresis).
            self->zoomCarry += notches;
            if (std::fabs(self->zoomCarry) >= 1) {
                self->owner->zoomWheel(CGPointMake(e->x, e->y), self->zoomCarry);
                self->zoomCarry = 0;
            }
            return TRUE;
        }
        constexpr double step = 60;  // points a wheel notch moves
        CGPoint delta{};
        switch (e->direction) {
            case GDK_SCROLL_UP: delta.y = -step; break;
            case GDK_SCROLL_DOWN: delta.y = step; break;
            case GDK_SCROLL_LEFT: delta.x = -step; break;
            case GDK_SCROLL_RIGHT: delta.x = step; break;
            case GDK_SCROLL_SMOOTH: delta = CGPointMake(e->delta_x * step, e->delta_y * step); break;
        }
        self->owner->wheel(CGPointMake(e->x, e->y), delta);
        return TRUE;
    }
    static gboolean onKeyPress(GtkWidget*, GdkEventKey* e, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        if (e->keyval == GDK_KEY_Escape) {
            self->owner->goBack();
            return TRUE;
        }
        if (self->pageHasFocus()) return FALSE;  // typing into the page
        self->placeInputMethod();
        if (firstResponderInput() && gtk_im_context_filter_keypress(self->im, e)) return TRUE;
        switch (e->keyval) {
            case GDK_KEY_Return:
            case GDK_KEY_KP_Enter: self->owner->pressReturn(); return TRUE;
            case GDK_KEY_BackSpace: self->owner->deleteBackward(); return TRUE;
            default: return FALSE;
        }
    }
    static gboolean onKeyRelease(GtkWidget*, GdkEventKey* e, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        if (self->pageHasFocus()) return FALSE;
        return firstResponderInput() && gtk_im_context_filter_keypress(self->im, e);
    }
    static gboolean onFocusIn(GtkWidget*, GdkEvent*, gpointer data) {
        gtk_im_context_focus_in(static_cast<Impl*>(data)->im);
        return FALSE;
    }
    static gboolean onFocusOut(GtkWidget*, GdkEvent*, gpointer data) {
        gtk_im_context_focus_out(static_cast<Impl*>(data)->im);
        return FALSE;
    }
    static void onCommit(GtkIMContext*, const gchar* text, gpointer data) {
        static_cast<Impl*>(data)->owner->commitText(text ? text : "");
    }
    // The status bar's clock changes once a minute: one frame at each turn
    // of the minute, however idle the app is.
    void scheduleMinute() {
        const double now = KVClock::wallNow();
        const double left = 60.0 - std::fmod(now, 60.0);
        minute = g_timeout_add(static_cast<guint>(std::ceil(left * 1000.0)), &Impl::onMinute, this);
    }
    static gboolean onMinute(gpointer data) {
        auto* self = static_cast<Impl*>(data);
        self->requestFrame();
        self->scheduleMinute();
        return G_SOURCE_REMOVE;
    }
    static void onDestroy(GtkWidget*, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        self->releaseAllPlaced();
        self->window = nullptr;
        self->stage = nullptr;
        self->area = nullptr;
        self->closed = true;
        RunLoop::main().stop();
    }
};

KVWindowHost::KVWindowHost(double scale, std::string title)
    : scale_(std::clamp(scale, KVWindowScaleMin, KVWindowScaleMax)), impl_(std::make_unique<Impl>()) {
    impl_->owner = this;
    impl_->title = std::move(title);
}

KVWindowHost::~KVWindowHost() { close(); }

size_t KVWindowHost::pixelWidth() const {
    return static_cast<size_t>(std::ceil(UIScreen::mainScreen()->bounds().size.width * scale_));
}
size_t KVWindowHost::pixelHeight() const {
    return static_cast<size_t>(std::ceil(UIScreen::mainScreen()->bounds().size.height * scale_));
}

void KVWindowHost::open() {
    if (impl_->window) return;
    kv::webkit::ensureStarted();
    // The window's pixels are its own (the scale above): the display keeps
    // one pixel a point, and pages shown in place are zoomed instead.
    kv::webkit::holdWindowScale(1);
    auto* d = impl_.get();
    d->closed = false;
    d->mapped = false;
    d->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(d->window), d->title.c_str());
    gtk_window_set_resizable(GTK_WINDOW(d->window), FALSE);
    d->area = gtk_drawing_area_new();
    gtk_widget_set_size_request(d->area, static_cast<int>(pixelWidth()), static_cast<int>(pixelHeight()));
    gtk_widget_add_events(d->area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_BUTTON1_MOTION_MASK |
                                       GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_TOUCHPAD_GESTURE_MASK);
    gtk_widget_add_events(d->window, GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK);
    d->stage = gtk_fixed_new();
    gtk_fixed_put(GTK_FIXED(d->stage), d->area, 0, 0);
    gtk_container_add(GTK_CONTAINER(d->window), d->stage);

    d->im = gtk_im_multicontext_new();
    g_signal_connect(d->im, "commit", G_CALLBACK(Impl::onCommit), d);
    g_signal_connect(d->area, "draw", G_CALLBACK(Impl::onDraw), d);
    g_signal_connect(d->area, "button-press-event", G_CALLBACK(Impl::onButtonPress), d);
    g_signal_connect(d->area, "button-release-event", G_CALLBACK(Impl::onButtonRelease), d);
    g_signal_connect(d->area, "motion-notify-event", G_CALLBACK(Impl::onMotion), d);
    g_signal_connect(d->area, "scroll-event", G_CALLBACK(Impl::onScroll), d);
    g_signal_connect(d->area, "event", G_CALLBACK(Impl::onTouchpad), d);
    g_signal_connect(d->window, "map-event", G_CALLBACK(Impl::onMap), d);
    g_signal_connect(d->window, "key-press-event", G_CALLBACK(Impl::onKeyPress), d);
    g_signal_connect(d->window, "key-release-event", G_CALLBACK(Impl::onKeyRelease), d);
    g_signal_connect(d->window, "focus-in-event", G_CALLBACK(Impl::onFocusIn), d);
    g_signal_connect(d->window, "focus-out-event", G_CALLBACK(Impl::onFocusOut), d);
    g_signal_connect(d->window, "destroy", G_CALLBACK(Impl::onDestroy), d);

    // The run loop's waits now ask for frames when work has run.
    if (!d->source) {
        auto inner = RunLoop::main().eventSource();
        d->source = std::make_shared<RedrawingEventSource>(inner, [d] { d->refresh(); });
        RunLoop::main().setEventSource(d->source);
    }
    d->scheduleMinute();
    gtk_widget_show_all(d->window);
}

void KVWindowHost::close() {
    auto* d = impl_.get();
    pointerCancel();
    if (d->minute) g_source_remove(d->minute);
    d->minute = 0;
    if (d->window) {
        GtkWidget* w = d->window;
        if (d->tick) gtk_widget_remove_tick_callback(d->area, d->tick);
        d->tick = 0;
        g_signal_handlers_disconnect_by_data(w, d);
        g_signal_handlers_disconnect_by_data(d->area, d);
        d->releaseAllPlaced();
        d->window = nullptr;
        d->stage = nullptr;
        d->area = nullptr;
        d->shown = nullptr;
        d->next = nullptr;
        gtk_widget_destroy(w);
        d->closed = true;
    }
    if (d->im) {
        g_signal_handlers_disconnect_by_data(d->im, d);
        g_object_unref(d->im);
        d->im = nullptr;
    }
    if (d->source) {
        if (RunLoop::main().eventSource() == d->source) RunLoop::main().setEventSource(d->source->inner());
        d->source.reset();
    }
    d->mapped = false;
    kv::webkit::releaseWindowScale();
}

bool KVWindowHost::isOpen() const { return impl_->window != nullptr; }
bool KVWindowHost::isMapped() const { return impl_->window && impl_->mapped; }
bool KVWindowHost::wasClosed() const { return impl_->closed; }
size_t KVWindowHost::framesDrawn() const { return impl_->frames; }
size_t KVWindowHost::unchangedPictures() const { return impl_->unchanged; }
void KVWindowHost::requestFrame() { impl_->requestFrame(); }
void KVWindowHost::syncDisplay() const {
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_sync(display);
}

unsigned long KVWindowHost::xWindow() const {
    if (!impl_->window) return 0;
    GdkWindow* w = gtk_widget_get_window(impl_->window);
    return w && GDK_IS_X11_WINDOW(w) ? gdk_x11_window_get_xid(w) : 0;
}

CGContextRef KVWindowHost::composeFrame() const {
    auto context = KVRenderScreenToContext(scale_);
    if (context) drawChrome(context);
    return context;
}

void KVWindowHost::drawChrome(const CGContextRef& context) {
    if (!context) return;
    const auto profile = KVDeviceProfile::current();
    const CGRect screen = UIScreen::mainScreen()->bounds();
    cairo_t* cr = context->cairo();
    cairo_save(cr);
    const bool light = UIApplication::statusBarStyle() == UIStatusBarStyle::LightContent;
    const double ink = light ? 1.0 : 0.0;

    // The keyboard's place: the screens move out of its way, so it is shown
    // where it is, a plain panel (typing comes from the desktop's keyboard).
    if (const auto keyboard = KVCurrentKeyboard(); keyboard.visible && keyboard.frame.size.height > 0) {
        const CGRect k = keyboard.frame;
        cairo_rectangle(cr, k.origin.x, k.origin.y, k.size.width, k.size.height);
        cairo_set_source_rgb(cr, 0.82, 0.83, 0.86);
        cairo_fill(cr);
    }

    if (profile.statusBarHeight > 0) {
        const double mid = profile.statusBarHeight / 2 + (profile.safeAreaTop > 20 ? 3 : 0);
        const std::time_t now = static_cast<std::time_t>(KVClock::wallNow());
        std::tm local{};
        localtime_r(&now, &local);
        char clock[8];
        std::strftime(clock, sizeof clock, "%H:%M", &local);
        cairo_set_source_rgb(cr, ink, ink, ink);
        drawText(cr, clock, 24, mid, 15, false);
        // The battery: an outline, its level and the terminal.
        const double bw = 24, bh = 11.5, bx = screen.size.width - 22 - bw, by = mid - bh / 2;
        roundedRect(cr, bx, by, bw, bh, 3);
        cairo_set_line_width(cr, 1);
        cairo_set_source_rgba(cr, ink, ink, ink, 0.4);
        cairo_stroke(cr);
        roundedRect(cr, bx + 2, by + 2, bw - 4, bh - 4, 1.5);
        cairo_set_source_rgb(cr, ink, ink, ink);
        cairo_fill(cr);
        cairo_rectangle(cr, bx + bw + 1, by + 3.5, 1.5, bh - 7);
        cairo_fill(cr);
    }
    // The home indicator of a phone without a home button.
    if (profile.safeAreaBottom > 0) {
        const double w = std::min(134.0, screen.size.width * 0.36), h = 5;
        roundedRect(cr, (screen.size.width - w) / 2, screen.size.height - 8 - h, w, h, h / 2);
        cairo_set_source_rgb(cr, ink, ink, ink);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// ------------------------------------------------------------ input

void KVWindowHost::pointerDown(CGPoint pixel) {
    auto* d = impl_.get();
    if (d->touch) pointerCancel();
    const CGPoint screen = d->toScreen(pixel);
    d->touchWindow = windowAt(screen);
    if (!d->touchWindow) d->touchWindow = keyWindow();
    if (!d->touchWindow) return;
    d->touch = std::make_shared<UITouch>();
    d->touch->kvSetWindow(d->touchWindow);
    d->event = std::make_shared<UIEvent>();
    d->send(UITouchPhase::Began, screen);
}

void KVWindowHost::pointerMove(CGPoint pixel) { impl_->send(UITouchPhase::Moved, impl_->toScreen(pixel)); }

void KVWindowHost::pointerUp(CGPoint pixel) {
    auto* d = impl_.get();
    if (!d->touch) return;
    d->send(UITouchPhase::Ended, d->toScreen(pixel));
    d->endTouch();
}

void KVWindowHost::pointerCancel() {
    auto* d = impl_.get();
    if (!d->touch) return;
    const CGRect f = d->touchWindow->frame();
    const CGPoint last = d->touch->kvWindowLocation();
    d->send(UITouchPhase::Cancelled, CGPointMake(last.x + f.origin.x, last.y + f.origin.y));
    d->endTouch();
}

bool KVWindowHost::wheel(CGPoint pixel, CGPoint delta) {
    const CGPoint screen = impl_->toScreen(pixel);
    auto window = windowAt(screen);
    if (!window) return false;
    const CGRect f = window->frame();
    auto hit = window->hitTest(CGPointMake(screen.x - f.origin.x, screen.y - f.origin.y), nullptr);
    for (UIView* v = hit.get(); v; v = v->kvSuperview()) {
        auto* scroll = dynamic_cast<UIScrollView*>(v);
        if (!scroll || !scroll->isScrollEnabled()) continue;
        const UIEdgeInsets inset = scroll->adjustedContentInset();
        const CGSize size = scroll->contentSize(), box = scroll->bounds().size;
        const auto clampAxis = [](double value, double low, double high) { return std::max(low, std::min(value, std::max(low, high))); };
        const CGPoint from = scroll->contentOffset();
        const CGPoint to = CGPointMake(
            clampAxis(from.x + delta.x, -inset.left, size.width + inset.right - box.width),
            clampAxis(from.y + delta.y, -inset.top, size.height + inset.bottom - box.height));
        // A view that cannot move this way hands the wheel to the one around it.
        if (to.x == from.x && to.y == from.y) continue;
        scroll->setContentOffset(to, false);
        if (impl_->source) impl_->source->markStale();
        impl_->requestFrame();
        return true;
    }
    return false;
}

void KVWindowHost::pinchBegin(CGPoint pixel) {
    auto* d = impl_.get();
    pointerCancel();
    pinchEnd(true);
    d->pinchCentre = d->toScreen(pixel);
    d->pinchWindow = windowAt(d->pinchCentre);
    if (!d->pinchWindow) d->pinchWindow = keyWindow();
    if (!d->pinchWindow) return;
    d->pinchTouches = {std::make_shared<UITouch>(), std::make_shared<UITouch>()};
    for (const auto& t : d->pinchTouches) t->kvSetWindow(d->pinchWindow);
    d->pinchEvent = std::make_shared<UIEvent>();
    d->pinchScale = 1;
    d->sendPinch(UITouchPhase::Began, kPinchSpread);
    impl_->requestFrame();
}

void KVWindowHost::pinchChange(double scale) {
    auto* d = impl_.get();
    if (d->pinchTouches.empty() || !(scale > 0)) return;
    d->pinchScale = scale;
    d->sendPinch(UITouchPhase::Moved, kPinchSpread * scale);
    impl_->requestFrame();
}

void KVWindowHost::pinchEnd(bool cancelled) {
    auto* d = impl_.get();
    if (d->pinchTouches.empty()) return;
    d->sendPinch(cancelled ? UITouchPhase::Cancelled : UITouchPhase::Ended, kPinchSpread * d->pinchScale);
    d->pinchTouches.clear();
    d->pinchWindow.reset();
    d->pinchEvent.reset();
    impl_->requestFrame();
}

void KVWindowHost::zoomWheel(CGPoint pixel, double notches) {
    const double target = std::pow(kWheelZoomStep, -notches);
    pinchBegin(pixel);
    // The fingers move in a few steps, as a person's would.
    constexpr int steps = 4;
    for (int i = 1; i <= steps; ++i) pinchChange(1 + (target - 1) * i / steps);
    pinchEnd(false);
}

bool KVWindowHost::goBack() {
    auto nav = backStack();
    if (!nav) return false;
    nav->popViewControllerAnimated(true);
    impl_->requestFrame();
    return true;
}

namespace {
// Hands the first responder's key input to `edit`; false when none takes keys.
bool editFirstResponder(const std::function<void(UIKeyInput&)>& edit) {
    auto* input = firstResponderInput();
    if (!input) return false;
    edit(*input);
    return true;
}
}  // namespace

bool KVWindowHost::commitText(const std::string& text) {
    if (text.empty() || !editFirstResponder([&](UIKeyInput& input) { input.insertText(text); })) return false;
    impl_->requestFrame();
    return true;
}

bool KVWindowHost::pressReturn() {
    if (!editFirstResponder([](UIKeyInput& input) { input.kvReturnKey(); })) return false;
    impl_->requestFrame();
    return true;
}

bool KVWindowHost::deleteBackward() {
    if (!editFirstResponder([](UIKeyInput& input) { input.deleteBackward(); })) return false;
    impl_->requestFrame();
    return true;
}

// ------------------------------------------------------------ the app

int KVWindowApplicationMain(const std::string& delegateClassName, double scale) {
    RunLoop::main().adoptCurrentThreadAsMain();
    KVWindowHost host(scale);
    host.open();
    auto app = UIApplication::launch(delegateClassName);
    if (!app) return 1;
    // Until the person closes the window (or the app asks to exit).
    RunLoop::main().run();
    host.close();
    app->terminate();
    RunLoop::main().runUntilIdle(5.0);
    const int status = app->exitRequests() > 0 ? app->lastExitCode() : 0;
    // The app's screens go now, while what their destructors use (the log,
    // its settings) is still there: left to the end of the process, the
    // shared application would be released among the static objects, after
    // some of those, and a screen's last log line would read a released one.
    app.reset();
    UIApplication::resetForTesting();
    RunLoop::main().runUntilIdle(5.0);
    return status;
}

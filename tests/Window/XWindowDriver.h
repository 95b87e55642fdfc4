// Drives a KVWindowHost through the X server as a person's mouse and
// keyboard would (XTest), and reads the window's pixels back (XGetImage).
#pragma once

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "UIKit/KVTestDriver.h"
#include "UIKit/UIView.h"
#include "UIKit/UIWindow.h"
#include "Window/KVWindowHost.h"

// Last: Xlib's macros (None, Status, Bool) clash with names of the platform.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace kvwindowtest {

// The server's pixels of an X window, as 0xRRGGBB.
struct XPicture {
    XImage* image = nullptr;
    ~XPicture() {
        if (image) XDestroyImage(image);
    }
    unsigned long at(int x, int y) const { return XGetPixel(image, x, y) & 0xffffff; }
};

inline unsigned long contextPixel(const CGContextRef& context, int x, int y) {
    cairo_surface_t* s = cairo_get_target(context->cairo());
    cairo_surface_flush(s);
    const auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xffffff;
}

inline int channelDistance(unsigned long a, unsigned long b) {
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8)
        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)));
    return worst;
}

// The window and an X connection of the test's own. Call openWindow once
// the screen's views exist, closeWindow at the end.
class XWindowDriver {
protected:
    void openWindow(double scale = 1.0) {
        host_ = std::make_unique<KVWindowHost>(scale, "window test");
        host_->open();
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr) << "no X display";
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(display_, &event, &error, &major, &minor)) << "the X server has no XTest";
        ASSERT_TRUE(KVTestDriver::runUntil([&] { return host_->isMapped() && host_->framesDrawn() > 0; }))
            << "the window was never mapped and drawn";
        // What a window manager would do: the window takes the keyboard.
        XSetInputFocus(display_, host_->xWindow(), RevertToParent, CurrentTime);
        XSync(display_, False);
    }
    void closeWindow() {
        if (display_) {
            XTestFakeButtonEvent(display_, 1, False, CurrentTime);
            XCloseDisplay(display_);
            display_ = nullptr;
        }
        host_.reset();
    }

    // A point of the screen in root-window pixels.
    std::pair<int, int> root(CGPoint screenPoint) const {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display_, host_->xWindow(), DefaultRootWindow(display_),
                              static_cast<int>(std::lround(screenPoint.x * host_->scale())),
                              static_cast<int>(std::lround(screenPoint.y * host_->scale())), &x, &y, &child);
        return {x, y};
    }
    // The middle of a view in screen points (its window may be an overlay).
    static CGPoint centre(const std::shared_ptr<UIView>& view) {
        CGRect r = view->convertRectToView(view->bounds(), nullptr);
        if (auto w = view->window()) r.origin = CGPointMake(r.origin.x + w->frame().origin.x, r.origin.y + w->frame().origin.y);
        return CGPointMake(CGRectGetMidX(r), CGRectGetMidY(r));
    }
    void moveTo(CGPoint p) {
        const auto [x, y] = root(p);
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    }
    void click(CGPoint p, unsigned button = 1) {
        moveTo(p);
        XTestFakeButtonEvent(display_, button, True, CurrentTime);
        XTestFakeButtonEvent(display_, button, False, CurrentTime);
        XFlush(display_);
    }
    void click(const std::shared_ptr<UIView>& view) {
        ASSERT_TRUE(view);
        click(centre(view));
    }
    void key(KeySym sym) {
        const KeyCode code = XKeysymToKeycode(display_, sym);
        ASSERT_NE(code, 0) << "no key for " << sym;
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XFlush(display_);
    }
    // Types digits and ASCII letters key by key.
    void type(const std::string& text) {
        for (char c : text) key(static_cast<KeySym>(static_cast<unsigned char>(c)));
    }
    // Waits for `done`, letting animations and transitions finish on the
    // manual clock between turns.
    bool waitFor(const std::function<bool()>& done, double realSeconds = 10) {
        return KVTestDriver::runUntil(
            [&] {
                if (done()) return true;
                driver_.settle(1);
                return done();
            },
            realSeconds);
    }
    // A frame drawn after everything so far, then read back from the server.
    XPicture shot() {
        const size_t before = host_->framesDrawn();
        host_->requestFrame();
        EXPECT_TRUE(KVTestDriver::runUntil([&] { return host_->framesDrawn() > before; })) << "no frame was drawn";
        host_->syncDisplay();
        XPicture picture;
        picture.image = XGetImage(display_, host_->xWindow(), 0, 0, static_cast<unsigned>(host_->pixelWidth()),
                                  static_cast<unsigned>(host_->pixelHeight()), AllPlanes, ZPixmap);
        return picture;
    }
    // Pixels of the picture that differ from the context by more than a
    // rounding's worth, in the rows [top, bottom).
    static size_t differing(const XPicture& picture, const CGContextRef& context, int top, int bottom) {
        size_t count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < picture.image->width; ++x)
                if (channelDistance(picture.at(x, y), contextPixel(context, x, y)) > 6) ++count;
        return count;
    }

    KVTestDriver driver_;
    std::unique_ptr<KVWindowHost> host_;
    Display* display_ = nullptr;
};

}  // namespace kvwindowtest

// The window on a real X server (the private one the engine starts when the
// process has no display): X events made with XTest reach the screen as a
// person's touches, wheel, keys and typing, and the window's pixels read
// back from the server are the renderer's picture.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "UIKit/KVDeviceProfile.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/KVViewRenderer.h"
#include "UIKit/UIKit.h"
#include "Window/KVWindowHost.h"

// Last: Xlib's macros (None, Status, Bool) clash with names of the platform.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

class ReturnRecorder : public UITextFieldDelegate {
public:
    int returns = 0;
    bool textFieldShouldReturn(UITextField*) override {
        ++returns;
        return true;
    }
};

// Two tabs; the first a navigation stack whose root has a push button, a
// text field and a scroll view taller than the screen.
struct Screen {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UITabBarController> tabs;
    std::shared_ptr<UINavigationController> nav;
    std::shared_ptr<UIButton> push;
    std::shared_ptr<UITextField> field;
    std::shared_ptr<UIScrollView> scroll;
    std::shared_ptr<ReturnRecorder> recorder = std::make_shared<ReturnRecorder>();

    Screen() {
        auto root = std::make_shared<UIViewController>();
        root->setTitle("First");
        root->view()->setBackgroundColor(UIColor::whiteColor());
        push = UIButton::buttonWithType(UIButtonType::System);
        push->setTitle("Push", UIControlStateNormal);
        push->setFrame(CGRectMake(20, 110, 160, 44));
        push->setBackgroundColor(UIColor::colorWithRed(0.9, 0.3, 0.2, 1));
        root->view()->addSubview(push);
        field = std::make_shared<UITextField>();
        field->setFrame(CGRectMake(20, 170, 300, 40));
        field->setPlaceholder("Mobile");
        field->setBackgroundColor(UIColor::colorWithRed(0.93, 0.93, 0.97, 1));
        field->setDelegate(recorder);
        root->view()->addSubview(field);
        scroll = std::make_shared<UIScrollView>(CGRectMake(20, 230, 335, 300));
        scroll->setBackgroundColor(UIColor::colorWithRed(0.2, 0.5, 0.8, 1));
        scroll->setContentSize(CGSizeMake(335, 1200));
        auto stripe = std::make_shared<UIView>(CGRectMake(0, 100, 335, 40));
        stripe->setBackgroundColor(UIColor::yellowColor());
        scroll->addSubview(stripe);
        root->view()->addSubview(scroll);
        nav = std::make_shared<UINavigationController>(root);
        nav->setTitle("First");
        auto second = std::make_shared<UIViewController>();
        second->setTitle("Second");
        second->view()->setBackgroundColor(UIColor::colorWithRed(0.3, 0.7, 0.4, 1));
        tabs = std::make_shared<UITabBarController>();
        tabs->setViewControllers({nav, second});
        window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
    }
};

// The server's pixels of an X window, as 0xRRGGBB.
struct XPicture {
    XImage* image = nullptr;
    ~XPicture() {
        if (image) XDestroyImage(image);
    }
    unsigned long at(int x, int y) const { return XGetPixel(image, x, y) & 0xffffff; }
};

unsigned long contextPixel(const CGContextRef& context, int x, int y) {
    cairo_surface_t* s = cairo_get_target(context->cairo());
    cairo_surface_flush(s);
    const auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xffffff;
}

int channelDistance(unsigned long a, unsigned long b) {
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8)
        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)));
    return worst;
}

class WindowHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        host_ = std::make_unique<KVWindowHost>(1.0, "window test");
        host_->open();
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr) << "no X display";
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(display_, &event, &error, &major, &minor)) << "the X server has no XTest";
        screen_ = std::make_unique<Screen>();
        ASSERT_TRUE(KVTestDriver::runUntil([&] { return host_->isMapped() && host_->framesDrawn() > 0; }))
            << "the window was never mapped and drawn";
        // What a window manager would do: the window takes the keyboard.
        XSetInputFocus(display_, host_->xWindow(), RevertToParent, CurrentTime);
        XSync(display_, False);
    }
    void TearDown() override {
        if (display_) {
            XTestFakeButtonEvent(display_, 1, False, CurrentTime);
            XCloseDisplay(display_);
        }
        screen_.reset();
        host_.reset();
        KVTestDriver::resetUIState();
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
    static CGPoint centre(const std::shared_ptr<UIView>& view) {
        const CGRect r = view->convertRectToView(view->bounds(), nullptr);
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
    void key(KeySym sym) {
        const KeyCode code = XKeysymToKeycode(display_, sym);
        ASSERT_NE(code, 0) << "no key for " << sym;
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XFlush(display_);
    }
    // Waits for `done`, letting animations and transitions finish on the
    // manual clock between turns.
    bool waitFor(const std::function<bool()>& done) {
        return KVTestDriver::runUntil([&] {
            if (done()) return true;
            driver_.settle(1);
            return done();
        });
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
    std::unique_ptr<Screen> screen_;
};

TEST_F(WindowHostTest, ClicksTapAndEscapeOrTheBackButtonGoesBack) {
    auto pushed = std::make_shared<UIViewController>();
    pushed->setTitle("Pushed");
    pushed->view()->setBackgroundColor(UIColor::whiteColor());
    screen_->push->addActionForControlEvents(
        [&](UIControl&) { screen_->nav->pushViewController(pushed, true); }, UIControlEventTouchUpInside);

    click(centre(screen_->push));
    ASSERT_TRUE(waitFor([&] { return screen_->nav->topViewController() == pushed; })) << "the click did not tap";
    key(XK_Escape);
    ASSERT_TRUE(waitFor([&] { return screen_->nav->viewControllers().size() == 1; })) << "Escape did not go back";

    // The mouse's back button does the same; at the root it does nothing.
    click(centre(screen_->push));
    ASSERT_TRUE(waitFor([&] { return screen_->nav->topViewController() == pushed; }));
    click(CGPointMake(200, 400), 8);
    ASSERT_TRUE(waitFor([&] { return screen_->nav->viewControllers().size() == 1; }));
    EXPECT_FALSE(host_->goBack());

    // A press dragged off the button and released there is no tap.
    int taps = 0;
    screen_->push->addActionForControlEvents([&](UIControl&) { ++taps; }, UIControlEventTouchUpInside);
    moveTo(centre(screen_->push));
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    moveTo(CGPointMake(300, 600));
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XFlush(display_);
    const size_t before = host_->framesDrawn();
    ASSERT_TRUE(waitFor([&] { return host_->framesDrawn() > before; }));
    driver_.settle(1);
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(screen_->nav->viewControllers().size(), 1u);

    // The tab bar switches by a click on the title.
    auto second = driver_.findByText("Second");
    ASSERT_TRUE(second);
    click(centre(second));
    ASSERT_TRUE(waitFor([&] { return screen_->tabs->selectedIndex() == 1; })) << "the tab did not switch";
}

TEST_F(WindowHostTest, KeysTypeThroughTheInputMethodIntoTheFirstResponder) {
    click(centre(screen_->field));
    ASSERT_TRUE(waitFor([&] { return screen_->field->isFirstResponder(); }));
    for (KeySym k : {XK_1, XK_3, XK_8, XK_a}) key(k);
    ASSERT_TRUE(waitFor([&] { return screen_->field->text() == "138a"; })) << screen_->field->text();
    key(XK_BackSpace);
    ASSERT_TRUE(waitFor([&] { return screen_->field->text() == "138"; })) << screen_->field->text();
    key(XK_Return);
    ASSERT_TRUE(waitFor([&] { return screen_->recorder->returns == 1; }));

    // Text an input method composes arrives whole, as the commit hands it.
    EXPECT_TRUE(host_->commitText("你好"));
    EXPECT_EQ(screen_->field->text(), "138你好");
    // With no first responder nothing takes keys.
    screen_->field->resignFirstResponder();
    EXPECT_FALSE(host_->commitText("x"));
    EXPECT_FALSE(host_->pressReturn());
}

TEST_F(WindowHostTest, TheWheelScrollsTheScrollViewUnderThePointerWithinItsContent) {
    moveTo(centre(screen_->scroll));
    XTestFakeButtonEvent(display_, 5, True, CurrentTime);
    XTestFakeButtonEvent(display_, 5, False, CurrentTime);
    XFlush(display_);
    ASSERT_TRUE(waitFor([&] { return screen_->scroll->contentOffset().y > 0; })) << "the wheel did not scroll";

    // It stops at the content's ends; outside a scroll view it does nothing.
    const CGPoint at = centre(screen_->scroll);
    for (int i = 0; i < 40; ++i) host_->wheel(at, CGPointMake(0, 60));
    EXPECT_EQ(screen_->scroll->contentOffset().y, 1200 - 300);
    for (int i = 0; i < 40; ++i) host_->wheel(at, CGPointMake(0, -60));
    EXPECT_EQ(screen_->scroll->contentOffset().y, 0);
    EXPECT_FALSE(host_->wheel(at, CGPointMake(0, -60))) << "already at the top";
    EXPECT_FALSE(host_->wheel(centre(screen_->push), CGPointMake(0, 60)));
}

TEST_F(WindowHostTest, TheServersPixelsAreTheRenderersPictureWithTheDevicesChrome) {
    screen_->scroll->setContentOffset(CGPointMake(0, 80));
    const auto picture = shot();
    ASSERT_TRUE(picture.image);
    const auto profile = KVDeviceProfile::current();
    const int height = static_cast<int>(host_->pixelHeight());
    const int top = static_cast<int>(profile.statusBarHeight), bottom = height - static_cast<int>(profile.safeAreaBottom);

    // Between the status bar and the home indicator: the renderer's picture.
    const auto rendered = KVRenderScreenToContext(host_->scale());
    ASSERT_TRUE(rendered);
    EXPECT_EQ(differing(picture, rendered, top, bottom), 0u);
    if (const char* dir = std::getenv("KV_WINDOW_DEBUG")) {
        auto out = CGContext::create(picture.image->width, picture.image->height, 1);
        cairo_surface_t* s = cairo_get_target(out->cairo());
        for (int y = 0; y < picture.image->height; ++y)
            for (int x = 0; x < picture.image->width; ++x)
                reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s))[x] = 0xff000000u | picture.at(x, y);
        cairo_surface_mark_dirty(s);
        KVWritePNGFile(out, std::string(dir) + "/x.png");
        KVWritePNGFile(rendered, std::string(dir) + "/r.png");
    }
    // The whole window: that picture with the chrome drawn over it.
    const auto composed = host_->composeFrame();
    EXPECT_LE(differing(picture, composed, 0, height), 20u) << "text edges may round apart, nothing more";
    // The chrome is there: the home indicator's middle is dark, the status
    // bar has the clock's ink, where the renderer alone has neither.
    const int mid = static_cast<int>(host_->pixelWidth()) / 2;
    EXPECT_LT(channelDistance(picture.at(mid, height - 10), 0x000000), 40);
    EXPECT_GT(channelDistance(contextPixel(rendered, mid, height - 10), 0x000000), 40);
    size_t ink = 0;
    for (int y = 0; y < top; ++y)
        for (int x = 0; x < 80; ++x)
            if (picture.at(x, y) != contextPixel(rendered, x, y)) ++ink;
    EXPECT_GT(ink, 20u) << "no clock in the status bar";
}

TEST_F(WindowHostTest, FramesFollowChangesAndKeepComingWhileAnAnimationRuns) {
    // A change made by work on the main queue is drawn without being asked.
    size_t before = host_->framesDrawn();
    dispatch_async(dispatch_get_main_queue(), [&] { screen_->push->setBackgroundColor(UIColor::blueColor()); });
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return host_->framesDrawn() > before; }));
    const auto picture = shot();
    const CGPoint p = centre(screen_->push);
    EXPECT_EQ(picture.at(static_cast<int>(p.x) - 70, static_cast<int>(p.y)), 0x0000ffu);

    // While a layer animates (started, as animations are, by work on the
    // main queue), each tick of the display's clock draws a frame.
    auto fade = CABasicAnimation::animationWithKeyPath("opacity");
    fade->setFromValue(CAValue(0.0));
    fade->setToValue(CAValue(1.0));
    fade->setDuration(5);
    before = host_->framesDrawn();
    dispatch_async(dispatch_get_main_queue(), [&] { screen_->push->layer()->addAnimation(fade, "fade"); });
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return host_->framesDrawn() > before + 3; }))
        << "the animation was not redrawn frame after frame";
}

TEST(WindowScaleSetting, AcceptsNumbersFromAQuarterToFour) {
    struct Case {
        const char* text;
        std::optional<double> scale;
    } cases[] = {
        {"1", 1.0}, {"0.5", 0.5}, {"0.25", 0.25}, {"4", 4.0}, {"2.5", 2.5},
        {"", std::nullopt}, {"0.2", std::nullopt}, {"4.01", std::nullopt}, {"-1", std::nullopt},
        {"2x", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(KVWindowScaleFromText(c.text), c.scale) << "\"" << c.text << "\"";
}

}  // namespace

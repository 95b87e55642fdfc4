// The window on a real X server (the private one the engine starts when the
// process has no display): X events made with XTest reach the screen as a
// person's touches, wheel, keys and typing, and the window's pixels read
// back from the server are the renderer's picture.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "UIKit/KVDeviceProfile.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/KVViewRenderer.h"
#include "UIKit/UIKit.h"
#include "WebKit/KVWebEngineLoader.h"
#include "Window/KVWindowHost.h"

#include "Window/XWindowDriver.h"

namespace {

using namespace kvwindowtest;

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

class WindowHostTest : public ::testing::Test, protected kvwindowtest::XWindowDriver {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        screen_ = std::make_unique<Screen>();
        openWindow();
    }
    void TearDown() override {
        closeWindow();
        screen_.reset();
        KVTestDriver::resetUIState();
    }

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
    // Handled once the loop has looked at the picture again (a frame, or
    // none when the touch left it as it was).
    const size_t before = host_->framesDrawn(), unchanged = host_->unchangedPictures();
    ASSERT_TRUE(waitFor([&] { return host_->framesDrawn() > before || host_->unchangedPictures() > unchanged; }));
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

// Offers a view of the scroll view for zooming.
class ZoomTarget : public NSObject, public UIScrollViewDelegate {
public:
    std::shared_ptr<UIView> view;
    std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView*) override { return view; }
};

// Ctrl with the wheel pinches around the pointer, 10 % a notch (up zooms
// in), and the touchpad's pinch follows its scale; both through the scroll
// view's own pinch, so they stop at its limits.
TEST_F(WindowHostTest, CtrlWithTheWheelAndTheTouchpadsPinchZoomTheScrollViewUnderThePointer) {
    auto& scroll = *screen_->scroll;
    auto target = std::make_shared<ZoomTarget>();
    target->view = scroll.subviews().front();  // the stripe
    scroll.setDelegate(target);
    scroll.setMinimumZoomScale(0.5);
    scroll.setMaximumZoomScale(2);
    const CGPoint at = centre(screen_->scroll);
    moveTo(at);
    const KeyCode control = XKeysymToKeycode(display_, XK_Control_L);
    ASSERT_NE(control, 0);
    XTestFakeKeyEvent(display_, control, True, CurrentTime);
    for (int i = 0; i < 2; ++i) {
        XTestFakeButtonEvent(display_, 4, True, CurrentTime);
        XTestFakeButtonEvent(display_, 4, False, CurrentTime);
    }
    XTestFakeKeyEvent(display_, control, False, CurrentTime);
    XFlush(display_);
    ASSERT_TRUE(waitFor([&] { return scroll.zoomScale() > 1.2; })) << "Ctrl with the wheel did not zoom";
    EXPECT_NEAR(scroll.zoomScale(), 1.21, 1e-9) << "two notches up";
    EXPECT_NEAR(target->view->bounds().size.width, 335 * 1.21, 1e-6);
    EXPECT_EQ(scroll.contentOffset().y, scroll.kvMinimumContentOffset().y) << "zooming is no scrolling";

    host_->zoomWheel(at, 1);
    EXPECT_NEAR(scroll.zoomScale(), 1.1, 1e-9) << "one notch down";

    const CGPoint pixel = CGPointMake(at.x * host_->scale(), at.y * host_->scale());
    host_->pinchBegin(pixel);
    host_->pinchChange(1.5);
    host_->pinchChange(3);
    host_->pinchEnd();
    EXPECT_EQ(scroll.zoomScale(), 2) << "the touchpad's pinch stops at the maximum";
    host_->pinchBegin(pixel);
    host_->pinchChange(0.1);
    host_->pinchEnd(true);
    EXPECT_EQ(scroll.zoomScale(), 0.5) << "and at the minimum";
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
    // Work that leaves the picture as it is draws no frame (a clock's tick,
    // an answer that changes nothing on screen).
    size_t unchanged = host_->unchangedPictures();
    dispatch_async(dispatch_get_main_queue(), [&] { screen_->push->setBackgroundColor(screen_->push->backgroundColor()); });
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return host_->unchangedPictures() > unchanged; }))
        << "work that changed nothing asked for a frame";

    // A change made by work on the main queue is drawn without being asked.
    size_t before = host_->framesDrawn();
    unchanged = host_->unchangedPictures();
    dispatch_async(dispatch_get_main_queue(), [&] { screen_->push->setBackgroundColor(UIColor::blueColor()); });
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return host_->framesDrawn() > before; }));
    EXPECT_EQ(host_->unchangedPictures(), unchanged);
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

TEST_F(WindowHostTest, AtAnotherScaleTheWindowIsSmallerAndClicksLandOnTheSameViews) {
    closeWindow();
    openWindow(0.5);
    EXPECT_EQ(host_->pixelWidth(), 188u) << "375 points at half a pixel each, rounded up";
    EXPECT_EQ(host_->pixelHeight(), 406u);
    int taps = 0;
    screen_->push->addActionForControlEvents([&](UIControl&) { ++taps; }, UIControlEventTouchUpInside);
    click(centre(screen_->push));
    ASSERT_TRUE(waitFor([&] { return taps == 1; })) << "the click missed the button";
    const auto picture = shot();
    ASSERT_TRUE(picture.image);
    const int top = static_cast<int>(KVDeviceProfile::current().statusBarHeight * 0.5);
    EXPECT_EQ(differing(picture, KVRenderScreenToContext(0.5), top, 350), 0u);
}

// GTK comes with the web engine, loaded on the window's first GTK call: a
// program that links the window maps none of it until a window opens
// (sanitized builds link the engine, and so GTK, from the start).
TEST(WindowToolkitLoading, OpeningTheFirstWindowLoadsGTK) {
    const auto gtkMapped = [] {
        void* gtk = dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (gtk) dlclose(gtk);
        return gtk != nullptr;
    };
    KVTestDriver::prepareEnvironment();
    EXPECT_EQ(gtkMapped(), kv::webkit::engineLinked());
    KVWindowHost host(0.5);
    host.open();
    EXPECT_TRUE(gtkMapped());
    EXPECT_TRUE(host.isOpen());
    host.close();
    EXPECT_FALSE(host.isOpen());
    KVTestDriver::resetUIState();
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

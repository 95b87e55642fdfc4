/*
 * Checks a modal window that keeps itself alive while it is shown, so callers may drop it right
 * after show(). show() makes the window key and visible and then runs the show hook; hide() passes
 * a completion to the hide hook, and only that completion hides the window and ends its hold on
 * itself. The tests follow ownership with weak pointers and compare against an ordinary app window
 * that the fixture makes key first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UIKit/KVTestDriver.h"
#include "LWUI/Modal/LWModalWindow.h"
#include "UIKit/UIKit.h"

namespace {

// Compares by identity with the list of visible windows, so it tells whether this very window is
// listed, whatever its own hidden flag says.
bool onScreen(const std::shared_ptr<UIWindow>& window) {
    const auto visible = UIWindow::kvVisibleWindows();
    return std::find(visible.begin(), visible.end(), window) != visible.end();
}

// Records what its hooks see, and keeps the hide completion instead of
// running it, as a subclass whose hide animation never ends would.
class StalledWindow : public LWModalWindow {
    OBJC_CLASS(StalledWindow, LWModalWindow)
public:
    // Notes the window's state on entry, which is how a test can tell that the window is already
    // key and visible when the hook runs. The completion is tested before it is moved on, because
    // a moved-from std::function has no specified content.
    void showAnimationWithCompletionBlock(std::function<void()> completion) override {
        log.push_back(std::string("show key=") + (isKeyWindow() ? "1" : "0") + " hidden=" + (isHidden() ? "1" : "0") +
                      " completion=" + (completion ? "1" : "0"));
        LWModalWindow::showAnimationWithCompletionBlock(std::move(completion));
    }
    void hideAnimationWithCompletionBlock(std::function<void()> completion) override {
        log.push_back(std::string("hide completion=") + (completion ? "1" : "0"));
        // Neither runs the completion nor calls the base class, so the window stays shown and
        // keeps holding itself until a test calls it.
        pending = std::move(completion);
    }
    std::vector<std::string> log;
    std::function<void()> pending;
};

class ModalWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        app = std::make_shared<UIWindow>();
        app->setRootViewController(std::make_shared<UIViewController>());
        app->makeKeyAndVisible();
        driver.runUntilIdle();
    }
    void TearDown() override {
        KVTestDriver::resetUIState();
        driver.settle(30);
    }
    std::shared_ptr<UIWindow> app;
    KVTestDriver driver;
};

}  // namespace

OBJC_REGISTER(StalledWindow);

TEST_F(ModalWindowTest, ShowKeepsTheDroppedWindowAliveAndHideLetsItGo) {
    auto modal = std::make_shared<LWModalWindow>();
    EXPECT_EQ(modal->frame(), UIScreen::mainScreen()->bounds());
    ASSERT_TRUE(modal->backgroundColor().has_value());
    EXPECT_EQ(modal->backgroundColor()->alpha(), 0) << "transparent over the app";
    EXPECT_TRUE(modal->isHidden()) << "nothing shows before show";
    EXPECT_EQ(modal->windowLevel(), UIWindowLevelNormal);

    std::weak_ptr<LWModalWindow> weak = modal;
    modal->show();
    // Drops the last reference from outside; from here on only the window's own hold can make
    // lock() succeed.
    modal.reset();
    driver.settle();

    auto shown = weak.lock();
    ASSERT_NE(shown, nullptr) << "the shown window holds itself";
    EXPECT_TRUE(shown->isKeyWindow());
    EXPECT_TRUE(onScreen(shown));
    EXPECT_FALSE(app->isKeyWindow()) << "the app's window is no longer key";

    shown->hide();
    EXPECT_TRUE(shown->isHidden());
    EXPECT_FALSE(shown->kvIsHoldingItself());
    shown.reset();
    EXPECT_TRUE(weak.expired()) << "hidden and dropped by everyone";
    EXPECT_EQ(UIWindow::kvKeyWindow(), nullptr) << "the previous key window is not restored";
}

// The hold is not counted: after two calls of show() a single hide() must release it, or the
// window would outlive the reset at the end. The second round shows that a hidden window can be
// shown again.
TEST_F(ModalWindowTest, ShowAndHideRepeatOnTheSameWindow) {
    auto modal = std::make_shared<LWModalWindow>(CGRectMake(0, 100, 375, 300));
    EXPECT_EQ(modal->frame(), CGRectMake(0, 100, 375, 300));
    for (int round = 0; round < 2; ++round) {
        modal->show();
        modal->show();  // a second show keeps one self-reference
        EXPECT_TRUE(modal->isKeyWindow()) << round;
        EXPECT_TRUE(onScreen(modal)) << round;
        modal->hide();
        EXPECT_FALSE(onScreen(modal)) << round;
        EXPECT_FALSE(modal->kvIsHoldingItself()) << round;
    }
    std::weak_ptr<LWModalWindow> weak = modal;
    modal.reset();
    EXPECT_TRUE(weak.expired());
}

TEST_F(ModalWindowTest, HideWithoutShowOnlyHidesTheWindow) {
    auto modal = std::make_shared<LWModalWindow>();
    // Makes the window visible without show(), so hide() meets a window that never took hold of
    // itself.
    modal->makeKeyAndVisible();
    ASSERT_TRUE(onScreen(modal));
    modal->hide();
    EXPECT_TRUE(modal->isHidden());
    EXPECT_FALSE(modal->kvIsHoldingItself());

    auto never = std::make_shared<LWModalWindow>();
    never->hide();  // neither shown nor holding: nothing to undo
    EXPECT_TRUE(never->isHidden());
}

TEST_F(ModalWindowTest, HooksRunAfterShowingAndAHideThatNeverCompletesKeepsTheWindow) {
    auto modal = std::make_shared<StalledWindow>();
    std::weak_ptr<StalledWindow> weak = modal;
    modal->show();
    modal->hide();
    EXPECT_EQ(modal->log, (std::vector<std::string>{"show key=1 hidden=0 completion=0", "hide completion=1"}));

    // Copied out because the stored function goes away with the window. The copy still exists when
    // the weak pointer expires below, so keeping a completion does not keep the window.
    auto completion = modal->pending;
    modal.reset();
    driver.settle();
    auto stalled = weak.lock();
    ASSERT_NE(stalled, nullptr) << "still holding itself while its hide animation has not ended";
    EXPECT_TRUE(onScreen(stalled));
    EXPECT_TRUE(stalled->isKeyWindow());
    stalled.reset();

    // The animation ends at last: the window hides and goes.
    ASSERT_TRUE(completion);
    completion();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(UIWindow::kvVisibleWindows(), (std::vector<std::shared_ptr<UIWindow>>{app}));
    completion();  // a late second call finds nothing to do
}

TEST_F(ModalWindowTest, CoversTheAppSoTouchesNeverReachTheScreenBelow) {
    int appTaps = 0;
    auto button = std::make_shared<UIView>(CGRectMake(100, 300, 100, 100));
    auto tap = std::make_shared<UITapGestureRecognizer>();
    tap->addActionBlock([&](UIGestureRecognizer& r) {
        // Counts only the end of the gesture, so a tap adds one even if the block is called for
        // other states as well.
        if (r.state() == UIGestureRecognizerState::Ended) ++appTaps;
    });
    button->addGestureRecognizer(tap);
    app->rootViewController()->view()->addSubview(button);
    driver.runUntilIdle();
    driver.tap(CGPointMake(150, 350));
    // Proves that the button does react to this point. Without it, the unchanged count after the
    // modal is shown would say nothing.
    ASSERT_EQ(appTaps, 1);

    auto modal = std::make_shared<LWModalWindow>();
    int modalTaps = 0;
    auto outside = std::make_shared<UITapGestureRecognizer>();
    outside->addActionBlock([&](UIGestureRecognizer& r) {
        if (r.state() == UIGestureRecognizerState::Ended) ++modalTaps;
    });
    modal->addGestureRecognizer(outside);
    // The window has the default frame, the whole screen. Although its background is transparent,
    // it takes the tap that reached the button before.
    modal->show();
    driver.tap(CGPointMake(150, 350));
    EXPECT_EQ(appTaps, 1);
    EXPECT_EQ(modalTaps, 1);
    // Ends the window's hold on itself before the counters that the blocks refer to go out of
    // scope.
    modal->hide();
}

/*
 * Drives the blur window through its fades on a manual clock and checks what is on screen before,
 * at and after the 0.3-second mark. The fixture puts an ordinary app window on screen first, so
 * each test has something below the blur window and a known list of visible windows to return to.
 * One test calls the fade methods directly, another goes through show and hide and watches the
 * window's lifetime with a weak pointer. The last renders the screen to a PNG and samples single
 * pixels from it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "JQUI/Feedback/JQBlurWindow.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"

namespace {

// Compares shared pointers, so the very same window object must be in the visible list; an
// equal-looking one does not count.
bool onScreen(const std::shared_ptr<UIWindow>& window) {
    const auto visible = UIWindow::kvVisibleWindows();
    return std::find(visible.begin(), visible.end(), window) != visible.end();
}

class BlurWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        root = std::make_shared<UIViewController>();
        root->view()->setBackgroundColor(UIColor::whiteColor());
        app = std::make_shared<UIWindow>();
        app->setRootViewController(root);
        app->makeKeyAndVisible();
        driver.runUntilIdle();
    }
    // The driver is a fixture member and still alive here, so it can run the clock after the
    // reset. The device profile is global: without the last call, the iPhoneSE choice of the
    // rendering test would carry over into later tests.
    void TearDown() override {
        KVTestDriver::resetUIState();
        driver.settle(30);
        KVDeviceProfile::resetCurrent();
    }
    std::shared_ptr<UIViewController> root;
    std::shared_ptr<UIWindow> app;
    KVTestDriver driver;
};

}  // namespace

TEST_F(BlurWindowTest, ADarkBlurFillsTheWindowBelowEverythingElse) {
    auto window = std::make_shared<JQBlurWindow>();
    auto content = std::make_shared<UIView>(CGRectMake(20, 20, 50, 50));
    window->addSubview(content);
    const auto& blur = window->blurView();
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(blur->style(), 1u) << "dark";
    EXPECT_EQ(window->subviews().front(), blur);
    EXPECT_EQ(blur->frame(), window->bounds());
    EXPECT_EQ(window->backgroundColor()->alpha(), 0);
    EXPECT_TRUE(window->isHidden());

    // A window away from the screen's origin still has the blur under it.
    auto lower = std::make_shared<JQBlurWindow>(CGRectMake(0, 400, 375, 412));
    // The blur's frame is in the window's own coordinates, so the window's y of 400 drops out and
    // the 375 x 412 size stays.
    EXPECT_EQ(lower->blurView()->frame(), CGRectMake(0, 0, 375, 412));
}

TEST_F(BlurWindowTest, TheBlurFadesInAndOutOverPointThreeSeconds) {
    auto window = std::make_shared<JQBlurWindow>();
    int shown = 0;
    window->showAnimationWithCompletionBlock([&] { ++shown; });
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_TRUE(onScreen(window));
    // The alpha reads 1 before the clock has moved, so it cannot tell how far the fade has come;
    // the completion counter does that.
    EXPECT_EQ(window->blurView()->alpha(), 1) << "the animation's final value";
    driver.advance(0.29);
    EXPECT_EQ(shown, 0) << "still fading in";
    // 0.29 and 0.01 add up to the full 0.3 seconds, which pins the end of the fade to within a
    // hundredth.
    driver.advance(0.01);
    EXPECT_EQ(shown, 1);

    int hidden = 0;
    window->hideAnimationWithCompletionBlock([&] {
        ++hidden;
        EXPECT_TRUE(onScreen(window)) << "the callback runs before the window hides";
    });
    EXPECT_EQ(window->blurView()->alpha(), 0);
    driver.advance(0.29);
    EXPECT_EQ(hidden, 0);
    EXPECT_TRUE(onScreen(window)) << "still fading out";
    driver.advance(0.01);
    EXPECT_EQ(hidden, 1);
    EXPECT_FALSE(onScreen(window));

    // Without a callback the faded window stays up, its blur transparent.
    window->showAnimationWithCompletionBlock(nullptr);
    // No clock time passes between show and hide, so the fade-out starts over an unfinished
    // fade-in and must still end at alpha 0.
    window->hideAnimationWithCompletionBlock(nullptr);
    driver.settle();
    EXPECT_TRUE(onScreen(window));
    EXPECT_EQ(window->blurView()->alpha(), 0);
}

TEST_F(BlurWindowTest, ShownAndHiddenThroughTheModalWindowItGoesAfterTheFadeOut) {
    auto window = std::make_shared<JQBlurWindow>();
    std::weak_ptr<JQBlurWindow> weak = window;
    window->show();
    // Gives up the test's one strong reference; the lock below succeeds only if showing the window
    // keeps it alive.
    window.reset();
    driver.settle();
    auto shown = weak.lock();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isKeyWindow());
    EXPECT_EQ(shown->blurView()->alpha(), 1);

    shown->hide();
    // This local pointer would itself keep the window alive, and the expiry check below could not
    // pass.
    shown.reset();
    driver.advance(0.29);
    ASSERT_FALSE(weak.expired()) << "held until the fade-out ends";
    EXPECT_TRUE(onScreen(weak.lock()));
    driver.advance(0.01);
    driver.runUntilIdle();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(UIWindow::kvVisibleWindows(), (std::vector<std::shared_ptr<UIWindow>>{app}));
}

TEST_F(BlurWindowTest, RendersABlurredScreen) {
    // A small phone keeps the blur's cost down.
    ASSERT_TRUE(KVDeviceProfile::setCurrent("iPhoneSE"));
    // The app window was built in SetUp under the earlier profile, so it has to be fitted to the
    // new screen by hand.
    app->setFrame(UIScreen::mainScreen()->bounds());
    driver.runUntilIdle();
    auto banner = std::make_shared<UIView>(CGRectMake(0, 200, 320, 160));
    banner->setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
    root->view()->addSubview(banner);
    auto title = std::make_shared<UILabel>(CGRectMake(20, 420, 280, 40));
    title->setText("预约成功 Booked");
    title->setFont(UIFont::boldSystemFontOfSize(22));
    root->view()->addSubview(title);

    auto window = std::make_shared<JQBlurWindow>();
    auto card = std::make_shared<UILabel>(CGRectMake(40, 330, 240, 60));
    card->setText("请稍候");
    card->setTextAlignment(NSTextAlignmentCenter);
    card->setBackgroundColor(UIColor::whiteColor());
    card->layer()->setCornerRadius(8);
    card->setClipsToBounds(true);
    window->addSubview(card);
    window->show();
    driver.settle();

    const auto dir = std::filesystem::temp_directory_path() / "kv-jqui-blur-window";
    std::filesystem::create_directories(dir);
    const std::string png = (dir / "blur-window.png").string();
    ASSERT_TRUE(driver.renderScreenToPNG(png));
    auto image = UIImage::imageWithContentsOfFile(png);
    ASSERT_TRUE(image);
    // Pixels per point: an image 640 pixels wide on a 320-point screen gives 2. A narrower image
    // than the screen would divide to 0, which the next check stops.
    const int scale = image->pixelWidth() / static_cast<int>(UIScreen::mainScreen()->bounds().size.width);
    ASSERT_GE(scale, 1);
    // The red banner shows through darkened: not the plain red of the screen
    // below, still reddish.
    const KVRGBA under = image->CGImage()->pixelAt(30 * scale, 280 * scale);
    EXPECT_LT(under.r, 230);
    EXPECT_GT(under.r, under.g);
    EXPECT_LT(under.g, 120);
    // The card above the blur is drawn as it is.
    EXPECT_EQ(image->CGImage()->pixelAt(50 * scale, 340 * scale), (KVRGBA{255, 255, 255, 255}));

    window->hide();
    driver.settle();
}

// The two-part stretch of an image and the screenshot of the app's windows.
#include <gtest/gtest.h>

#include <memory>

#include "ImageTestSupport.h"
#include "JQFoundation/JQImageContext.h"
#include "JQFoundation/JQStretchableImage.h"
#include "UIKit/KVTestDriver.h"
#include "JQFoundation/UIImage+JQUtil.h"
#include "UIKit/UIKit.h"

namespace {

using jqtest::pixelNear;

const KVRGBA kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

class JQStretchScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override { KVTestDriver::prepareEnvironment(); }
    // The tests below turn the screen and choose another device. Both settings are static, so
    // without this they would carry over into the next test.
    void TearDown() override {
        UIScreen::setInterfaceOrientation(UIInterfaceOrientation::Portrait);
        KVTestDriver::resetUIState();
        KVDeviceProfile::resetCurrent();
    }
};

TEST_F(JQStretchScreenshotTest, StretchesAtTheMirroredColumnAndKeepsTheCaps) {
    ASSERT_TRUE(KVDeviceProfile::setCurrent("iPhone8"));  // 2x canvas
    // 20 x 10 points: red up to column 14, column 15 green, then blue.
    const auto image = jqtest::makeImage(20, 10, [](size_t x, size_t) { return x < 15 ? kRed : x == 15 ? kGreen : kBlue; });
    // The fraction of the container width is dropped: 100.7 counts as 100, otherwise the result
    // would be 60.35 points wide. The height of 500 has no effect. The factor 0.25 picks the
    // mirrored column, 20 * 0.75 = 15, which is the green one.
    const auto stretched = jq_stretchLeftAndRightWithContainerSize(image, CGSizeMake(100.7, 500), 0.25, 0.5);
    ASSERT_TRUE(stretched);
    // (100 + 20) / 2 points wide; the green column grew from 1 to 41 points.
    EXPECT_EQ(stretched->size(), CGSizeMake(60, 10));
    EXPECT_DOUBLE_EQ(stretched->scale(), 2);
    // Samples are in pixels of a 2x image, so 2 * 7 is point 7 and row 10 is point 5. Green fills
    // points 15 to 56, hence the samples at 16 and 55, and the last four points are blue.
    EXPECT_TRUE(pixelNear(jqtest::pixel(stretched, 2 * 7, 10), kRed));
    EXPECT_TRUE(pixelNear(jqtest::pixel(stretched, 2 * 16, 10), kGreen));
    EXPECT_TRUE(pixelNear(jqtest::pixel(stretched, 2 * 55, 10), kGreen));
    EXPECT_TRUE(pixelNear(jqtest::pixel(stretched, 2 * 57, 10), kBlue));
    // The result stretches at a quarter of the original width.
    const auto caps = std::dynamic_pointer_cast<JQStretchableImage>(stretched);
    ASSERT_TRUE(caps);
    // The caps come from the original 20 x 10 image: 20 * 0.25 = 5 and 10 * 0.5 = 5.
    EXPECT_EQ(caps->leftCapWidth(), 5);
    EXPECT_EQ(caps->topCapHeight(), 5);

    // Drawn wider, only the column after the left cap grows: still red there.
    jqf::ImageContext canvas(CGSizeMake(100, 10), false, 1);
    jq_drawImageInRect(stretched, CGRectMake(0, 0, 100, 10));
    const auto wide = canvas.image();
    // The 40 extra points go in at column 5, so red now reaches 55, green 96 and blue 100. Columns
    // 30, 80 and 98 each lie well inside one band.
    EXPECT_TRUE(pixelNear(jqtest::pixel(wide, 30, 5), kRed));
    EXPECT_TRUE(pixelNear(jqtest::pixel(wide, 98, 5), kBlue));
    EXPECT_TRUE(pixelNear(jqtest::pixel(wide, 80, 5), kGreen));

    EXPECT_EQ(jq_stretchLeftAndRightWithContainerSize(nullptr, CGSizeMake(100, 10), 0.5, 0.5), nullptr);
}

TEST_F(JQStretchScreenshotTest, ScreenshotShowsEveryWindowBackToFront) {
    auto controller = std::make_shared<UIViewController>();
    controller->view()->setBackgroundColor(UIColor::redColor());
    auto badge = std::make_shared<UIView>(CGRectMake(10, 100, 50, 50));
    badge->setBackgroundColor(UIColor::blueColor());
    controller->view()->addSubview(badge);
    auto window = std::make_shared<UIWindow>();
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    // A second, smaller window in front.
    auto overlay = std::make_shared<UIWindow>(CGRectMake(200, 600, 100, 100));
    // The raised level puts this window in front of the key window.
    overlay->setWindowLevel(UIWindowLevelAlert);
    overlay->setBackgroundColor(UIColor::greenColor());
    overlay->setHidden(false);
    // Pending UI work has to finish before the picture is taken.
    KVTestDriver().runUntilIdle();

    const auto shot = UIImage_dataWithScreenshotInPNGFormat();
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->size(), CGSizeMake(375, 812));
    EXPECT_DOUBLE_EQ(shot->scale(), 3);
    EXPECT_TRUE(pixelNear(jqtest::pixel(shot, 3 * 30, 3 * 120), kBlue));
    EXPECT_TRUE(pixelNear(jqtest::pixel(shot, 3 * 150, 3 * 300), kRed));
    // Point (250, 650) lies inside both windows, so green here proves that the front one was drawn
    // last.
    EXPECT_TRUE(pixelNear(jqtest::pixel(shot, 3 * 250, 3 * 650), kGreen));
}

TEST_F(JQStretchScreenshotTest, LandscapeScreenshotIsTheTurnedScreenAsShown) {
    // The orientation must be set before the window is made, because the window takes its frame
    // from the screen's bounds.
    UIScreen::setInterfaceOrientation(UIInterfaceOrientation::LandscapeLeft);
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->setBackgroundColor(UIColor::redColor());
    // An x of 700 exists only on the turned screen, which is 812 points wide; on the upright one
    // of 375 the badge would lie outside.
    auto badge = std::make_shared<UIView>(CGRectMake(700, 10, 50, 50));
    badge->setBackgroundColor(UIColor::blueColor());
    window->addSubview(badge);
    window->makeKeyAndVisible();
    KVTestDriver().runUntilIdle();

    const auto shot = UIImage_dataWithScreenshotInPNGFormat();
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->size(), CGSizeMake(812, 375));
    EXPECT_TRUE(pixelNear(jqtest::pixel(shot, 3 * 720, 3 * 30), kBlue));
    EXPECT_TRUE(pixelNear(jqtest::pixel(shot, 3 * 100, 3 * 300), kRed));
}

}  // namespace

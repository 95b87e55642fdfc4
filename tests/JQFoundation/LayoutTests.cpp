// Layout functions, build flags and foundation settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JQFoundation/JQFConfig.h"
#include "JQFoundation/JQLayout.h"
#include "JQFoundation/JQMacro.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIWindow.h"

namespace {

// The current device profile is global, so it is reset after each test here and a test can change
// it freely.
class LayoutTest : public ::testing::Test {
protected:
    void TearDown() override { KVDeviceProfile::resetCurrent(); }

    // Works on a copy of the iPhoneX preset, so the preset itself keeps its values. Only scale and
    // width differ from it.
    static void useScale(double scale, double width = 375) {
        KVDeviceProfile p = *KVDeviceProfile::preset("iPhoneX");
        p.presetName = "";
        p.scale = scale;
        p.screenWidth = width;
        KVDeviceProfile::setCurrent(p);
    }
};

struct SnapCase {
    double scale;
    double input;
    double expected;
};

TEST_F(LayoutTest, PixelRoundSnapsToTheScreenGrid) {
    // At 3x the grid is in thirds and the cuts lie at sixths: 10.2 passes 10 + 1/6 and becomes 10
    // + 1/3, while 10.5, halfway to the next third, stays there. Halfway values also go down at
    // 2x, 7.25 to 7, but up at 1x, 7.5 to 8. The negative inputs lose their fraction, and at scale
    // 4 the value comes back unchanged.
    const std::vector<SnapCase> cases = {
        {3, 10.1, 10},        {3, 0.166, 0},         {3, 10.2, 10 + 1.0 / 3}, {3, 10.5, 10 + 1.0 / 3},
        {3, 10.6, 10 + 2.0 / 3}, {3, 0.833, 2.0 / 3}, {3, 10.9, 11},     {3, 12, 12},
        {3, -2.7, -2},        {2, 7.25, 7},          {2, 7.3, 7.5},           {2, 7.75, 7.5},
        {2, 7.8, 8},          {2, -7.8, -7},         {1, 7.49, 7},            {1, 7.5, 8},
        {4, 7.3, 7.3},
    };
    for (const auto& c : cases) {
        useScale(c.scale);
        EXPECT_DOUBLE_EQ(JQPixelRound(c.input), c.expected) << "scale " << c.scale << " input " << c.input;
    }
}

TEST_F(LayoutTest, ScaledSizesFollowTheScreenWidthAndSnap) {
    // 375 points is the reference width, so the factor is 1 and sizes stay as they are.
    useScale(3, 375);
    EXPECT_DOUBLE_EQ(JQScaledSize(16), 16);
    EXPECT_DOUBLE_EQ(JQScaledWidth(16), 16);

    ASSERT_TRUE(KVDeviceProfile::setCurrent("iPhoneXSMax"));  // 414 points, 3x
    EXPECT_DOUBLE_EQ(JQScaledSize(16), 17 + 2.0 / 3);         // 17.664 snaps up to the next third

    ASSERT_TRUE(KVDeviceProfile::setCurrent("iPhoneXR"));  // 414 points, 2x
    // The same 17.664 lands on 17.5 here, because a 2x screen has only half points to offer.
    EXPECT_DOUBLE_EQ(JQScaledWidth(16), 17.5);

    // An iPad scales half of the size, but all of a width.
    ASSERT_TRUE(KVDeviceProfile::setCurrent("iPad"));  // 768 points, 2x
    // The factor is 768 / 375 = 2.048, so a full scaling of 16 gives 32.768 and half of that is
    // 16.384.
    EXPECT_DOUBLE_EQ(JQScaledSize(16), 16.5);          // 16.384
    EXPECT_DOUBLE_EQ(JQScaledWidth(16), 33);           // 32.768
}

TEST_F(LayoutTest, BarHeightsWithoutAnAppWindowComeFromTheStandByWindow) {
    // No window is on screen: the stand-by window has no insets, so a
    // notched phone still answers 20 and 0, on old and new systems alike.
    for (const std::string version : {"10.3", "15.4"}) {
        KVDeviceProfile p = *KVDeviceProfile::preset("iPhoneX");
        p.presetName = "";
        p.systemVersion = version;
        KVDeviceProfile::setCurrent(p);
        EXPECT_DOUBLE_EQ(JQStatusBarHeight(), 20) << version;
        // The status bar's 20 plus 44 for the bar itself.
        EXPECT_DOUBLE_EQ(JQNavigationBarHeight(), 64) << version;
        EXPECT_DOUBLE_EQ(JQSafeAreaBottomHeight(), 0) << version;
        const auto standBy = JQKeyWindow();
        ASSERT_TRUE(standBy);
        // The first window is still held here, so a new one cannot reuse its address and the
        // comparison is sound.
        EXPECT_NE(standBy, JQKeyWindow());  // made on each call, not kept
        EXPECT_DOUBLE_EQ(standBy->bounds().size.height, 812);
    }
}

TEST_F(LayoutTest, BarHeightsFollowTheKeyWindow) {
    ASSERT_TRUE(KVDeviceProfile::setCurrent("iPhoneX"));
    auto window = std::make_shared<UIWindow>();
    window->makeKeyAndVisible();
    EXPECT_DOUBLE_EQ(JQStatusBarHeight(), 44);
    // 44 for the status bar of a notched phone plus 44 for the bar.
    EXPECT_DOUBLE_EQ(JQNavigationBarHeight(), 88);
    EXPECT_DOUBLE_EQ(JQSafeAreaBottomHeight(), 34);
    window->setHidden(true);

    ASSERT_TRUE(KVDeviceProfile::setCurrent("iPhone8"));
    auto flat = std::make_shared<UIWindow>();
    flat->makeKeyAndVisible();
    EXPECT_DOUBLE_EQ(JQNavigationBarHeight(), 64);
    EXPECT_DOUBLE_EQ(JQSafeAreaBottomHeight(), 0);
    // No window stays on screen, since the stand-by test above holds only while there is none.
    flat->setHidden(true);
}

TEST_F(LayoutTest, DarkContentStyleNeedsIOS13) {
    // 0 is the default style; 3 is UIKit's dark content style, available from iOS 13.
    for (const auto& [version, style] : std::vector<std::pair<std::string, int>>{{"12.4", 0}, {"13.0", 3}, {"15.4", 3}}) {
        KVDeviceProfile p = *KVDeviceProfile::preset("iPhoneX");
        p.presetName = "";
        p.systemVersion = version;
        KVDeviceProfile::setCurrent(p);
        EXPECT_EQ(JQDarkContentStatusBarStyle(), style) << version;
    }
}

TEST(JQMacroTest, ShippedBuildRunsTheElseBlocks) {
    EXPECT_FALSE(JQMacro::debug());
    EXPECT_FALSE(JQMacro::enterprise());
    EXPECT_FALSE(JQMacro::appClip());
    std::vector<std::string> ran;
    // Just one of the two blocks runs, chosen by the flag. A null block is skipped, so the next
    // two calls add nothing to the list.
    JQMacro::debugExecute([&] { ran.push_back("debug"); }, [&] { ran.push_back("else"); });
    JQMacro::enterpriseExecute([&] { ran.push_back("enterprise"); }, nullptr);
    JQMacro::debugExecute(nullptr, nullptr);
    EXPECT_EQ(ran, std::vector<std::string>{"else"});
}

TEST(JQFConfigTest, InitialValuesAndOneSharedInstance) {
    auto& config = JQFConfig::sharedInstance();
    EXPECT_EQ(&config, &JQFConfig::sharedInstance());
    CGFloat r, g, b, a;
    config.red().getRed(&r, &g, &b, &a);
    EXPECT_NEAR(r, 0xDD / 255.0, 1e-9);
    EXPECT_NEAR(g, 0x1A / 255.0, 1e-9);
    EXPECT_NEAR(b, 0x21 / 255.0, 1e-9);
    config.separatorLineColor().getRed(&r, &g, &b, &a);
    EXPECT_NEAR(r, 0xD9 / 255.0, 1e-9);
    // Reads the shared instance, so this holds only if tests that ran earlier in the process have
    // put the scale back to 1.
    EXPECT_DOUBLE_EQ(config.cardWidthScale(), 1);
    EXPECT_DOUBLE_EQ(config.regular_15().pointSize(), 15);
    EXPECT_DOUBLE_EQ(config.regular_16().pointSize(), 16);
    config.setCardWidthScale(0.5);
    // Asked for afresh, the instance shows the change made through the reference; it is then
    // undone for later tests.
    EXPECT_DOUBLE_EQ(JQFConfig::sharedInstance().cardWidthScale(), 0.5);
    config.setCardWidthScale(1);
}

}  // namespace

// The widget library's log hook, its configuration object and the
// navigation-bar helpers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KVTestDriver.h"
#include "LWUIAdditionalLogger.h"
#include "LWUIConfig.h"
#include "UIKit.h"
#include "UINavigationBar+LWUI.h"

namespace {

struct Report {
    int level;
    std::string file;
    int line;
    std::string prefix;
    std::string message;
};

TEST(LWUIAdditionalLoggerTest, ReportsReachTheInstalledBlockOnly) {
    LWUIAdditionalLogger::setBlock(nullptr);
    EXPECT_FALSE(LWUIAdditionalLogger::block());
    LWUIAdditionalLogger::logWithLevel(3, __FILE__, __LINE__, "LWUI", "dropped %d", 1);  // nowhere to go

    std::vector<Report> reports;
    LWUIAdditionalLogger::setBlock([&](int level, const char* file, int line, const char* prefix,
                                       const std::string& message) {
        reports.push_back({level, file, line, prefix, message});
    });
    const int line = __LINE__ + 1;
    LWUIAdditionalLogger::logWithLevel(3, __FILE__, line, "LWUI", "moved from %d to %d", 2, 5);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].level, 3);
    EXPECT_EQ(reports[0].file, __FILE__);
    EXPECT_EQ(reports[0].line, line);
    EXPECT_EQ(reports[0].prefix, "LWUI");
    EXPECT_EQ(reports[0].message, "moved from 2 to 5");
    EXPECT_EQ(LWUIAdditionalLogger::sharedInstance(), LWUIAdditionalLogger::sharedInstance());

    LWUIAdditionalLogger::setBlock(nullptr);
    LWUIAdditionalLogger::logWithLevel(5, __FILE__, __LINE__, "LWUI", "after removal");
    EXPECT_EQ(reports.size(), 1u);
}

class Delegate : public LWUIConfigDelegate {};

TEST(LWUIConfigTest, SharedConfigurationHoldsItsDelegateWeakly) {
    auto config = LWUIConfig::sharedInstance();
    EXPECT_EQ(config, LWUIConfig::sharedInstance());
    auto delegate = std::make_shared<Delegate>();
    config->setDelegate(delegate);
    EXPECT_EQ(config->delegate(), delegate);
    delegate.reset();
    EXPECT_EQ(config->delegate(), nullptr);
}

class NavigationBarHelpersTest : public ::testing::Test {
protected:
    void SetUp() override { KVTestDriver::prepareEnvironment(); }
    void TearDown() override { KVTestDriver::resetUIState(); }

    static KVRGBA imagePixel(const std::shared_ptr<UIImage>& image) {
        return image->CGImage()->pixelAt(0, 0);
    }
};

TEST_F(NavigationBarHelpersTest, BackgroundColourBecomesANearlyOpaqueImageAndTheViewsColour) {
    struct Case {
        UIColor color;
        int alpha;  // of the image's pixels, 0...255
    };
    const std::vector<Case> cases = {
        {UIColor::whiteColor(), 252},                          // 0.99
        {UIColor::colorWithWhite(1, 0.5), 126},                // 0.495
        {UIColor::colorWithRed(1, 0, 0, 1), 252},
    };
    for (const auto& c : cases) {
        auto bar = std::make_shared<UINavigationBar>(CGRectMake(0, 0, 375, 44));
        auto background = std::make_shared<UIView>(CGRectMake(0, 0, 375, 44));
        bar->addSubview(background);
        lw_setBackgroundColor(*bar, c.color);

        auto image = bar->backgroundImageForBarMetrics(UIBarMetrics::Default);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), CGSizeMake(1, 1));
        const KVRGBA p = imagePixel(image);
        EXPECT_NEAR(p.a, c.alpha, 1);
        EXPECT_NEAR(p.r, c.color.red() * 255, 1);
        EXPECT_EQ(lw_getBackgroundView(*bar), background);
        EXPECT_EQ(*background->backgroundColor(), c.color);
    }
}

TEST_F(NavigationBarHelpersTest, HairlineIsHiddenAndShownAgain) {
    auto bar = std::make_shared<UINavigationBar>(CGRectMake(0, 0, 375, 44));
    auto background = std::make_shared<UIView>(CGRectMake(0, 0, 375, 44));
    auto hairline = std::make_shared<UIView>(CGRectMake(0, 44, 375, 0.5));
    auto onePoint = std::make_shared<UIView>(CGRectMake(0, 44, 375, 1));
    auto tall = std::make_shared<UIView>(CGRectMake(0, 0, 375, 44));
    background->addSubview(hairline);
    background->addSubview(onePoint);
    background->addSubview(tall);
    bar->addSubview(background);

    lw_hideShadowImage(*bar, true);
    EXPECT_TRUE(hairline->isHidden());
    EXPECT_TRUE(onePoint->isHidden());
    EXPECT_FALSE(tall->isHidden());
    lw_hideShadowImage(*bar, false);
    EXPECT_FALSE(hairline->isHidden());
    EXPECT_FALSE(onePoint->isHidden());
}

TEST_F(NavigationBarHelpersTest, BarWithoutSubviewsOnlyGetsTheImage) {
    auto bar = std::make_shared<UINavigationBar>(CGRectMake(0, 0, 375, 44));
    ASSERT_TRUE(bar->subviews().empty());
    EXPECT_EQ(lw_getBackgroundView(*bar), nullptr);
    lw_setBackgroundColor(*bar, UIColor::whiteColor());
    lw_hideShadowImage(*bar, true);
    EXPECT_TRUE(bar->backgroundImageForBarMetrics(UIBarMetrics::Default));
    EXPECT_TRUE(bar->subviews().empty());
}

}  // namespace

// The widget library's log hook, its configuration object and the
// navigation-bar helpers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UIKit/KVTestDriver.h"
#include "UIKit/KVViewRenderer.h"
#include "LWUI/Log/LWUIAdditionalLogger.h"
#include "LWUI/Config/LWUIConfig.h"
#include "UIKit/UIKit.h"
#include "LWUI/Config/UINavigationBar+LWUI.h"

namespace {

// One call of the log block. The file and prefix arrive as C strings and are copied into
// std::string, so the checks compare text and not pointers.
struct Report {
    int level;
    std::string file;
    int line;
    std::string prefix;
    std::string message;
};

TEST(LWUIAdditionalLoggerTest, ReportsReachTheInstalledBlockOnly) {
    // The block is shared by the whole process, so the test first puts it into a known empty
    // state.
    LWUIAdditionalLogger::setBlock(nullptr);
    EXPECT_FALSE(LWUIAdditionalLogger::block());
    LWUIAdditionalLogger::logWithLevel(3, __FILE__, __LINE__, "LWUI", "dropped %d", 1);  // nowhere to go

    std::vector<Report> reports;
    LWUIAdditionalLogger::setBlock([&](int level, const char* file, int line, const char* prefix,
                                       const std::string& message) {
        reports.push_back({level, file, line, prefix, message});
    });
    // The same variable is passed to the call and compared with the report, so the test still
    // holds if lines are added between the two.
    const int line = __LINE__ + 1;
    LWUIAdditionalLogger::logWithLevel(3, __FILE__, line, "LWUI", "moved from %d to %d", 2, 5);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].level, 3);
    EXPECT_EQ(reports[0].file, __FILE__);
    EXPECT_EQ(reports[0].line, line);
    EXPECT_EQ(reports[0].prefix, "LWUI");
    EXPECT_EQ(reports[0].message, "moved from 2 to 5");
    EXPECT_EQ(LWUIAdditionalLogger::sharedInstance(), LWUIAdditionalLogger::sharedInstance());

    // The block refers to the local vector, so it has to be gone before the test returns. The
    // count staying at 1 shows that the later message was dropped.
    LWUIAdditionalLogger::setBlock(nullptr);
    LWUIAdditionalLogger::logWithLevel(5, __FILE__, __LINE__, "LWUI", "after removal");
    EXPECT_EQ(reports.size(), 1u);
}

// Adds nothing to the interface: the test only compares which object the configuration returns.
class Delegate : public LWUIConfigDelegate {};

TEST(LWUIConfigTest, SharedConfigurationHoldsItsDelegateWeakly) {
    auto config = LWUIConfig::sharedInstance();
    EXPECT_EQ(config, LWUIConfig::sharedInstance());
    auto delegate = std::make_shared<Delegate>();
    config->setDelegate(delegate);
    EXPECT_EQ(config->delegate(), delegate);
    // Drops the only strong reference. The shared configuration then answers null, and later users
    // of it do not inherit this test's delegate.
    delegate.reset();
    EXPECT_EQ(config->delegate(), nullptr);
}

class NavigationBarHelpersTest : public ::testing::Test {
protected:
    void SetUp() override { KVTestDriver::prepareEnvironment(); }
    void TearDown() override { KVTestDriver::resetUIState(); }

    // One pixel is enough, because the image under test is 1 by 1.
    static KVRGBA imagePixel(const std::shared_ptr<UIImage>& image) {
        return image->CGImage()->pixelAt(0, 0);
    }
};

// The image gets the colour's alpha times 0.99, while the background view gets the colour
// unchanged. For white at 0.5 that is 0.495 * 255 = 126.2, so 126 is expected, with a tolerance of
// 1 for rounding.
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
        // lw_getBackgroundView() answers with the view at index 0, so this plain view takes the
        // part of the bar's background.
        bar->insertSubviewAtIndex(background, 0);
        lw_setBackgroundColor(*bar, c.color);

        auto image = bar->backgroundImageForBarMetrics(UIBarMetrics::Default);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), CGSizeMake(1, 1));
        const KVRGBA p = imagePixel(image);
        EXPECT_NEAR(p.a, c.alpha, 1);
        // The colour channels are not scaled by alpha: half-transparent white still reads 255 here
        // and not about 126.
        EXPECT_NEAR(p.r, c.color.red() * 255, 1);
        EXPECT_EQ(lw_getBackgroundView(*bar), background);
        EXPECT_EQ(*background->backgroundColor(), c.color);
    }
}

// Height decides what counts as a hairline: 0.5 and exactly 1 point are hidden, while the 44-point
// sibling is left alone.
TEST_F(NavigationBarHelpersTest, HairlineIsHiddenAndShownAgain) {
    auto bar = std::make_shared<UINavigationBar>(CGRectMake(0, 0, 375, 44));
    auto background = std::make_shared<UIView>(CGRectMake(0, 0, 375, 44));
    auto hairline = std::make_shared<UIView>(CGRectMake(0, 44, 375, 0.5));
    auto onePoint = std::make_shared<UIView>(CGRectMake(0, 44, 375, 1));
    auto tall = std::make_shared<UIView>(CGRectMake(0, 0, 375, 44));
    background->addSubview(hairline);
    background->addSubview(onePoint);
    background->addSubview(tall);
    bar->insertSubviewAtIndex(background, 0);

    lw_hideShadowImage(*bar, true);
    EXPECT_TRUE(hairline->isHidden());
    EXPECT_TRUE(onePoint->isHidden());
    EXPECT_FALSE(tall->isHidden());
    lw_hideShadowImage(*bar, false);
    EXPECT_FALSE(hairline->isHidden());
    EXPECT_FALSE(onePoint->isHidden());
}

TEST_F(NavigationBarHelpersTest, TheBarsOwnHairlineIsHiddenAndShownAgain) {
    // A bar in a window, as a navigation controller shows it: white above
    // and below, so the hairline under the bar's bottom edge shows.
    auto window = std::make_shared<UIWindow>();
    window->setBackgroundColor(UIColor::whiteColor());
    window->makeKeyAndVisible();
    auto bar = std::make_shared<UINavigationBar>(CGRectMake(0, 100, 375, 44));
    bar->setBarTintColor(UIColor::whiteColor());
    window->addSubview(bar);
    KVTestDriver driver;
    driver.runUntilIdle();

    const auto hairline = bar->kvShadowView();
    ASSERT_TRUE(hairline);
    ASSERT_EQ(lw_getBackgroundView(*bar), bar->kvBackgroundView());
    EXPECT_EQ(hairline->superview(), bar->kvBackgroundView());
    const CGRect line = hairline->convertRectToView(hairline->bounds(), bar.get());
    EXPECT_NEAR(line.origin.y, 44, 1e-9) << "just below the bar's bottom edge";
    EXPECT_NEAR(line.size.height, 1.0 / 3, 1e-9) << "one pixel on a 3x screen";
    EXPECT_EQ(line.size.width, 375);

    // One pixel row at scale 3: y = (100 + 44) * 3.
    auto lineRow = [&] { return KVRenderScreenToContext(3)->pixelAt(600, 432); };
    // Row 436 is about 145.3 points down, clear of the line, and serves as the white reference.
    // Both helpers render the screen anew on each call, so they show the state at that moment.
    // Column 600 is 200 points across, well inside the bar.
    auto below = [&] { return KVRenderScreenToContext(3)->pixelAt(600, 436); };
    EXPECT_LT(lineRow().r, 230) << "a grey line";
    EXPECT_EQ(below().r, 255);

    lw_hideShadowImage(*bar, true);
    EXPECT_TRUE(hairline->isHidden());
    EXPECT_FALSE(bar->kvBackgroundView()->isHidden());
    // Forces another layout of the bar, since a layout that reset the hidden flag would bring the
    // line back.
    bar->setNeedsLayout();
    driver.runUntilIdle();
    EXPECT_TRUE(hairline->isHidden()) << "a layout pass keeps it hidden";
    EXPECT_EQ(lineRow().r, 255);

    lw_hideShadowImage(*bar, false);
    EXPECT_FALSE(hairline->isHidden());
    EXPECT_LT(lineRow().r, 230);

    // An empty shadow image draws nothing there; the line keeps its place.
    bar->setShadowImage(std::make_shared<UIImage>(nullptr, 1));
    driver.runUntilIdle();
    EXPECT_EQ(lineRow().r, 255);
    EXPECT_FALSE(hairline->isHidden());
    // At most 1 point high, the line still falls within what lw_hideShadowImage() takes for a
    // hairline.
    EXPECT_LE(hairline->frame().size.height, 1);
    window->setHidden(true);
}

TEST_F(NavigationBarHelpersTest, HairlineCanBeHiddenBeforeTheFirstLayout) {
    auto bar = std::make_shared<UINavigationBar>(CGRectMake(0, 0, 375, 44));
    ASSERT_TRUE(bar->kvShadowView());
    // Works before any layout because the bar already has its shadow view once constructed; the
    // first layout must then leave the flag alone.
    lw_hideShadowImage(*bar, true);
    EXPECT_TRUE(bar->kvShadowView()->isHidden());
    bar->layoutIfNeeded();
    EXPECT_TRUE(bar->kvShadowView()->isHidden());
}

// The colour set by the helper and the bar's tint end up on the same background view, so the later
// one wins: red survives a plain layout, and a new tint replaces it with blue.
TEST_F(NavigationBarHelpersTest, BackgroundColourOfTheRealBarOutlivesLayoutUntilTheTintChanges) {
    auto bar = std::make_shared<UINavigationBar>(CGRectMake(0, 0, 375, 44));
    const UIColor red = UIColor::colorWithRed(1, 0, 0, 1);
    lw_setBackgroundColor(*bar, red);
    auto background = lw_getBackgroundView(*bar);
    ASSERT_TRUE(background);
    bar->setNeedsLayout();
    bar->layoutIfNeeded();
    EXPECT_EQ(*background->backgroundColor(), red);

    const UIColor blue = UIColor::colorWithRed(0, 0, 1, 1);
    bar->setBarTintColor(blue);
    bar->layoutIfNeeded();
    EXPECT_EQ(*background->backgroundColor(), blue);
}

TEST_F(NavigationBarHelpersTest, BarWithoutSubviewsOnlyGetsTheImage) {
    // A new bar comes with subviews of its own, so they are removed first. With no background view
    // to find, the helpers skip the view part and add nothing, but the background image is still
    // set on the bar.
    auto bar = std::make_shared<UINavigationBar>(CGRectMake(0, 0, 375, 44));
    while (!bar->subviews().empty()) bar->subviews().back()->removeFromSuperview();
    EXPECT_EQ(lw_getBackgroundView(*bar), nullptr);
    lw_setBackgroundColor(*bar, UIColor::whiteColor());
    lw_hideShadowImage(*bar, true);
    EXPECT_TRUE(bar->backgroundImageForBarMetrics(UIBarMetrics::Default));
    EXPECT_TRUE(bar->subviews().empty());
}

}  // namespace

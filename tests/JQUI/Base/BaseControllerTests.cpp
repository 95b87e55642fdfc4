/*
 * Opens screens through the router in a test window and checks what the shared base controller
 * gives them: bar and status bar styles, the back button, right items, page addresses and error
 * reports. Two page classes are registered at file scope with their URL paths, so a push by URL
 * can find them. Most tests call pushDetail, which pushes, lets the driver settle and returns the
 * top screen, and then act on that page and on the fixture's nav, first and driver. Where a test
 * changes the device profile, it does so before the screen is built, because the layout and bar
 * styling depend on it.
 */
#include <filesystem>

#include "BaseTestSupport.h"
#include "JQUI/Views/JQButton.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "UIKit/KVViewRenderer.h"
#include "support/TestSupport.h"
#include "JQUI/Base/UIViewController+JQNavigationBar.h"
#include "LWRouter/UIViewController+LWControllerTree.h"

namespace {

// A minimal routed page. It counts its route deliveries, so a test can tell that one push delivers
// its parameters exactly once.
class DetailPage : public JQBaseController, public LWRouteTargetProtocol {
    OBJC_CLASS(DetailPage, JQBaseController)
public:
    static std::shared_ptr<LWControllerRouterConfig> configureRouter() {
        return LWControllerRouterConfig::initWithUrlPath(urlPath());
    }
    static std::string urlPath() { return "zuderezado://basedetail"; }
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>&) override { ++routes; }
    int routes = 0;
};

}  // namespace

// A web page as the web module names it; the base looks it up by name.
class QVWebViewController : public JQBaseController {
    OBJC_CLASS(QVWebViewController, JQBaseController)
public:
    static std::string urlPath() { return "zuderezado://webview"; }
    std::string url;
};

// Publishes url as a runtime method, so code that knows the class only by name can read it. The
// cast holds because the method is added to this class alone and self is therefore one of its
// instances.
OBJC_REGISTER(QVWebViewController, [](objc::Class* cls) {
    cls->addInstanceMethod("url", objc::IMP::of<std::string()>(
                                      [](NSObject* self) { return static_cast<QVWebViewController*>(self)->url; }));
});
JQ_EXPORT_URL_PATH(QVWebViewController);
LW_EXPORT_ROUTE(DetailPage);
JQ_EXPORT_URL_PATH(DetailPage);

using base_test::BaseTest;

namespace {

// Compares each channel with a tolerance of 0.01. One 8-bit step is 1/255, about 0.004, so a
// colour rounded to bytes still matches while a difference of three steps does not. A missing
// colour never matches.
bool near(const std::optional<UIColor>& color, const UIColor& expected) {
    if (!color) return false;
    CGFloat r1, g1, b1, a1, r2, g2, b2, a2;
    color->getRed(&r1, &g1, &b1, &a1);
    expected.getRed(&r2, &g2, &b2, &a2);
    return std::abs(r1 - r2) < 0.01 && std::abs(g1 - g2) < 0.01 && std::abs(b1 - b2) < 0.01 && std::abs(a1 - a2) < 0.01;
}

UIColor paletteBlack() { return JQStylePaletteColor(JQStyleConfiguration::sharedInstance()->black()); }

class BaseControllerTest : public BaseTest {
protected:
    // The URL always brings sessionId=12, and params adds to it. Settling comes before the lookup
    // because the push has to finish before the new page is on top. Callers check the result for
    // null before using it.
    std::shared_ptr<DetailPage> pushDetail(const nlohmann::json& params = nlohmann::json::object()) {
        JQRouter::instance()->pushViewControllerByUrl("zuderezado://basedetail?sessionId=12", params);
        driver.settle();
        return topScreen<DetailPage>();
    }
};

}  // namespace

TEST_F(BaseControllerTest, PushedByUrlItStylesItsBarAndKeepsItsPageAddress) {
    auto page = pushDetail({{"itemId", 7}, {"tags", nlohmann::json::array({1, 2})}, {"note", ""}});
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->routes, 1);
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    // itemId comes from params and sessionId from the URL, merged into one sorted list. The tags
    // array and note are left out.
    EXPECT_EQ(page->schemeUrl(), "zuderezado://basedetail?itemId=7&sessionId=12&")
        << "strings and numbers only, each pair closed by an ampersand";
    // Sends the message by name, so it fails if the method is reachable from C++ but not through
    // the runtime.
    EXPECT_EQ(objc::send<std::string()>(page, "schemeUrl"), page->schemeUrl()) << "what the statistics engine reads";

    EXPECT_TRUE(near(page->view()->backgroundColor(), UIColor::whiteColor()));
    EXPECT_EQ(jq_navigationBarBackgroundStyle(*page), 1u);
    EXPECT_EQ(jq_navigationBarTitleStyle(*page), 0u);
    EXPECT_EQ(JQAppliedStatusBarStyle(), UIStatusBarStyle::DarkContent);

    auto bar = page->navigationController()->navigationBar();
    auto appearance = jq_standardAppearance(*bar);
    ASSERT_NE(appearance, nullptr);
    EXPECT_TRUE(near(appearance->backgroundColor, UIColor::colorWithWhite(1, 0.99)));
    EXPECT_EQ(jq_scrollEdgeAppearance(*bar), appearance) << "a white bar uses one appearance for both states";
    ASSERT_TRUE(appearance->titleTextAttributes.has_value());
    EXPECT_TRUE(near(appearance->titleTextAttributes->foregroundColor, paletteBlack()));
    ASSERT_NE(appearance->shadowImage, nullptr);
    EXPECT_EQ(appearance->shadowImage->pixelHeight(), 1) << "a one-pixel EFEFEF line";

    auto back = jq_backBtn(*page);
    ASSERT_NE(back, nullptr);
    // The button starts 1 point left of its 52-point container. The test of taps beside the button
    // depends on that overhang.
    EXPECT_EQ(back->frame(), CGRectMake(-1, 0, 37, 44));
    EXPECT_EQ(back->superview()->frame().size, CGSizeMake(52, 44));
    EXPECT_EQ(jq_backBtn(*first), nullptr) << "the first screen has nothing to go back to";

    EXPECT_TRUE(driver.tap(back));
    driver.settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// Only the screen size changes, and it must change before the push because the button is placed
// when the page is built. The x origin moves from -1 to -5.
TEST_F(BaseControllerTest, BackButtonIsWiderOnA414PointScreen) {
    auto profile = KVDeviceProfile::current();
    profile.screenWidth = 414;
    profile.screenHeight = 896;
    KVDeviceProfile::setCurrent(profile);
    auto page = pushDetail();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(jq_backBtn(*page)->frame().origin.x, -5);
}

// Checks two ways back besides a direct tap on the button: a tap on the part that sticks out of
// its container, and a call to lw_back.
TEST_F(BaseControllerTest, TapOnTheBarBesideTheBackButtonAndLwBackGoBack) {
    auto page = pushDetail();
    ASSERT_NE(page, nullptr);
    auto back = jq_backBtn(*page);
    // Converting to a null view gives window coordinates, which is what the tap below needs.
    const CGRect inWindow = back->convertRectToView(back->bounds(), nullptr);
    const CGRect container = back->superview()->convertRectToView(back->superview()->bounds(), nullptr);
    ASSERT_LT(inWindow.origin.x, container.origin.x) << "the button starts left of its container";
    // Aims halfway between the two left edges. With the button at -1 and the container at 0, that
    // is half a point outside the container, where normal hit testing would not reach the button.
    driver.tap(CGPointMake((inWindow.origin.x + container.origin.x) / 2, CGRectGetMidY(inWindow)));
    driver.settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u) << "the bar forwards the tap to the back button";

    // The tap popped the first page, so lw_back needs a new one to go back from.
    page = pushDetail();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(lw_back(page));
    driver.settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// Switches one page between both clear styles. Each call changes the title colour and the applied
// status bar style together, and the page's own preferred style must agree with it.
TEST_F(BaseControllerTest, ClearStylesSwitchTitleArrowAndStatusBar) {
    auto page = pushDetail();
    ASSERT_NE(page, nullptr);
    auto bar = page->navigationController()->navigationBar();

    jq_applyClearBgWhiteTitleStyle(*page);
    EXPECT_EQ(JQAppliedStatusBarStyle(), UIStatusBarStyle::LightContent);
    EXPECT_EQ(page->preferredStatusBarStyle(), UIStatusBarStyle::LightContent);
    EXPECT_TRUE(near(bar->titleTextAttributes()->foregroundColor, UIColor::whiteColor()));
    EXPECT_EQ(jq_scrollEdgeAppearance(*bar), nullptr) << "a clear bar has no scroll-edge appearance";
    EXPECT_TRUE(near(jq_standardAppearance(*bar)->backgroundColor, UIColor::clearColor()));

    jq_applyClearBgBlackTitleStyle(*page);
    EXPECT_EQ(JQAppliedStatusBarStyle(), UIStatusBarStyle::DarkContent);
    EXPECT_TRUE(near(bar->titleTextAttributes()->foregroundColor, paletteBlack()));

    // Every appearance puts the status bar back in step with the screen.
    jq_applyClearBgWhiteTitleStyle(*page);
    // The first screen was not switched to a clear style, so updating from it makes the status bar
    // dark. The direct viewDidAppear call must then bring back the light style that the page still
    // holds.
    jq_updateStatusBarStyle(*first);
    EXPECT_EQ(JQAppliedStatusBarStyle(), UIStatusBarStyle::DarkContent);
    page->viewDidAppear(false);
    EXPECT_EQ(JQAppliedStatusBarStyle(), UIStatusBarStyle::LightContent);
}

// System 14.2 has to be in force before either screen is built. The title colour is applied to
// both, but the background image only to the page pushed into the fixture's navigation stack.
TEST_F(BaseControllerTest, BeforeSystem15OnlyAContainedScreenRestylesTheBarBackground) {
    auto profile = KVDeviceProfile::current();
    profile.systemVersion = "14.2";
    KVDeviceProfile::setCurrent(profile);

    auto loose = std::make_shared<DetailPage>();
    auto looseNav = std::make_shared<UINavigationController>(loose);
    // Loads the view without showing it, so the bar styling runs while the navigation controller
    // has no window.
    loose->loadViewIfNeeded();
    auto looseBar = looseNav->navigationBar();
    EXPECT_EQ(looseBar->backgroundImageForBarMetrics(UIBarMetrics::Default), nullptr);
    ASSERT_TRUE(looseBar->titleTextAttributes().has_value()) << "the title is styled in every case";
    EXPECT_TRUE(near(looseBar->titleTextAttributes()->foregroundColor, paletteBlack()));
    EXPECT_EQ(jq_standardAppearance(*looseBar), nullptr);

    auto page = pushDetail();
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->navigationController()->navigationBar()->backgroundImageForBarMetrics(UIBarMetrics::Default), nullptr);
}

TEST_F(BaseControllerTest, RightItems) {
    auto plain = std::make_shared<UIViewController>();
    // Holding plainNav keeps the navigation controller alive while items are added to its root
    // screen.
    auto plainNav = std::make_shared<UINavigationController>(plain);
    auto title = jq_addRightItemWithTitle(*plain, "保存");
    EXPECT_TRUE(near(title->titleColorForState(UIControlStateNormal), paletteBlack())) << "no style yet: black";
    EXPECT_EQ(title->frame().origin.x, 2);

    // A count of zero returns no buttons, yet the bar item still gets a custom view 50 points
    // wide.
    auto none = jq_addRightBarButtonItemCount(*plain, 0);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(plain->navigationItem()->rightBarButtonItem()->customView()->frame().size.width, 50);

    auto two = jq_addRightBarButtonItemCount(*plain, 2);
    ASSERT_EQ(two.size(), 2u);
    // Buttons are laid out from the right: the first spans 28 to 59, and the second ends at 28 - 6
    // = 22.
    EXPECT_EQ(two[0]->frame(), CGRectMake(59 - 31, 0, 31, 44)) << "the first reaches 9 pt beyond the container";
    EXPECT_EQ(CGRectGetMaxX(two[1]->frame()), two[0]->frame().origin.x - 6);
    EXPECT_EQ(rightmostView(*plain), two[0]);
    EXPECT_NE(tapGR(*plain), nullptr);
}

// A report carries the class name, the title and the message. Without a title the text reads
// "(null)". A memory warning uses the same path, with the method name as the message.
TEST_F(BaseControllerTest, ErrorsGoToTheCrashKitOnlyFromScreensOnDisplay) {
    auto page = pushDetail();
    ASSERT_NE(page, nullptr);
    page->reportError("boom");
    // auto takes a copy of the list, so it has to be fetched again after each further report.
    auto reports = Bugly::recordedReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].domain, "[DetailPage , title is: (null); msg:boom]");
    EXPECT_EQ(reports[0].code, 205);

    page->setTitle("预约详情");
    page->didReceiveMemoryWarning();
    reports = Bugly::recordedReports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].domain, "[DetailPage , title is: 预约详情; msg:didReceiveMemoryWarning]");

    // Pushing a second page takes the first one out of the window. Its memory warning must then
    // leave the count at 2.
    auto above = pushDetail();
    ASSERT_NE(above, page);
    EXPECT_EQ(page->view()->window(), nullptr);
    page->didReceiveMemoryWarning();
    EXPECT_EQ(Bugly::recordedReports().size(), 2u) << "a screen behind another reports nothing";
}

// Covers screens that were never pushed: the address is built from the stored parameters and the
// url alone.
TEST_F(BaseControllerTest, PageAddressOfWebPagesAndUnroutedScreens) {
    EXPECT_EQ(first->schemeUrl(), "") << "no address, no parameters";

    auto web = std::make_shared<QVWebViewController>();
    web->setRouteParams(nlohmann::json{{"x", "1"}, {"flag", true}});
    // This url has a query of its own. It is appended as it stands, without escaping, and the
    // route parameters x and flag are dropped.
    web->url = "https://h5.test/a?b=1&c=2";
    EXPECT_EQ(web->schemeUrl(), "zuderezado://webview?url=https://h5.test/a?b=1&c=2") << "as stored, no parameters";
    web->url.clear();
    // Without a url the parameters are used instead, sorted by key, and the boolean true is
    // written as 1.
    EXPECT_EQ(web->schemeUrl(), "zuderezado://webview?flag=1&x=1&");
    // This result holds the bare path without parameters. The kUrlH5 entry appears only once the
    // page has a url.
    EXPECT_EQ(currentPageSchemeUrl(*web), (nlohmann::json{{"kUrlSchemeUrl", "zuderezado://webview"}}));
    web->url = "https://h5.test/b";
    EXPECT_EQ(currentPageSchemeUrl(*web)["kUrlH5"], "https://h5.test/b");
}

// Draws the screen twice: once to a PNG, whose size rules out an empty file, and once to a context
// whose pixels can be read.
TEST_F(BaseControllerTest, RendersTheStyledScreen) {
    auto page = pushDetail();
    ASSERT_NE(page, nullptr);
    page->setTitle("预约详情");
    auto confirm = JQButton::jq_RedFillButton();
    confirm->setTitle("确定", UIControlStateNormal);
    confirm->setFrame(CGRectMake(100, 300, 120, 44));
    page->view()->addSubview(confirm);
    // The title and the button were added after the push, so another settle is needed before they
    // are looked up and drawn.
    driver.settle();
    EXPECT_NE(driver.findByText("预约详情"), nullptr);

    kvtest::TempDir dir("jqui-base");
    const std::string png = (dir.path() / "detail.png").string();
    ASSERT_TRUE(driver.renderToPNG(png));
    EXPECT_GT(std::filesystem::file_size(png), 1000u);

    auto context = KVRenderViewToContext(window);
    ASSERT_NE(context, nullptr);
    // The context shows the whole window, so the button frame is converted from its view to window
    // coordinates before sampling.
    const CGRect button = confirm->convertRectToView(confirm->bounds(), nullptr);
    // Samples 4 points in from the corner, away from the centred title, where only the fill colour
    // shows.
    const KVRGBA fill = context->pixelAtPoint(CGPointMake(button.origin.x + 4, button.origin.y + 4));
    EXPECT_EQ(fill.r, 230);
    EXPECT_EQ(fill.g, 0);
    EXPECT_EQ(fill.b, 18);
    // This point lies left of the button and below it, so it shows the plain page background.
    const KVRGBA page_ = context->pixelAtPoint(CGPointMake(20, 600));
    EXPECT_EQ(page_.r, 255);
    EXPECT_EQ(page_.g, 255);
    EXPECT_EQ(page_.b, 255);
    const CGRect barFrame = page->navigationController()->navigationBar()->convertRectToView(
        page->navigationController()->navigationBar()->bounds(), nullptr);
    const KVRGBA barPixel = context->pixelAtPoint(CGPointMake(300, CGRectGetMidY(barFrame)));
    // The bar is white at 0.99 alpha and blends with what lies behind it, so a lower limit is
    // checked instead of exactly 255.
    EXPECT_GE(barPixel.r, 250) << "the white bar";
    EXPECT_GE(barPixel.b, 250);
}

/*
 * Checks how QVLBSServices hands a point to an installed map app, with and without asking the
 * person first. The fixture launches a simulated application with a window and a navigation
 * controller, so that an alert has somewhere to appear. Tests then choose the installed URL
 * schemes, call the service, and read back the result code and the URLs that were opened.
 */
#include <gtest/gtest.h>

#include "Dispatch/RunLoop.h"
#include "Foundation/NSBundle.h"
#include "JQPlatform/JQPlatformAppDelegate.h"
#include "JQRouter/JQRouter.h"
#include "QVLBS/QVLBSServices.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIWindow.h"
#include "support/TestSupport.h"

namespace {

class MapAppTest : public ::testing::Test {
protected:
    // The bundle's Info.json is written and made current before the launch, because its display
    // name appears in the alert text that a test looks for. Opened URLs are cleared last, so
    // nothing from the launch is counted.
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        kvtest::writeFile(bundle_.path() / "Info.json", std::string(R"({"CFBundleDisplayName": "澜岫"})"));
        NSBundle::setMainBundlePath(bundle_.str());
        app_ = UIApplication::launch("JQPlatformAppDelegate");
        // A fatal failure here leaves SetUp before app_ is dereferenced, and GoogleTest then skips
        // the test body.
        ASSERT_TRUE(app_);
        auto delegate = std::dynamic_pointer_cast<JQPlatformAppDelegate>(app_->delegate());
        auto window = std::make_shared<UIWindow>();
        delegate->setWindow(window);
        auto nav = std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
        // The router and the window share the same navigation controller, so whatever the router
        // shows is in the visible window.
        JQRouter::instance()->setRootNavigationController(nav);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        RunLoop::main().runUntilIdle();
        UIApplication::kvClearOpenedURLs();
    }
    // The router drops its controller and queued work runs before the application and UI state are
    // reset.
    void TearDown() override {
        UIApplication::kvSetInstalledURLSchemes({});
        UIApplication::kvClearOpenedURLs();
        JQRouter::instance()->setRootNavigationController(nullptr);
        RunLoop::main().runUntilIdle();
        UIApplication::resetForTesting();
        KVTestDriver::resetUIState();
        NSBundle::setMainBundlePath("");
        KVClock::useRealClock();
    }

    kvtest::TempDir bundle_{"kv-lbs-maps"};
    std::shared_ptr<UIApplication> app_;
    KVTestDriver driver_;
};

// Preference is fixed and does not follow the installed list: iosamap wins although it is listed
// last, and baidumap wins over qqmap. Only the baidumap URL has shifted coordinates; the other two
// carry the point as given. In the text, a space becomes "+" and Chinese characters become
// percent-encoded UTF-8.
TEST_F(MapAppTest, TheFirstInstalledMapAppGetsThePointInItsOwnURL) {
    struct Case {
        std::vector<std::string> installed;
        std::string url;
    } cases[] = {
        {{"qqmap"},
         "qqmap://map/marker?marker=coord:31.230400,121.473700;title:%E9%97%A8%E5%BA%97+A;addr:%E5%8D%97%E4%BA%AC%E8%B7%AF&referer=QV"},
        {{"qqmap", "baidumap"},
         "baidumap://map/marker?location=31.236335,121.480237&title=%E9%97%A8%E5%BA%97+A&content=%E5%8D%97%E4%BA%AC%E8%B7%AF&src=QV"},
        {{"baidumap", "qqmap", "iosamap"},
         "iosamap://viewMap?lat=31.230400&lon=121.473700&poiname=%E9%97%A8%E5%BA%97+A&sourceApplication=QV&dev=0"},
    };
    auto services = QVLBSServices::sharedServices();
    for (const auto& c : cases) {
        UIApplication::kvSetInstalledURLSchemes(c.installed);
        UIApplication::kvClearOpenedURLs();
        long code = 0;
        services->open3rdPartyMapWithLatitude(31.2304, 121.4737, "门店 A", "南京路", [&code](long c) { code = c; });
        // Checked without running the loop, so the completion has to be called before the method
        // returns.
        EXPECT_EQ(code, QVOpenMapOpened);
        ASSERT_EQ(UIApplication::kvOpenedURLs().size(), 1u);
        EXPECT_EQ(UIApplication::kvOpenedURLs()[0], c.url);
    }
}

TEST_F(MapAppTest, ThePersonIsAskedBeforeAMapAppOpens) {
    auto services = QVLBSServices::sharedServices();
    long code = 0;
    services->open3rdPartyMapWithAlertWithLatitude(31.2304, 121.4737, "门店", "路", [&code](long c) { code = c; });
    // With no map app there is nothing to ask, so the answer comes at once and no alert is shown.
    EXPECT_EQ(code, QVOpenMapNoneInstalled);
    EXPECT_FALSE(driver_.findByTextContaining("想要打开"));

    UIApplication::kvSetInstalledURLSchemes({"baidumap"});
    services->open3rdPartyMapWithAlertWithLatitude(31.2304, 121.4737, "门店", "路", [&code](long c) { code = c; });
    // Gives the alert time to appear before the driver looks for its buttons.
    RunLoop::main().runFor(1);
    ASSERT_TRUE(driver_.findByText("澜岫 想要打开 百度地图"));
    ASSERT_TRUE(driver_.tapText("拒绝"));
    RunLoop::main().runFor(1);
    EXPECT_EQ(code, QVOpenMapRefused);
    EXPECT_TRUE(UIApplication::kvOpenedURLs().empty());

    // code still holds the refusal at this point, so the opened result below can come only from
    // this second attempt.
    services->open3rdPartyMapWithAlertWithLatitude(31.2304, 121.4737, "门店", "路", [&code](long c) { code = c; });
    RunLoop::main().runFor(1);
    ASSERT_TRUE(driver_.tapText("允许"));
    RunLoop::main().runFor(1);
    EXPECT_EQ(code, QVOpenMapOpened);
    // A count of one also confirms that the refused attempt opened nothing later.
    ASSERT_EQ(UIApplication::kvOpenedURLs().size(), 1u);
    EXPECT_EQ(UIApplication::kvOpenedURLs()[0].rfind("baidumap://map/marker?location=", 0), 0u);
}

// The shift is about +0.005935 in latitude and +0.006537 in longitude, and gives the same digits
// as the baidumap URL above. The tolerance of 1e-6 degrees is roughly a tenth of a metre.
TEST_F(MapAppTest, GCJ02ConvertsToTheSecondMapAppsCoordinates) {
    const auto bd = QVLBSServices::BD09FromGCJ02({31.2304, 121.4737});
    EXPECT_NEAR(bd.latitude, 31.236335, 1e-6);
    EXPECT_NEAR(bd.longitude, 121.480237, 1e-6);
}

}  // namespace

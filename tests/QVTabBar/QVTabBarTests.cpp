/*
 * Drives a real tab bar controller inside a navigation controller and a window, with taps and
 * navigation calls, and checks selection, layout, recorded events and the stacks behind the tabs.
 * The fixture installs its event recorder and notification observer before it creates the
 * controller, because creation already records events and the first appearance already posts the
 * notification. Login state, router, user defaults and bundle path are shared by the whole
 * process, so tests set what they need and the fixtures clear up after themselves. Later tests
 * check the game guide view, the guide and icon manager, the session time request, the template
 * parsing and the icon pictures without that fixture.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "JQPlatform/JQLifecycleManager.h"
#include "JQRouter/JQLifecycleRouterScheme.h"
#include "JQRouter/JQRouter.h"
#include "JQFoundation/JQLayout.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStyleSpec.h"
#include "UIKit/KVDeviceProfile.h"
#include "UIKit/KVTestDriver.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSUserDefaults.h"
#include "QVTabBar/QVSpecialSessionTimeCDNRequest.h"
#include "QVTabBar/QVTabBarController.h"
#include "QVTabBar/QVTabBarGameGuideView.h"
#include "QVTabBar/QVTabBarGifManager.h"
#include "QVTabBar/QVTabBarIcons.h"
#include "QVTabBar/QVTabBarStatistics.h"
#include "QVTabBar/QVTabbarItem.h"
#include "QVUser/QVUserManager.h"
#include "QVTabBar/QVGameWebViewController.h"
#include "QVTabBar/QVStoreViewController.h"
#include "support/TestSupport.h"
#include "LWRouter/UIViewController+LWControllerTree.h"

namespace {

// The login screen's route, as the tab bar opens it.
class LoginScreen : public UIViewController, public LWRouteTargetProtocol {
    OBJC_CLASS(LoginScreen, UIViewController)
public:
    static std::shared_ptr<LWControllerRouterConfig> configureRouter() {
        // Uses the scheme that SetUp registers with the router. If the two differ, the tab bar's
        // login URL finds no screen and loginOnTop() stays false.
        return LWControllerRouterConfig::initWithUrlPath("zuderezado://login");
    }
    // Route parameters are ignored, since the tests ask no more than whether this screen is on
    // top.
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>&) override {}
};

}  // namespace

// A mine screen present in this program: the tab bar makes it by class name.
class QVMineController : public UIViewController {
    OBJC_CLASS(QVMineController, UIViewController)
};

// Makes the route known to the router. The class alone would not be found by its URL.
LW_EXPORT_ROUTE(LoginScreen);
// Registers the class under its name. Without this the last tab would get an empty base screen
// instead of this controller.
OBJC_REGISTER(QVMineController);

namespace {

// Points the keychain file and the app container at a temporary folder, so the tests neither read
// nor change data outside it. It is built once for the process, because user and defaults
// singletons keep using these paths from test to test.
class Environment {
public:
    // The first call builds the object and later calls do nothing more, so any fixture can call
    // this at its start.
    static Environment& shared() {
        static Environment environment;
        return environment;
    }

private:
    Environment() {
        ::setenv("KV_KEYCHAIN", (dir_.path() / "keychain.json").c_str(), 1);
        KVAppContainer::setRoot((dir_.path() / "container").string());
    }
    // As a member it is initialised before the constructor body, which already needs its path. The
    // folder object lives until the process ends.
    kvtest::TempDir dir_{"kv-tabbar"};
};

void logIn() {
    auto user = QVUserManager::currentUser();
    user->setUserId("8812");
    user->setToken("tok-8812");
}
// The user is a singleton that outlives a test, so the verify status goes back to 0 along with the
// id and the token. With 0 the bubble over the last tab is shown.
void logOut() {
    auto user = QVUserManager::currentUser();
    user->setUserId(std::nullopt);
    user->setToken(std::nullopt);
    user->setVerifyStatus(0);
}

class QVTabBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first, because logOut() below already reaches the user manager and the storage
        // paths must be set by then.
        Environment::shared();
        KVTestDriver::prepareEnvironment();
        logOut();
        // Teaches the router the app's scheme. The login screen is opened through a URL of this
        // scheme.
        JQLifecycleManager::instance()->registerModuleClass(JQLifecycleRouterScheme::class_(), "RouterScheme",
                                                            {{"scheme", "zuderezado"}, {"web_target", "webview"}});
        // Installed before the controller is created: the five show events are sent during
        // creation and would be missed afterwards. An event without a name is noted as a question
        // mark.
        QVTabBarStatistics::setRecordNTK([this](const std::string& event, const nlohmann::json& params) {
            events.push_back(event + " " + params.value("name", "?"));
        });
        // Observed before the window shows the tab bar, since the notification goes out at the
        // first appearance.
        pushes = NSNotificationCenter::defaultCenter()->addObserverForName(
            kShouldProcessPushNotification, nullptr, nullptr, [this](const NSNotification&) { ++pushNotes; });
        tab = QVTabBarController::create();
        nav = std::make_shared<LWNavigationController>(tab);
        nav->setNavigationBarHidden(true, false);
        window = std::make_shared<UIWindow>();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        // The router pushes onto this stack, so loginOnTop() can look for the login screen on nav.
        JQRouter::instance()->setRootNavigationController(nav);
        driver.settle();
    }
    void TearDown() override {
        // The observer and the recorder both hold a pointer to this fixture, so they have to go
        // before it is destroyed.
        NSNotificationCenter::defaultCenter()->removeObserver(pushes);
        QVTabBarStatistics::setRecordNTK({});
        JQRouter::instance()->setRootNavigationController(nullptr);
        logOut();
        KVTestDriver::resetUIState();
        driver.settle(30);
    }
    // at() throws for a missing index and the cast to a reference throws for a cell of another
    // class, so a wrong bar fails the test at this point.
    QVTabbarItem& item(size_t i) { return dynamic_cast<QVTabbarItem&>(*tab->segmentsTabbar()->segmentCells().at(i)); }
    // Answers whether the tap hit the cell, not whether the tab changed. A logged-out tap hits as
    // well and opens the login.
    bool tapTab(size_t i) {
        bool hit = driver.tap(tab->segmentsTabbar()->segmentCells().at(i));
        driver.settle();
        return hit;
    }
    // Each tab wraps its root in a container with a navigation stack of its own, and the root is
    // the first entry of that stack. Gives null if the tab is not such a container.
    std::shared_ptr<UIViewController> tabRoot(size_t i) {
        auto container = std::dynamic_pointer_cast<LWContainerViewController>(tab->viewControllers().at(i));
        return container ? container->rootNavigationController()->viewControllers().front() : nullptr;
    }
    // Looks through two levels: the top of the outer stack must be a container, and the top of the
    // container's own stack must be the login screen.
    bool loginOnTop() {
        auto container = std::dynamic_pointer_cast<LWContainerViewController>(nav->topViewController());
        return container && std::dynamic_pointer_cast<LoginScreen>(container->rootNavigationController()->topViewController());
    }

    std::vector<std::string> events;
    id pushes;
    int pushNotes = 0;
    std::shared_ptr<QVTabBarController> tab;
    std::shared_ptr<LWNavigationController> nav;
    std::shared_ptr<UIWindow> window;
    KVTestDriver driver;
};

TEST_F(QVTabBarTest, BuildsFiveTabsFromTheTemplateAndRecordsEachCellShown) {
    const std::vector<std::string> titles = {"首页", "云购", "发现", "小岫运", "我的"};
    ASSERT_EQ(tab->itemConfigs().size(), 5u);
    // The fourth tab names the same icon for both states, so its picture does not change with the
    // selection.
    EXPECT_EQ(tab->itemConfigs()[3]->iconName, "game_click_ic");
    EXPECT_EQ(tab->itemConfigs()[3]->selectedIconName, "game_click_ic");
    ASSERT_EQ(tab->segmentsTabbar()->segmentCells().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(item(i).title(), titles[i]);
        EXPECT_EQ(item(i).titleLabel()->text(), titles[i]);
        EXPECT_TRUE(item(i).icon() && item(i).selectedIcon()) << "icons drawn when the bundle has none";
        // Events arrive in the order of the tabs, one for each cell, so the index of a tab is also
        // the index of its event.
        EXPECT_EQ(events[i], "show_homepage_tab " + titles[i]);
    }
    EXPECT_EQ(events.size(), 5u) << "recorded when the controller was made, not again on screen";
    EXPECT_EQ(tab->selectedIndex(), 0u);
    EXPECT_TRUE(item(0).isSelected());

    // Tab roots by class name: a root class in the program is made; the
    // others are empty base screens that keep their route.
    ASSERT_EQ(tab->viewControllers().size(), 5u);
    EXPECT_TRUE(std::dynamic_pointer_cast<QVMineController>(tabRoot(4)));
    EXPECT_TRUE(std::dynamic_pointer_cast<QVStoreViewController>(tabRoot(2)));
    EXPECT_TRUE(std::dynamic_pointer_cast<QVGameWebViewController>(tabRoot(3)));
    const std::vector<std::string> urls = {"zuderezado://homepage", "zuderezado://mall"};
    for (size_t i = 0; i < urls.size(); ++i) EXPECT_EQ(QVTabRootPlaceholderURL(tabRoot(i)), urls[i]);
    // These three tabs have real controllers as roots, and the placeholder lookup answers with an
    // empty string for them.
    for (size_t i : {2u, 3u, 4u}) EXPECT_EQ(QVTabRootPlaceholderURL(tabRoot(i)), "");
}

TEST_F(QVTabBarTest, LoggedOutTouchesOpenTheLoginScreenAndNeverSwitch) {
    // Index 0 is already selected, and a tap on it still has to lead to the login while nobody is
    // logged in.
    for (size_t index : {2u, 0u}) {  // another tab, and the selected one
        SCOPED_TRACE(index);
        EXPECT_TRUE(tapTab(index));
        EXPECT_TRUE(loginOnTop());
        EXPECT_EQ(tab->selectedIndex(), 0u);
        EXPECT_TRUE(item(0).isSelected());
        EXPECT_FALSE(item(index).isHilighted());
        // Removes the login screen, so the next round starts from the tab bar and its check cannot
        // pass on the old screen.
        nav->popToRootViewControllerAnimated(false);
        driver.settle();
    }
    EXPECT_EQ(events.size(), 5u) << "nothing recorded beyond the cells shown";

    // Selecting by code does not pass through the rule.
    tab->setSelectedIndex(3);
    // The login rule guards touches. An assignment in code switches the tab even when logged out,
    // and it records a click event like a tap does.
    EXPECT_EQ(tab->selectedIndex(), 3u);
    EXPECT_TRUE(item(3).isSelected());
    EXPECT_FALSE(item(0).isSelected());
    EXPECT_EQ(events.back(), "click_homepage_tab 小岫运");
}

// Collects what a tab bar delegate is told.
class TabDelegate : public UITabBarControllerDelegate {
public:
    std::vector<size_t> selected;
    void tabBarControllerDidSelectViewController(UITabBarController* tab, const std::shared_ptr<UIViewController>& c) override {
        const auto& list = tab->viewControllers();
        // Stores the position of the controller in the tab list. One that is not in the list would
        // be stored as the list's size, 5 here, and fail the comparison.
        selected.push_back(static_cast<size_t>(std::find(list.begin(), list.end(), c) - list.begin()));
    }
};

TEST_F(QVTabBarTest, LoggedInATapSwitchesTellsTheDelegateAndRecordsTheTab) {
    logIn();
    auto delegate = std::make_shared<TabDelegate>();
    tab->setDelegate(delegate);
    // Drops the five events from creation, so the whole list can be compared with the single
    // click.
    events.clear();
    EXPECT_TRUE(tapTab(2));
    EXPECT_FALSE(loginOnTop());
    EXPECT_EQ(tab->selectedIndex(), 2u);
    EXPECT_EQ(delegate->selected, std::vector<size_t>{2});
    EXPECT_EQ(events, std::vector<std::string>{"click_homepage_tab 发现"});
    // The selected cell is red with its selected icon, the others gray.
    auto palette = JQStyleConfiguration::sharedInstance();
    EXPECT_EQ(item(2).titleLabel()->textColor(), JQStyleSpec::colorWithColorCode(palette->red()));
    EXPECT_EQ(item(2).iconImgView()->image(), item(2).selectedIcon());
    EXPECT_EQ(item(0).titleLabel()->textColor(), JQStyleSpec::colorWithColorCode(palette->gray2()));
    EXPECT_EQ(item(0).iconImgView()->image(), item(0).icon());

    // Tapping the selected tab again changes and records nothing.
    events.clear();
    EXPECT_TRUE(tapTab(2));
    EXPECT_EQ(tab->selectedIndex(), 2u);
    EXPECT_TRUE(events.empty());
    // The delegate is not told again either: its count stays at the one call from the first tap.
    EXPECT_EQ(delegate->selected.size(), 1u);
}

TEST_F(QVTabBarTest, TheBubbleShowsOverTheMineTabOnlyBeforeTheRealNameCheck) {
    // 0 is the one status that shows the bubble. The values 1 to 3 all hide it.
    for (int64_t status : {0, 1, 2, 3}) {
        SCOPED_TRACE(status);
        QVUserManager::currentUser()->setVerifyStatus(status);
        // Coming on screen again (after a pushed page is popped) decides anew.
        nav->pushViewController(std::make_shared<UIViewController>(), false);
        driver.settle();
        // The pop brings the tab bar back on screen, and it is this appearance that reads the new
        // status. Setting the status alone is not expected to change the bubble.
        nav->popViewControllerAnimated(false);
        driver.settle();
        const auto& bubble = tab->guideView();
        EXPECT_EQ(bubble->isHidden(), status != 0);
        EXPECT_EQ(bubble->superview(), tab->view());
        const CGRect last = item(4).frame();
        // The bubble's right edge lies 24 points right of the middle of the last tab. With five
        // equal cells on a 375-point bar the last one spans 300 to 375, its middle is 337.5 and
        // the edge lands at 361.5.
        EXPECT_DOUBLE_EQ(bubble->frame().origin.x, CGRectGetMidX(last) - bubble->frame().size.width + 24);
        EXPECT_EQ(bubble->frame().size.height, 52);
    }
    EXPECT_EQ(tab->guideView()->tipsLab()->text(), "申购前请完善身份信息");
    EXPECT_EQ(tab->guideView()->tipsLab()->frame().size.height, 28);
}

TEST_F(QVTabBarTest, ThePushHandOffIsPostedOncePerTabBar) {
    // The one notification comes from the appearance in SetUp, before the test body has done
    // anything.
    EXPECT_EQ(pushNotes, 1);
    EXPECT_TRUE(tab->isDidAppear());
    nav->pushViewController(std::make_shared<UIViewController>(), true);
    driver.settle();
    nav->popViewControllerAnimated(true);
    driver.settle();
    // Coming back from a pushed page is a second appearance, and it must not post again.
    EXPECT_EQ(pushNotes, 1);
}

TEST_F(QVTabBarTest, TheBarCoversTheSystemBarWhoseItemsAreHidden) {
    const auto& bar = tab->tabBar();
    EXPECT_EQ(tab->segmentsTabbar()->superview(), bar);
    EXPECT_EQ(tab->segmentsTabbar()->frame(), CGRectMake(0, 0, 375, 49));
    // The line sits just above the bar's top edge, a third of a point up, which is one pixel on a
    // 3x screen.
    EXPECT_DOUBLE_EQ(tab->seperateView()->frame().origin.y, -1.0 / 3);
    EXPECT_EQ(tab->seperateView()->frame().size.width, 375);
    ASSERT_EQ(bar->kvButtons().size(), 5u);
    // The system buttons still exist behind the custom cells. They are hidden, so titles and
    // touches are not doubled.
    for (const auto& button : bar->kvButtons()) EXPECT_TRUE(button->isHidden());
    EXPECT_TRUE(bar->backgroundImage());
    ASSERT_TRUE(bar->shadowImage());
    EXPECT_EQ(bar->shadowImage()->pixelWidth(), 375);
    // Only the custom cells are found on screen.
    EXPECT_TRUE(driver.findByText("我的"));
}

// The login puts the tab bar into a window already on screen; its first
// layout (before the view was in the window) saw no home indicator. The bar
// and its labels stand above the indicator from the first look, before any
// tab switch, and a switch leaves them where they are.
TEST_F(QVTabBarTest, AfterTheLoginSwitchTheBarStandsAboveTheHomeIndicator) {
    // The profile is set before the new window is created, so that its size and safe area come
    // from this device.
    ASSERT_TRUE(KVDeviceProfile::setCurrent("iPhoneX"));
    auto shown = std::make_shared<UIWindow>();
    shown->setRootViewController(std::make_shared<UIViewController>());
    shown->makeKeyAndVisible();
    driver.settle();
    // Logged in before the tap further down, which would otherwise open the login instead of
    // switching to tab 1.
    logIn();
    auto fresh = QVTabBarController::create();
    auto freshNav = std::make_shared<LWNavigationController>(fresh);
    freshNav->setNavigationBarHidden(true, false);
    shown->setRootViewController(freshNav);
    shown->makeKeyAndVisible();
    JQRouter::instance()->setRootNavigationController(freshNav);
    driver.settle();

    const CGSize screen = shown->bounds().size;
    const CGFloat B = shown->safeAreaInsets().bottom;
    ASSERT_EQ(B, 34);
    // Measures the bar and the home label in window coordinates, so that both can be compared with
    // the screen's edges. A label that is not found gives the zero rectangle.
    const auto where = [&] {
        const auto label = driver.findByText("首页");
        const CGRect bar = fresh->tabBar()->convertRectToView(fresh->tabBar()->bounds(), shown.get());
        const CGRect text = label ? label->convertRectToView(label->bounds(), shown.get()) : CGRectZero;
        return std::make_pair(bar, text);
    };
    const auto [bar, text] = where();
    // The bar is 49 points plus the inset. On a screen 812 points high with an inset of 34 it
    // starts at 729 and is 83 high, which takes it down to the bottom edge.
    EXPECT_EQ(bar, CGRectMake(0, screen.height - 49 - B, screen.width, 49 + B));
    // Guards the next check: a zero rectangle for a missing label would end at 0 and pass it.
    EXPECT_GT(text.size.height, 0);
    EXPECT_LE(CGRectGetMaxY(text), screen.height - B) << "the home tab's label under the home indicator";

    auto cell = fresh->segmentsTabbar()->segmentCells().at(1);
    ASSERT_TRUE(driver.tap(cell));
    driver.settle();
    ASSERT_EQ(fresh->selectedIndex(), 1u);
    EXPECT_EQ(where().first, bar) << "the bar moves at a tab switch";
    // Gives the router the fixture's own stack back before the local one goes away at the end of
    // the test.
    JQRouter::instance()->setRootNavigationController(nav);
    KVDeviceProfile::resetCurrent();
}

// Selecting by controller marks the cell in the custom bar but leaves selectedIndex at 0 and
// records no click. Code that wants a real switch has to use the index.
TEST_F(QVTabBarTest, SelectingAViewControllerMovesOnlyTheBar) {
    tab->setSelectedViewController(tab->viewControllers()[1]);
    EXPECT_TRUE(item(1).isSelected());
    EXPECT_EQ(tab->selectedIndex(), 0u);
    EXPECT_EQ(events.size(), 5u);
}

TEST_F(QVTabBarTest, ClearToTopOfATabPageSwitchesTabAndStack) {
    logIn();
    auto container = std::dynamic_pointer_cast<LWContainerViewController>(tab->viewControllers()[3]);
    auto inner = container->rootNavigationController();
    auto page = std::make_shared<UIViewController>();
    inner->pushViewController(page, false);
    // A further page on top, so that reaching page needs a pop in the inner stack as well as a
    // change from tab 0 to tab 3.
    inner->pushViewController(std::make_shared<UIViewController>(), false);
    driver.settle();
    EXPECT_FALSE(lw_isInControllerTreeVisiblePath(page));
    EXPECT_FALSE(lw_canClearToTopUseAnimation(page)) << "two switches: stack and tab";
    // Called with animation although the check above says it is not possible. The call still
    // succeeds and both levels end up right.
    EXPECT_TRUE(lw_clearToTop(page, true));
    driver.settle();
    EXPECT_EQ(tab->selectedIndex(), 3u);
    EXPECT_TRUE(item(3).isSelected());
    EXPECT_EQ(inner->topViewController(), page);
    EXPECT_TRUE(lw_isInControllerTreeVisiblePath(page));
    // Once tab 3 is selected, the search from the outer stack ends at that tab's own stack.
    EXPECT_EQ(lw_innerMostNavigationController(nav), inner);
}

// ------------------------------------------------------------ the pieces the tab bar does not use

TEST(QVTabBarGameGuideView, DefaultViewIsSizedToTextAndArrow) {
    KVTestDriver::prepareEnvironment();
    auto view = QVTabBarGameGuideView::defaultView();
    EXPECT_EQ(view->frame().size, CGSizeMake(112.5, 67.5));
    // The arrow is centred and touches the bottom: (112.5 - 15) / 2 gives 48.75, and 47.5 + 20
    // gives the full height of 67.5.
    EXPECT_EQ(view->arrowImageView()->frame(), CGRectMake(48.75, 47.5, 15, 20));
    EXPECT_FALSE(view->textImageView()->isUserInteractionEnabled());
    EXPECT_FALSE(view->arrowImageView()->isUserInteractionEnabled());
}

class QVTabBarGifManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Environment::shared();
        KVTestDriver::prepareEnvironment(kNow);
        // Removed before the manager is made, because a new manager reads the dismissed flag from
        // the user defaults.
        NSUserDefaults::standardUserDefaults()->removeObjectForKey(kQVTabBarGifManagerGuideDismissed);
        manager = std::make_shared<QVTabBarGifManager>();
        // The window is given in milliseconds while the clock is in seconds. It reaches one minute
        // to either side of the fixed time, so now lies inside it.
        manager->startTime = static_cast<int64_t>(kNow * 1000) - 60000;
        manager->endTime = static_cast<int64_t>(kNow * 1000) + 60000;
        manager->showGuideCallBack = [this](bool show) { guide.push_back(show); };
        manager->showIconCallBack = [this](bool show) { icon.push_back(show); };
    }
    void TearDown() override { NSUserDefaults::standardUserDefaults()->removeObjectForKey(kQVTabBarGifManagerGuideDismissed); }
    static constexpr double kNow = 1700000000.0;
    std::shared_ptr<QVTabBarGifManager> manager;
    std::vector<bool> guide, icon;
};

TEST_F(QVTabBarGifManagerTest, GuideAndIconFollowTheWindowThePageAndTheBubble) {
    manager->makeUnrealNameGuideShow(false);  // bubble gone, inside the window
    EXPECT_EQ(guide, std::vector<bool>{true});
    EXPECT_EQ(icon, std::vector<bool>{true});
    // The callbacks report changes. The same value again leads to the same result, so the list
    // must not grow.
    manager->makeUnrealNameGuideShow(false);  // nothing changed: nobody told
    EXPECT_EQ(guide.size(), 1u);

    // The game page comes up inside the window: the guide is dismissed for good.
    manager->makeXiaoXiuPageShow(true);
    // Inside the window the page turns off both the guide and the icon. The guide's dismissal is
    // stored, while the icon depends on the page being up.
    EXPECT_EQ(guide.back(), false);
    EXPECT_EQ(icon.back(), false);
    EXPECT_TRUE(manager->guideDismissed);
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->boolForKey(kQVTabBarGifManagerGuideDismissed));
    manager->makeXiaoXiuPageShow(false);
    EXPECT_EQ(guide.back(), false);
    // When the page goes, the icon returns but the guide stays off, because its dismissal outlasts
    // the page.
    EXPECT_EQ(icon.back(), true);
    EXPECT_TRUE(std::make_shared<QVTabBarGifManager>()->guideDismissed) << "read back from user defaults";
}

TEST(QVSpecialSessionTimeCDNRequest, AsksForTheSessionsOfTheCurrentLocalDay) {
    const char* previous = std::getenv("TZ");
    // Copied before setenv, which may invalidate the text getenv points at. Afterwards the pointer
    // serves solely to tell whether the variable was set.
    const std::string saved = previous ? previous : "";
    ::setenv("TZ", "Asia/Shanghai", 1);
    KVTestDriver::prepareEnvironment(1700000000.0);  // 2023-11-15 06:13:20 at +08:00
    // Local midnight in milliseconds: 06:13:20 is 22400 seconds into the day, and 1700000000 -
    // 22400 gives 1699977600.
    EXPECT_DOUBLE_EQ(QVSpecialSessionTimeCDNRequest::getTimeInterval(), 1699977600000.0);
    QVSpecialSessionTimeCDNRequest request;
    // The interval is a double, but the path has to end in plain digits without a decimal point or
    // an exponent.
    EXPECT_EQ(request.classRequestPath(), "xhr/front/mall/index/special/session/time/get/1699977600000");
    EXPECT_EQ(request.requestType(), "GET");
    // The time zone applies to the whole process, so the earlier value is put back, or the
    // variable removed if there was none.
    if (previous) ::setenv("TZ", saved.c_str(), 1);
    else ::unsetenv("TZ");
}

TEST(QVTabBarItemConfig, MapsTheTemplateAndSkipsWhatIsNotADictionary) {
    auto configs = QVTabBarItemConfig::modelArrayWithJSON(
        nlohmann::json::array({{{"title", "首页"}, {"iconName", 3}}, "junk", nlohmann::json::object()}));
    // Two of three entries remain: the string is skipped, while the empty object still counts as a
    // dictionary and gives a config.
    ASSERT_EQ(configs.size(), 2u);
    EXPECT_EQ(configs[0]->title, "首页");
    EXPECT_EQ(configs[0]->iconName, "") << "a non-string stays empty";
    EXPECT_TRUE(QVTabBarItemConfig::modelArrayWithJSON("x").empty());
}

}  // namespace

// The bundle carries every icon the tab template names: 28 points square,
// grey for a tab at rest and the brand's red for the selected one; a missing
// picture would leave the tab with the plain stand-in circle.
TEST(QVTabBarIcons, TheBundleHasEveryTemplateIconInItsColours) {
    NSBundle::setMainBundlePath(KV_RESOURCES_DIR "/QVTabBarImages");
    // Counts the clearly red pixels: nearly opaque, strong in red and weak in green.
    // Half-transparent edge pixels drop out, so the result depends on the filled shape.
    auto reds = [](const std::shared_ptr<UIImage>& image) {
        size_t count = 0;
        const CGImageRef pixels = image->CGImage();
        for (size_t y = 0; y < CGImageGetHeight(pixels); ++y)
            for (size_t x = 0; x < CGImageGetWidth(pixels); ++x) {
                const KVRGBA p = pixels->pixelAt(x, y);
                if (p.a > 200 && p.r > 200 && p.g < 60) ++count;
            }
        return count;
    };
    for (const auto& entry : QVTabBarController::theTemplate()) {
        const std::string normal = entry["iconName"], selected = entry["selectedIconName"];
        SCOPED_TRACE(normal + " / " + selected);
        const auto rest = UIImage::imageNamed(normal);
        const auto chosen = UIImage::imageNamed(selected);
        // Stops before the sizes and pixels are read, since both images are dereferenced below.
        ASSERT_TRUE(rest && chosen);
        EXPECT_EQ(rest->size().width, 28);
        EXPECT_EQ(rest->size().height, 28);
        const CGImageRef shown = QVTabBarIconNamed(selected, true)->CGImage();
        const CGImageRef bundled = chosen->CGImage();
        // The sizes are compared first, so the loops never read a pixel outside the smaller
        // picture. They end at the first difference.
        bool same = CGImageGetWidth(shown) == CGImageGetWidth(bundled) && CGImageGetHeight(shown) == CGImageGetHeight(bundled);
        for (size_t y = 0; same && y < CGImageGetHeight(shown); ++y)
            for (size_t x = 0; same && x < CGImageGetWidth(shown); ++x) same = shown->pixelAt(x, y) == bundled->pixelAt(x, y);
        EXPECT_TRUE(same) << "the tab shows the bundle's picture, not a stand-in";
        EXPECT_GT(reds(chosen), 20u);
        // Where both names are equal the resting icon is the selected one and is red itself, so
        // the check applies to tabs with two pictures.
        if (normal != selected) EXPECT_EQ(reds(rest), 0u);
    }
    NSBundle::setMainBundlePath("");
}

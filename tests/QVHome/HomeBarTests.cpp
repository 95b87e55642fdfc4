// The home bar: the search entry and doodle from the feed, the unread dot
// and the app icon's badge, where its entries lead, and its look as the
// table scrolls.
#include "HomeTestSupport.h"
#include "JQFoundation/JQLayout.h"
#include "JQFoundation/NSString+JQURL.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "QVHome/Bar/QVHomeBar.h"
#include "QVHome/Data/QVHomeMessageRequest.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVPushMessageManager/QVPushMessageManager.h"

namespace hometest {
namespace {

using json = nlohmann::json;

// Runs the home bar in a window against the local server and checks what the feed, the unread
// answer and the scroll offset do to it. The unread query goes out as a bar comes up, so a test
// first steers the server's answer and then calls makeBar, which returns once the server has seen
// a new query and the answer has had time to arrive. Feeds are built from JSON and set by hand.
// Opened addresses and the icon badge outlive a single bar, so tests clear or set them again
// between steps.
class HomeBarTest : public HomeUITest {
protected:
    // A bar on screen whose unread query has been answered.
    std::shared_ptr<QVHomeBar> makeBar() {
        // One test may make several bars, so the wait is for a call beyond those already counted;
        // an earlier bar's query would otherwise end it at once.
        const size_t before = calls(kQVHomeMessagePath).size();
        auto bar = QVHomeBar::create(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, QVHomeBar::barHeight()));
        root->view()->addSubview(bar);
        // EXPECT and not ASSERT, because a fatal assertion returns void and cannot stand in a
        // function that returns a bar.
        EXPECT_TRUE(runUntil([&] { return calls(kQVHomeMessagePath).size() > before; }));
        // The server has counted the call by now, but the bar may not have handled the reply yet.
        settle();
        return bar;
    }
    void settle() {
        // Alternates the main loop with the driver, since each can queue work for the other; the
        // five rounds give the loop about 0.1 s.
        for (int i = 0; i < 5; ++i) {
            RunLoop::main().runFor(0.02);
            driver.runUntilIdle();
        }
    }
    // The file an image view shows ("" for none).
    static std::string shown(const std::shared_ptr<UIImageView>& view) {
        return view->image() ? view->image()->path() : "";
    }
    static std::string shippedPath(const std::string& name) {
        auto image = UIImage_jq_imageNamed(name, "QVHome");
        // A name that does not load gives a text no image path equals, so it cannot match the ""
        // that shown returns for an empty view.
        return image ? image->path() : "missing " + name;
    }
    static std::shared_ptr<QVHomePageResourceModel> feed(const json& object) {
        return QVHomePageResourceModel::modelWithJSON(object);
    }
};

TEST_F(HomeBarTest, TheSearchEntryFollowsTheFeedAndLeadsToSearchOrTheFeedsAddress) {
    auto bar = makeBar();
    EXPECT_FALSE(bar->searchContainerView()->isHidden()) << "visible before the first feed";
    struct Case {
        const char* record;
        json feed;
        bool shown;
        std::string opens;
    } cases[] = {
        {"no search entry", json::object(), false, ""},
        {"display false", {{"search", {{"display", false}}}}, false, ""},
        {"search not an object", {{"search", true}}, false, ""},
        {"display true, empty jumpUrl", {{"search", {{"display", true}, {"jumpUrl", ""}}}}, true, "search"},
        {"display 1 and its own page", {{"search", {{"display", 1}, {"jumpUrl", "zuderezado://mall"}}}}, true, "mall"},
    };
    // One bar goes through all the cases, so each feed must also undo what the one before it set.
    for (const auto& c : cases) {
        bar->setModel(feed(c.feed));
        EXPECT_EQ(!bar->searchContainerView()->isHidden(), c.shown) << c.record;
        if (!c.shown) continue;
        router->opened.clear();
        // The entry may just have come out of hiding, and the tap needs its frame up to date.
        bar->layoutIfNeeded();
        ASSERT_TRUE(driver.tap(bar->searchContainerView())) << c.record;
        ASSERT_EQ(router->opened.size(), 1u) << c.record;
        // An empty jumpUrl falls back to the app's search page; a filled one replaces it.
        EXPECT_EQ(router->opened[0].first, c.opens) << c.record;
    }
}

TEST_F(HomeBarTest, TheUnreadCountDecidesTheDotAndTheAllReadReportHidesItForGood) {
    struct Case {
        const char* record;
        std::function<void()> steer;
        bool dot;
        int64_t iconBadge;
    } cases[] = {
        {"three unread", [&] { KVBrandHome::setUnread(server(), 3); }, true, 0},
        {"none unread", [&] { KVBrandHome::setUnread(server(), 0); }, false, 0},
        {"negative", [&] { KVBrandHome::setUnread(server(), -2); }, false, 0},
        {"no data", [&] { KVBrandHome::answerNextWithData(server(), KVBrandHome::Endpoint::Unread, nullptr); }, false, 0},
        {"failed query leaves the icon badge",
         [&] { KVBrandHome::failNext(server(), KVBrandHome::Endpoint::Unread, 5000, "busy"); },
         false,
         7},
    };
    for (const auto& c : cases) {
        // Starting from 7 tells a cleared badge (0) from one left alone. An answered query clears
        // it whatever the count, even for three unread; a failed one does not touch it.
        UIApplication::setApplicationIconBadgeNumber(7);
        // The answer must be in place before the bar exists, as the bar asks while it comes up.
        c.steer();
        auto bar = makeBar();
        EXPECT_EQ(!bar->badge()->isHidden(), c.dot) << c.record;
        EXPECT_EQ(UIApplication::applicationIconBadgeNumber(), c.iconBadge) << c.record;
        bar->removeFromSuperview();
    }

    KVBrandHome::setUnread(server(), 3);
    auto bar = makeBar();
    ASSERT_FALSE(bar->badge()->isHidden());
    const auto& callBack = QVPushMessageManager::instance()->allReadStatusCallBack();
    ASSERT_TRUE(callBack);
    callBack(false);
    EXPECT_FALSE(bar->badge()->isHidden());
    callBack(true);
    EXPECT_TRUE(bar->badge()->isHidden());
    // A false report only leaves the dot as it is, so it must not bring back one that a true
    // report has hidden.
    callBack(false);
    EXPECT_TRUE(bar->badge()->isHidden());
    // A bar that is gone is not reached.
    bar->removeFromSuperview();
    bar.reset();
    // The callback registered by the last bar is called after that bar is destroyed, so it must
    // cope with its bar being gone.
    QVPushMessageManager::instance()->allReadStatusCallBack()(true);

    // The app becoming active clears the icon badge again.
    auto live = makeBar();
    // Coming up has already cleared the badge, so a fresh 4 is needed to show that the
    // notification clears it too.
    UIApplication::setApplicationIconBadgeNumber(4);
    NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidBecomeActiveNotification, nullptr);
    EXPECT_EQ(UIApplication::applicationIconBadgeNumber(), 0);
}

TEST_F(HomeBarTest, TheMessageEntryOpensTheUnreadAnswersPageOnlyOnceAFeedIsHeld) {
    const std::string page = "zuderezado://webview?url=https%3A%2F%2Fexample.invalid%2Fmsg";
    KVBrandHome::setUnread(server(), 1, page);
    // Answered before any feed: the address is not kept.
    auto early = makeBar();
    // The answer with its address came while no feed was held, so this feed's empty jumpUrl stands
    // and the tap takes the default message page.
    early->setModel(feed({{"message", {{"jumpUrl", ""}}}}));
    ASSERT_TRUE(driver.tap(early->messageContainerView()));
    ASSERT_EQ(router->opened.size(), 1u);
    EXPECT_EQ(router->opened[0].first, "webview");
    std::string h5 = QVNetConfig::sharedInstance()->getH5Host();
    while (!h5.empty() && h5.back() == '/') h5.pop_back();
    // The host's trailing slashes were cut above so that exactly one slash joins it to the path.
    EXPECT_EQ(router->opened[0].second["url"], h5 + "/qv/message-push?appConfig=1_1_2");
    EXPECT_EQ(eventNames(), std::vector<std::string>{"click_homepage_information"});
    EXPECT_TRUE(events[0].second.is_null());
    early->removeFromSuperview();

    // A feed held when the answer comes: its message entry takes the address.
    router->opened.clear();
    auto bar = QVHomeBar::create(CGRectMake(0, 0, 375, QVHomeBar::barHeight()));
    // makeBar returns only after the answer, which is too late here: the feed has to be held
    // before the loop runs and delivers it.
    bar->setModel(feed({{"message", {{"jumpUrl", ""}}}}));
    root->view()->addSubview(bar);
    // Waits for the address to show up in the held model, which proves that the answer was written
    // into the feed's own message entry.
    ASSERT_TRUE(runUntil([&] { return bar->model()->message->jumpUrl == page; }));
    settle();
    ASSERT_TRUE(driver.tap(bar->messageContainerView()));
    ASSERT_EQ(router->opened.size(), 1u);
    // The address travels percent-encoded inside the outer one and reaches the router decoded.
    EXPECT_EQ(router->opened[0].second["url"], "https://example.invalid/msg");
}

TEST_F(HomeBarTest, TheDoodleNamesABundleImageOrARemotePictureAndOpensItsAddress) {
    auto bar = makeBar();
    // A picture is there before any feed, so the bar never depends on the feed for its first look.
    ASSERT_TRUE(bar->doodleOnline()->image());
    bar->setModel(feed({{"doodle", {{"pictureUrl", "home_doodle_title"}, {"jumpUrl", "zuderezado://mall"}}}}));
    EXPECT_EQ(shown(bar->doodleOnline()), shippedPath("home_doodle_title"));
    // A name the app does not ship keeps the picture.
    bar->setModel(feed({{"doodle", {{"pictureUrl", "no_such_picture"}}}}));
    EXPECT_EQ(shown(bar->doodleOnline()), shippedPath("home_doodle_title"));
    bar->setModel(feed({{"doodle", {{"pictureUrl", "home_doodle"}, {"jumpUrl", "zuderezado://mall"}}}}));
    settle();
    ASSERT_TRUE(driver.tap(bar->doodleOnline()));
    ASSERT_EQ(router->opened.size(), 1u);
    EXPECT_EQ(router->opened[0].first, "mall");
}

// The bar's alpha is (y - (banner - h)) / h, held between 0 and 1. With a status bar of 20, h is
// 70 and a 467-high banner fades the bar in from 397 to 467, reaching 0.5 at 432.
TEST_F(HomeBarTest, TheBarFadesInOverTheLastBarHeightOfTheBanner) {
    auto bar = makeBar();
    const CGFloat h = QVHomeBar::barHeight();
    EXPECT_EQ(h, JQStatusBarHeight() + 50);
    const CGFloat banner = UIScreen::mainScreen()->bounds().size.width * 467.0 / 375.0;
    struct Case {
        CGFloat y, alpha;
        bool dark;
    } cases[] = {
        {0, 0, false}, {banner - h, 0, false}, {banner - h / 2, 0.5, true}, {banner, 1, true}, {banner * 3, 1, true},
    };
    for (const auto& c : cases) {
        bar->processTheScroll(c.y);
        EXPECT_NEAR(bar->backgroundColor()->alpha(), c.alpha, 1e-9) << c.y;
        // The picture and the title swap places: the doodle shows over the clear bar, the title
        // once the bar is dark.
        EXPECT_EQ(bar->doodleOnline()->isHidden(), c.dark) << c.y;
        EXPECT_EQ(bar->doodleTitle()->isHidden(), !c.dark) << c.y;
        EXPECT_EQ(shown(bar->searchIcon()), shippedPath(c.dark ? "home_search" : "home_search_white"))
            << c.y;
        EXPECT_EQ(shown(bar->msgIcon()), shippedPath(c.dark ? "home_message" : "home_message_white"))
            << c.y;
        EXPECT_EQ(UIApplication::kvApplicationStatusBarStyle(),
                  c.dark ? UIStatusBarStyle::DarkContent : UIStatusBarStyle::LightContent)
            << c.y;
    }
    // Pulling down changes nothing.
    bar->processTheScroll(-40);
    // The last case left the bar opaque, so a negative offset treated as 0 would show up here as
    // alpha 0.
    EXPECT_NEAR(bar->backgroundColor()->alpha(), 1, 1e-9);
    EXPECT_TRUE(bar->doodleOnline()->isHidden());

    bar->processTheScroll(0);
    // Brings out the search entry, which no feed has set in this test, so that both pictures
    // include it.
    bar->setModel(feed({{"search", {{"display", true}}}}));
    settle();
    driver.renderToPNG((kvtest::pictureDir("QVHome") / "home-bar-clear.png").string());
    bar->processTheScroll(banner);
    settle();
    driver.renderToPNG((kvtest::pictureDir("QVHome") / "home-bar-opaque.png").string());
}

}  // namespace
}  // namespace hometest

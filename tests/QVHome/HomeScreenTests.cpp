// The home screen: where the feed comes from (CDN, API, the feed held, the
// built-in feed), the foreground reload, the picture rows' exposure, the bar
// following the table, and the screen as a person sees it.
#include "HomeTestSupport.h"
#include "JQUI/Feedback/JQLoadingView.h"
#include "QVHome/Data/QVHomePageCDNRequest.h"
#include "QVHome/Data/QVHomePageRequest.h"
#include "QVHome/QVHomePageViewController.h"
#include "QVUser/QVUser.h"
#include "QVUtils/NSUserDefaults+QVFlags.h"
#include "support/LargePictures.h"
#include "support/PeakMemory.h"

namespace hometest {
namespace {

using json = nlohmann::json;
using KVBrandHome::Endpoint;

// Rows of the server's feed and of the built-in one.
constexpr size_t kServerRows = 17;
// Both counts include the tail picture row that closes the list, so a feed that yields no other
// row would still give 1.
constexpr size_t kBuiltInRows = 6;

// Adds to the home UI fixture a way to open the screen once its rows are in, and counters that
// tell which source a feed was asked from.
class HomeScreenTest : public HomeUITest {
protected:
    // The base set-up resets the standard user defaults, so the date has to be written after it.
    void SetUp() override {
        HomeUITest::SetUp();
        // No push reminder over the screen in these tests.
        setLastPushRemindAlertedDate(NSUserDefaults::standardUserDefaults(), KVClock::wallNow());
    }
    // Looks at the direct subviews of the home view and no deeper, so a loading view nested in
    // another view is not seen.
    bool loading(const std::shared_ptr<QVHomePageViewController>& home) {
        // Looked up among the subviews: asking the feedback helpers for the
        // loading view would put it on screen.
        for (const auto& sub : home->view()->subviews())
            if (std::dynamic_pointer_cast<JQLoadingView>(sub)) return true;
        return false;
    }
    // Pushes a new home screen and waits until it has rows and no loading view; rows alone would
    // not do, as a reload covers rows that are already there. A time-out is an EXPECT failure,
    // since ASSERT cannot be used in a function that returns a value, so the test then goes on
    // with the screen as it is.
    std::shared_ptr<QVHomePageViewController> openHome() {
        auto home = std::make_shared<QVHomePageViewController>();
        pushScreen(home);
        EXPECT_TRUE(runUntil([&] { return !home->staticData().empty() && !loading(home); }));
        driver.settle(1);
        return home;
    }
    // Counts requests to the CDN host whose path starts with the feed's prefix, so the pictures
    // served by the same host are left out.
    size_t cdn() { return cdnCalls().size(); }
    // Counts requests to the API host at the home page path.
    size_t api() { return calls(kQVHomePagePath).size(); }
};

// Each case steers the server, opens a new screen and compares three numbers: CDN requests, API
// requests and rows. Together they pin the order of the sources: a failed or unreadable CDN answer
// leads to the API, while a CDN feed with an empty card list counts as an answer and leads
// straight to the built-in rows.
TEST_F(HomeScreenTest, TheFeedComesFromTheCDNThenTheAPIThenTheBuiltInFeed) {
    struct Case {
        const char* record;
        std::function<void()> steer;
        int64_t userTag;
        size_t cdnCalls, apiCalls, rows;
    } cases[] = {
        {"CDN answers", [] {}, 0, 1, 0, kServerRows},
        {"CDN fails", [&] { KVBrandHome::failNext(server(), Endpoint::FeedCDN, 5000, "busy"); }, 0, 1, 1, kServerRows},
        {"CDN answers no feed",
         [&] { KVBrandHome::answerNextWithData(server(), Endpoint::FeedCDN, "feed"); }, 0, 1, 1, kServerRows},
        {"CDN answers a malformed body",
         [&] { KVBrandHome::answerNextWithBody(server(), Endpoint::FeedCDN, "{\"code\":2000,"); }, 0, 1, 1, kServerRows},
        {"CDN feed without cards: built-in, API not asked",
         [&] { KVBrandHome::answerNextWithData(server(), Endpoint::FeedCDN, {{"cards", json::array()}}); }, 0, 1, 0,
         kBuiltInRows},
        {"both fail",
         [&] {
             // Both endpoints fail once, so the CDN's failure leads on to one API request, and
             // that one's failure to the built-in feed.
             KVBrandHome::failNext(server(), Endpoint::FeedCDN, 5000, "busy");
             KVBrandHome::failNext(server(), Endpoint::Feed, 5000, "busy");
         },
         0, 1, 1, kBuiltInRows},
        {"user tag 1 never asks the CDN", [] {}, 1, 0, 1, kServerRows},
        {"cards that are not objects or of unknown kinds",
         [&] {
             // Five entries go in and four rows come out, the tail picture among them. The API is
             // not asked, so odd entries do not turn the CDN's answer into a failure; a number as
             // title and a string as media list must be survived as well.
             KVBrandHome::answerNextWithData(
                 server(), Endpoint::FeedCDN,
                 {{"cards", {"x", 3, {{"id", 999}}, {{"id", "105"}, {"title", 7}}, {{"id", 102}, {"mediaUrls", "no"}}}}});
         },
         0, 1, 0, 4},
    };
    // Requests and cached responses of the case before are dropped first: old requests would add
    // to the counts, and a cached answer could keep a request from reaching the server at all.
    for (const auto& c : cases) {
        server().clearRequests();
        NSURLCache::sharedURLCache()->removeAllCachedResponses();
        // Set in every case, so the tag 1 of one case does not stay on for the next. It has to be
        // in place before the screen opens and picks its source.
        QVUserManager::currentUser()->setUserTag(c.userTag);
        // Steering applies to the next request to an endpoint, so it is done right before the
        // screen that makes that request.
        c.steer();
        auto home = openHome();
        EXPECT_EQ(cdn(), c.cdnCalls) << c.record;
        EXPECT_EQ(api(), c.apiCalls) << c.record;
        EXPECT_EQ(home->staticData().size(), c.rows) << c.record;
        EXPECT_EQ(home->staticData().back()->localCellType, QVHomeCellTypeTailPicture) << c.record;
        // The bar and the screen must share one model object, not two equal ones.
        EXPECT_EQ(home->bar()->model(), home->model()) << c.record;
        // The screen leaves before the next case, which pushes one of its own.
        nav->popViewControllerAnimated(false);
        driver.settle(1);
    }
}

// With both sources down, the reload can fill the screen from the feed it holds or from the
// built-in one. The row count tells them apart, 17 against 6, and new row objects show that the
// rows were built again and not just left in place.
TEST_F(HomeScreenTest, AForegroundReloadShowsTheLoadingViewAndRebuildsFromTheFeedItHolds) {
    auto home = openHome();
    ASSERT_EQ(home->staticData().size(), kServerRows);
    // A copy of the row pointers keeps the old models alive, so a new row cannot reuse an old
    // address and the comparison by pointer further down means something.
    const auto before = home->staticData();
    auto firstPicture = std::dynamic_pointer_cast<QVHomePageCardModel>(before[2]);
    ASSERT_TRUE(firstPicture);
    // Marks the picture as already reported; the mark lives in the row's model, so it is gone if
    // the rows are built anew.
    firstPicture->mediaUrls[0]->isExposure = true;

    KVServerFault down;
    down.httpStatus = 500;
    // The CDN fails for every method and path, the API for the home page request alone.
    server().setFault(KVServerHost::CDN, "*", "*", down);
    server().setFault(KVServerHost::API, "GET", kQVHomePagePath, down);
    // Without this the reload could be answered from the cache in spite of the faults.
    NSURLCache::sharedURLCache()->removeAllCachedResponses();
    NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationWillEnterForegroundNotification, nullptr);
    // Checked without running the loop, so the loading view has to be put up while the
    // notification is being posted.
    EXPECT_TRUE(loading(home)) << "the loading view covers the old rows";
    // The old rows stay in place under the loading view until the new ones are ready.
    EXPECT_EQ(home->staticData().size(), kServerRows);
    ASSERT_TRUE(runUntil([&] { return !loading(home); }));
    server().clearFaults();

    // Seventeen rows with both hosts failing can come from the held feed, but not from the
    // built-in one, which gives six.
    ASSERT_EQ(home->staticData().size(), kServerRows);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_NE(home->staticData()[i], before[i]) << i;
    auto again = std::dynamic_pointer_cast<QVHomePageCardModel>(home->staticData()[2]);
    EXPECT_FALSE(again->mediaUrls[0]->isExposure);
}

// The report is tied to the built row, not to its cell coming on screen: scrolling away and back
// adds nothing, while a reload, which builds new rows, reports once more.
TEST_F(HomeScreenTest, APictureRowReportsOncePerRowBuild) {
    // The feed is replaced before the screen opens, so the first load already gets these three
    // cards.
    KVBrandHome::setFeed(server(),
                         {{"cards",
                           {{{"id", 102}, {"title", "好物"}, {"mediaUrls", {{{"pictureUrl", "home_local_card"},
                                                                             {"aspectRatio", 1.5},
                                                                             {"jumpUrl", "zuderezado://mall"}}}}},
                            {{"id", 105}},
                            {{"id", 106}, {"mediaUrls", json::array({json::object(), json::object(), json::object()})}}}}});
    auto home = openHome();
    // Filters the recorded events afresh at each call, so the same helper can be used in a wait
    // and in a check.
    auto purchases = [&] {
        std::vector<json> out;
        for (const auto& e : events)
            if (e.first == "show_homepage_purchase") out.push_back(e.second);
        return out;
    };
    // The 105 card has neither title nor media: its picture row records nothing.
    ASSERT_EQ(purchases(), (std::vector<json>{{{"name", "好物"}, {"contentid", "zuderezado://mall"}}}));

    // Scrolls the picture row off the screen and back, so that its cell is shown a second time.
    home->tableView()->setContentOffset(CGPointMake(0, 2000));
    driver.settle(1);
    home->tableView()->setContentOffset(CGPointMake(0, 0));
    driver.settle(1);
    EXPECT_EQ(purchases().size(), 1u);

    // The foreground reload builds the rows again, and their pictures start out unreported.
    NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationWillEnterForegroundNotification, nullptr);
    ASSERT_TRUE(runUntil([&] { return purchases().size() == 2; }));
    const auto names = eventNames();
    // Counted over the whole test so far: the reload repeated the purchase event but not this one.
    EXPECT_EQ(std::count(names.begin(), names.end(), "show_homepage_information"), 1);
}

TEST_F(HomeScreenTest, TheScreenShowsTheFeedUnderTheBarAndTheBarFollowsTheTable) {
    auto home = openHome();
    // The table ends above the bottom inset and a further 49 points: a screen 812 points high with
    // an inset of 34 would give 812 - 34 - 49 = 729.
    EXPECT_EQ(home->tableView()->frame().size.height,
              UIScreen::mainScreen()->bounds().size.height - JQSafeAreaBottomHeight() - 49);
    EXPECT_TRUE(driver.findByText("预约申购"));
    ASSERT_TRUE(home->bar()->searchContainerView());
    EXPECT_FALSE(home->bar()->searchContainerView()->isHidden());
    EXPECT_FALSE(home->bar()->doodleOnline()->isHidden());
    driver.renderToPNG((kvtest::pictureDir("QVHome") / "home-screen.png").string());

    // Far enough down for the bar to be fully opaque and to have put its doodle away; at the top,
    // just before, the doodle was visible.
    home->tableView()->setContentOffset(CGPointMake(0, 800));
    driver.settle(1);
    EXPECT_NEAR(home->bar()->backgroundColor()->alpha(), 1, 1e-9);
    EXPECT_TRUE(home->bar()->doodleOnline()->isHidden());
    driver.renderToPNG((kvtest::pictureDir("QVHome") / "home-screen-scrolled.png").string());

    // Taps on the reservation picture reach its road.
    home->tableView()->setContentOffset(CGPointMake(0, 0));
    driver.settle(1);
    // The row is found by the address its picture opens, so the test does not depend on its place
    // in the feed. If no row matched, nothing would be tapped and the check on the router after
    // the loop would fail.
    for (size_t i = 0; i < home->staticData().size(); ++i) {
        auto card = std::dynamic_pointer_cast<QVHomePageCardModel>(home->staticData()[i]);
        if (!card || card->localCellType != QVHomeCellTypePicture || card->mediaUrls.empty() ||
            card->mediaUrls[0]->jumpUrl != "zuderezado://reservationentrance")
            continue;
        // A table view hands out cells for visible rows only, and a tap needs its target on
        // screen, so the row is scrolled to the middle first.
        home->tableView()->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(static_cast<long>(i), 0),
                                                  UITableViewScrollPosition::Middle, false);
        driver.settle(1);
        auto cell = home->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(static_cast<long>(i), 0));
        ASSERT_TRUE(cell);
        ASSERT_TRUE(driver.tap(cell));
    }
    ASSERT_FALSE(router->opened.empty());
    EXPECT_EQ(router->opened.back().first, "reservationentrance");
}

// A feed whose every picture is 8000 x 8000 (256 MiB as a bitmap), a PNG of
// a quarter of a megabyte or a lossy WebP, by turns: the first screen shows
// each at the size its view draws it, and the process's peak stays far below
// one such bitmap. Both decoders reduce as they read; the PNG one, the
// costlier, still has pictures of its own on the first screen.
TEST_F(HomeScreenTest, AFeedOfHugePicturesIsShownAtItsViewsSizeWithinABoundedPeak) {
    // The routes below keep pointers to these two strings, and each answer copies the bytes into
    // its body.
    const std::string png = kvtest::largePNG();
    const std::string webp = kvtest::largeWebP();
    // The server's usual feed is the starting point, so the rows and their sizes are the ordinary
    // ones and just the pictures differ.
    json feed = KVBrandHome::defaultFeed(server());
    int served = 0;
    // Walks the whole feed, calling itself for nested objects and arrays, and gives each remote
    // picture an address and a route of its own. Local picture names do not start with "http" and
    // stay; numbers, flags and other strings fall through both branches untouched.
    std::function<void(json&)> swap = [&](json& v) {
        if (v.is_object()) {
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (it.key() == "pictureUrl" && it->is_string() && it->get<std::string>().rfind("http", 0) == 0) {
                    // The count is tested before it is raised and used in the name after: the
                    // first picture is bomb-1.png, the second bomb-2.webp, the third bomb-3.png.
                    const bool isPNG = served++ % 2 == 0;
                    const std::string name = "bomb-" + std::to_string(served) + (isPNG ? ".png" : ".webp");
                    // The captures are taken by value because both change with the next picture,
                    // while the handler runs later, when the picture is asked for.
                    server().route(KVServerHost::CDN, "GET", "/img/" + name,
                                   [bytes = isPNG ? &png : &webp, isPNG](const KVServerRequest&) {
                                       KVServerResponse response;
                                       response.body = *bytes;
                                       response.contentType = isPNG ? "image/png" : "image/webp";
                                       return response;
                                   });
                    *it = KVBrandImages::url(server(), name);
                } else {
                    swap(*it);
                }
            }
        } else if (v.is_array()) {
            for (auto& e : v) swap(e);
        }
    };
    swap(feed);
    // Guards against a feed whose pictures the walk missed, with which the memory check would pass
    // without testing anything.
    ASSERT_GT(served, 5);
    KVBrandHome::setFeed(server(), feed);

    // Started after the big files are made and before the screen opens, so their own cost is not
    // counted as the screen's.
    kvtest::PeakMemory peak;
    auto home = openHome();
    std::vector<std::shared_ptr<UIImageView>> pictures;
    // Gathers the image views at least 100 points wide, at any depth in a cell; smaller icons are
    // not feed pictures to wait for.
    std::function<void(const std::shared_ptr<UIView>&)> collect = [&](const std::shared_ptr<UIView>& v) {
        if (auto image = std::dynamic_pointer_cast<UIImageView>(v); image && image->bounds().size.width >= 100)
            pictures.push_back(image);
        for (const auto& child : v->subviews()) collect(child);
    };
    for (const auto& cell : home->tableView()->visibleCells()) collect(cell);
    ASSERT_FALSE(pictures.empty());
    // The wait is longer than the usual 20 seconds, for the decoding. An image one pixel wide does
    // not count as loaded.
    ASSERT_TRUE(runUntil([&] {
        return std::all_of(pictures.begin(), pictures.end(), [](const auto& v) {
            return v->image() && v->image()->pixelWidth() > 1;
        });
    }, 120));
    // At its view's size, or, for a view that had no size yet when its load
    // began, within a square of the screen's longer side: never the file's.
    const double scale = UIScreen::mainScreen()->scale();
    const CGSize screen = UIScreen::mainScreen()->bounds().size;
    // Turns points into pixels: a screen of 375 x 667 points at scale 2 gives a limit of 1334.
    const double screenSide = std::ceil(std::max(screen.width, screen.height) * scale);
    for (const auto& view : pictures) {
        const auto pixels = static_cast<double>(std::max(view->image()->pixelWidth(), view->image()->pixelHeight()));
        EXPECT_LE(pixels, screenSide) << view->bounds().size.width << " x " << view->bounds().size.height;
    }
    // Both kinds were on the first screen, the PNGs more than once.
    size_t pngs = 0, webps = 0;
    for (const auto& request : server().requests()) {
        if (request.path.rfind("/img/bomb-", 0) != 0) continue;
        // The conditional yields the counter itself, so the increment lands in one of the two.
        ++(request.path.ends_with(".png") ? pngs : webps);
    }
    EXPECT_GE(pngs, 2u);
    EXPECT_GE(webps, 1u);
    // The limit is 268,435,456 bytes above the start; the property recorded after it shifts by 20
    // again to give whole MiB.
    EXPECT_LT(peak.aboveStart(), 256u << 20);
    RecordProperty("peakMiB", static_cast<int>(peak.aboveStart() >> 20));
}
}  // namespace
}  // namespace hometest

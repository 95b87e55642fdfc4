// The index list against the local server: its header (heights, the banner's
// reports and links), the countdown panel that stops once off screen, the
// entrance reading the member's reservations once per load, the share card,
// and the outside reservation platforms.
#include "ReservationTestSupport.h"

#include <cfloat>

#include "JQUI/Popup/JQAlertView.h"
#include "JQFoundation/JQLayout.h"
#include "Kits/PayChannels/KVPayChannelSimulator.h"
#include "Kits/PayChannels/WXApi.h"
#include "QVReservation/Detail/QVReservationDetailCells.h"
#include "QVReservation/IndexList/QVReservationIndexListController.h"
#include "QVReservation/Common/QVReservationStatistics.h"
#include "QVReservation/ThirdParty/QVThirdPartyReservationMallController.h"
#include "QVUtils/NSUserDefaults+QVFlags.h"

using namespace reservationtest;

namespace {

// The window runs from midnight to just before the next one, so it is open whatever the clock says
// and the result depends on the banner and the notice alone.
std::shared_ptr<QVReservationEntranceResourceModel> documentWith(const nlohmann::json& banner, const nlohmann::json& notice) {
    // In nlohmann's brace syntax a list of name and value pairs becomes an object. The extra
    // braces around the session status make it an array holding one such object.
    nlohmann::json doc = {{"sessionId", "20261217"},
                          {"sessionStatus",
                           {{{"startTime", at(0)}, {"endTime", at(24) - 1}, {"status", 1}, {"timeDescPicUrl", notice}}}},
                          {"indexShowInfo", {{"banner", banner}}}};
    return QVReservationEntranceResourceModel::modelWithJSON(doc);
}

}  // namespace

// Collects the statistics events in the order they are sent, so a test can check both what was
// reported and how often.
class IndexListTest : public ReservationTest {
protected:
    void SetUp() override {
        ReservationTest::SetUp();
        // The recorder keeps a pointer to this fixture, which is why TearDown has to take it out
        // again.
        QVReservationStatistics::setRecorder(
            [this](const std::string& event, const nlohmann::json& params) { events.push_back({event, params}); });
    }
    void TearDown() override {
        // Removed before the base tears down, so an event sent during or after that cannot reach a
        // fixture that is going away.
        QVReservationStatistics::setRecorder(nullptr);
        ReservationTest::TearDown();
    }
    std::vector<std::pair<std::string, nlohmann::json>> events;
};

TEST_F(IndexListTest, TheHeaderMeasuresItselfFromTheBannerAndTheNotice) {
    // The content is 345 points wide.
    const CGFloat P = 375 - 30;
    // At that width the banner is about 150 points high and the notice about 33. The ratios are
    // divided as float on purpose: a double quotient differs by more than EXPECT_DOUBLE_EQ
    // accepts.
    const CGFloat HB = P * static_cast<CGFloat>(10.0f / 23.0f), HN = P * static_cast<CGFloat>(11.0f / 115.0f);
    const nlohmann::json banner = {{{"pictureUrlV2", "/img/b.png"}, {"jumpUrl", ""}}};
    // A banner with a link but no picture counts as no banner, so its case expects the same height
    // as an empty list.
    const nlohmann::json emptyBanner = {{{"pictureUrlV2", ""}, {"jumpUrl", "zuderezado://x"}}};
    struct Case {
        nlohmann::json banner, notice;
        CGFloat height, noticeY;
    };
    // With the heights above, a banner alone gives 165, a notice alone 45 and both together 210. A
    // notice below a banner starts at 177, otherwise at 15. With neither, the height is the
    // smallest positive number instead of 0. An empty and a null notice count the same.
    for (const Case& c : {Case{nlohmann::json::array(), "", DBL_MIN, 15}, Case{emptyBanner, nullptr, DBL_MIN, 15},
                          Case{banner, "", HB + 15, 12 + HB + 15}, Case{nlohmann::json::array(), "/n.png", HN + 12, 15},
                          Case{banner, "/n.png", HB + HN + 27, 12 + HB + 15}}) {
        auto doc = documentWith(c.banner, c.notice);
        EXPECT_DOUBLE_EQ(QVReservationListHeaderView::viewHeight(doc), c.height) << c.banner.dump() << c.notice;
        auto header = std::make_shared<QVReservationListHeaderView>(CGRectMake(0, 0, 375, c.height));
        header->update(doc);
        // Frames are set during layout, so it is forced before they are read.
        header->layoutIfNeeded();
        // The two heights named here are those of the cases without a banner picture, so the
        // banner must be hidden in exactly those.
        EXPECT_EQ(header->bannerImageView()->isHidden(), c.height == DBL_MIN || c.height == HN + 12);
        // The position is compared only while the notice shows. For a case with a hidden notice,
        // noticeY has no effect.
        if (!header->noticeView()->isHidden()) EXPECT_DOUBLE_EQ(header->noticeView()->frame().origin.y, c.noticeY);
    }
}

TEST_F(IndexListTest, TheBannerReportsEachObjectOnceAndItsLinkGoesThroughTheRouterOnly) {
    struct Case {
        std::string jumpUrl;
        bool opens;
    };
    // Only the app's own scheme opens something. A script, a web link and an empty link are
    // reported like the first but lead nowhere.
    for (const Case& c : {Case{"zuderezado://reservationdetail?reservationId=5", true},
                          Case{"javascript:alert(document.cookie)", false}, Case{"https://elsewhere.example/x", false},
                          Case{"", false}}) {
        events.clear();
        // Counts both of the router's lists, so a route is noticed whichever way it was opened.
        const size_t before = router->opened.size() + router->routes.size();
        auto doc = documentWith({{{"pictureUrlV2", "/img/b.png"}, {"jumpUrl", c.jumpUrl}}}, "");
        auto header = std::make_shared<QVReservationListHeaderView>(CGRectMake(0, 0, 375, 200));
        header->update(doc);
        header->update(doc);  // the same document again is not reported again
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].first, "show_reservationentrance_banner");
        // The link is reported as it stands, even when empty or refused, and the only banner has
        // position 1.
        EXPECT_EQ(events[0].second, (nlohmann::json{{"contentid", c.jumpUrl}, {"sequen", 1}}));
        header->tapImageEvent();
        // The click is reported before it matters whether the link opens: a refused one still
        // gives the second event.
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[1].first, "click_reservationentrance_banner");
        EXPECT_EQ(router->opened.size() + router->routes.size() > before, c.opens) << c.jumpUrl;
    }
}

TEST_F(IndexListTest, TheIndexListShowsItsHeaderAndItsCountdownStopsWhenTheScreenGoes) {
    logIn(1);
    // One minute before 09:00, so the panel has to show 1 minute and 0 seconds.
    setClocks(at(8, 59, 0));
    KVBrandReservation::setItems(server(), nlohmann::json::array());
    auto screen = std::make_shared<QVReservationIndexListController>();
    show(screen);
    ASSERT_NE(screen->model(), nullptr);
    // The table must use the same header object that the controller exposes, or the checks on
    // listHeaderView() would look at a view that is not shown.
    EXPECT_EQ(screen->tableViewViewForHeaderInSection(screen->tableView().get(), 0), screen->listHeaderView());
    EXPECT_EQ(screen->listHeaderView()->noticeURL(), std::optional<std::string>(KVBrandImages::url(server(), "session-notice-2.jpg")));
    // A strong reference that keeps the cell, and with it the panel, alive after the screen has
    // gone. Otherwise the timer could not be observed stopping.
    std::shared_ptr<QVReservationEntranceEmptyCell> row;
    for (const auto& cell : screen->tableView()->visibleCells())
        if (auto r = std::dynamic_pointer_cast<QVReservationEntranceEmptyCell>(cell)) row = r;
    ASSERT_NE(row, nullptr);
    auto panel = row->empityView();
    EXPECT_TRUE(panel->isCounting());
    EXPECT_EQ(panel->minuteLabel()->text(), "1");
    EXPECT_EQ(panel->secondLabel()->text(), "0");

    // The screen goes while something still holds its row: no timer keeps
    // ticking, and no reload is posted when 09:00 comes.
    int posts = 0;
    // The block writes to a local variable, so the observer is removed before the test returns.
    auto observer = NSNotificationCenter::defaultCenter()->addObserverForName(
        kReservationUpdateNotification, nullptr, nullptr, [&](const NSNotification&) { ++posts; });
    // All three steps take the screen away. The local pointer still owns the controller, so the
    // countdown has to stop because the view left the window, not because the controller was
    // destroyed.
    window->setRootViewController(nullptr);
    window.reset();
    navigation.reset();
    driver.runUntilIdle();
    EXPECT_FALSE(panel->isCounting());
    // Ninety seconds is more than the sixty that were left, so a timer still running would reach
    // 09:00 and post.
    driver.advance(90);
    EXPECT_EQ(posts, 0);
    NSNotificationCenter::defaultCenter()->removeObserver(observer);
}

TEST_F(IndexListTest, TheEntranceReadsTheKeptReservationsOncePerLoad) {
    logIn(1);
    auto cache = QVReservationCacheManager::sharedManager();
    // Three records, items 2478, X1 and X2 with ids 70 to 72, so that the kept list is longer than
    // a single match.
    for (int i = 0; i < 3; ++i) {
        auto r = std::make_shared<QVReservationResultModel>();
        r->itemId = i == 0 ? "2478" : "X" + std::to_string(i);
        r->reservationId = 70 + i;
        r->sessionId = 20261217;
        cache->saveReservationRecord(r);
    }
    auto screen = std::make_shared<QVReservationIndexListController>();
    show(screen);
    // The counter is static and has already counted the reads made by showing the screen, so only
    // the difference is checked.
    const size_t before = QVReservationCacheManager::recordsListReads();
    screen->fetchData();
    settleNetwork();
    // Building the cells again must use what the load has read: a read per card would raise the
    // difference above 1.
    screen->tableView()->reloadData();
    screen->tableView()->layoutIfNeeded();
    EXPECT_EQ(QVReservationCacheManager::recordsListReads() - before, 1u) << "two cards shown, one read";
    ASSERT_NE(screen->model(), nullptr);
    // This name hides the fixture's window for the rest of the test. It holds the document's
    // current session.
    auto window = screen->model()->getSession();
    ASSERT_NE(window, nullptr);
}

// Has no fixture, so it prepares the environment itself and resets the UI state at the end.
TEST(ShareCardTest, TheCardIsCentredAndATapReachesOnlyADelegate) {
    KVTestDriver::prepareEnvironment();
    EXPECT_EQ(QVReservationShareCell::cellSize().width, 345);
    EXPECT_EQ(QVReservationShareCell::cellSize().height, 140);
    auto cell = std::make_shared<QVReservationShareCell>();
    cell->setFrame(CGRectMake(0, 0, 345, 140));
    cell->layoutIfNeeded();
    // Centred across: (345 - 126) / 2 is 109.5. Down, 48 + 92 is 140, so the image ends at the
    // card's lower edge.
    EXPECT_EQ(cell->imageView()->frame(), CGRectMake(109.5, 48, 126, 92));

    struct Delegate : QVReservationShareCellDelegate {
        int taps = 0;
        void shareImageTapped(QVReservationShareCell&) override { ++taps; }
    };
    auto delegate = std::make_shared<Delegate>();
    cell->setDelegate(delegate);
    // A touch is delivered through a window, so the cell needs one before the driver can tap it.
    auto window = std::make_shared<UIWindow>();
    window->addSubview(cell);
    window->makeKeyAndVisible();
    KVTestDriver driver;
    ASSERT_TRUE(driver.tap(cell->imageView()));
    EXPECT_EQ(delegate->taps, 1);
    delegate.reset();  // held weakly: a tap after it is gone does nothing
    // The tap still lands on the image, so the call returns true. Only the receiver is gone, and
    // this must not crash.
    EXPECT_TRUE(driver.tap(cell->imageView()));
    KVTestDriver::resetUIState();
}

// ---------------------------------------------------------------- outside platforms

class OutsidePlatformsTest : public ReservationTest {
protected:
    void SetUp() override {
        ReservationTest::SetUp();
        // Other apps are opened through the launched application.
        app = UIApplication::launch("JQPlatformAppDelegate");
        ASSERT_TRUE(app);
        // The installed schemes and the opened URLs belong to the application class and outlive a
        // test, so each test starts with both empty.
        UIApplication::kvSetInstalledURLSchemes({});
        UIApplication::kvClearOpenedURLs();
    }
    // Runs in the reverse order of SetUp: the application was launched after the base was ready,
    // so it is reset after the base is done.
    void TearDown() override {
        UIApplication::kvClearOpenedURLs();
        ReservationTest::TearDown();
        UIApplication::resetForTesting();
    }
    std::shared_ptr<UIApplication> app;
    void open() {
        screen = std::make_shared<QVThirdPartyReservationMallController>();
        show(screen);
    }
    // Selects the row through the table's delegate method, waits for the question, records its
    // text and allows it. As in any void helper, a failed assertion ends only this function and
    // not the test.
    void tapRowAndAllow(long row) {
        driver.advance(2.5);
        screen->tableViewDidSelectRowAtIndexPath(screen->tableView().get(), NSIndexPath::indexPathForRow(row, 0));
        driver.advance(0.5);
        auto question = std::dynamic_pointer_cast<UILabel>(driver.findByTextContaining("想要打开"));
        ASSERT_NE(question, nullptr) << driver.dumpViewTree();
        // Kept before the tap, because the question is gone once it has been answered.
        questions.push_back(question->text());
        ASSERT_TRUE(tapText("允许"));
        settleNetwork();
    }
    // One entry per answered row, in the order tapped, so a test can check the platform names
    // afterwards.
    std::vector<std::string> questions;
    // Moves half a second on after the tap, so that an alert has time to close before the next
    // step looks at the screen.
    bool tapText(const std::string& text) {
        const bool tapped = driver.tapText(text);
        driver.advance(0.5);
        return tapped;
    }
    std::shared_ptr<QVThirdPartyReservationMallController> screen;
};

TEST_F(OutsidePlatformsTest, TheNoticeComesBackUntilAcceptedAndPlatformsOpenOnlyAsOtherApps) {
    KVBrandReservation::setThirdPartyPage(
        server(), {{"announcement", ""},
                   {"disclaimer", ""},
                   {"failureUrl", "zuderezado://reservationentrance"},
                   {"reservationPlatformList",
                    {{{"type", 1}, {"name", "云岫商城"}, {"desc", {"官方授权", "每日开放"}}, {"iosSchemeUrl", "yunxiumall://r"}},
                     {{"type", 1}, {"name", ""}, {"iosSchemeUrl", "javascript:alert(1)"}},
                     {{"type", 1}, {"name", "网页"}, {"iosSchemeUrl", "https://elsewhere.example/"}},
                     {{"type", 2}, {"name", "小程序"}, {"miniProgramId", ""}}}}});
    open();
    // Platforms with links that cannot be opened stay in the list; they are dealt with when
    // tapped.
    ASSERT_EQ(screen->viewModel()->itemViewModels.size(), 4u);
    // An empty announcement folds the bar to nothing, while the table keeps its gap of 10 below
    // it.
    EXPECT_EQ(screen->announcementBar()->frame().size.height, 0);
    EXPECT_EQ(screen->tableView()->frame().origin.y, CGRectGetMaxY(screen->announcementBar()->frame()) + 10);
    EXPECT_EQ(screen->tableView()->tableFooterView()->frame().size.height, 0);
    // A row with two description texts is 103 points high; without any it is 70, so the
    // description accounts for 33.
    EXPECT_DOUBLE_EQ(screen->tableViewHeightForRowAtIndexPath(nullptr, NSIndexPath::indexPathForRow(0, 0)),
                     58 + 3 + 30 + 12);
    EXPECT_DOUBLE_EQ(screen->tableViewHeightForRowAtIndexPath(nullptr, NSIndexPath::indexPathForRow(1, 0)), 58 + 12);
    ASSERT_TRUE(showsText("我再想想"));
    ASSERT_TRUE(tapText("好的"));
    EXPECT_TRUE(isConfirmedThirdPartyReservationMallAlert(NSUserDefaults::standardUserDefaults()));

    // Not installed, a script link and a web link: none is handed to the
    // system; each follows the server's fallback route through the router.
    for (long row : {0L, 1L, 2L}) {
        tapRowAndAllow(row);
        EXPECT_TRUE(UIApplication::kvOpenedURLs().empty()) << row;
        // Stops here when the list is empty, since calling back() on an empty vector is undefined.
        ASSERT_FALSE(router->opened.empty()) << row;
        EXPECT_EQ(router->opened.back().first, "reservationentrance");
        // Emptied after each row, so every row has to bring its own fallback and not pass on the
        // one before.
        router->opened.clear();
    }
    ASSERT_EQ(questions.size(), 3u);
    EXPECT_NE(questions[0].find("想要打开 云岫商城"), std::string::npos);
    EXPECT_NE(questions[1].find("想要打开 第三方平台"), std::string::npos) << "a platform without a name";

    // Installed: the app opens and nothing else happens.
    UIApplication::kvSetInstalledURLSchemes({"yunxiumall"});
    tapRowAndAllow(0);
    ASSERT_EQ(UIApplication::kvOpenedURLs().size(), 1u);
    EXPECT_TRUE(router->opened.empty());

    // Denying the question does nothing.
    driver.advance(2.5);
    // Done by hand instead of with tapRowAndAllow(), which would accept the question.
    screen->tableViewDidSelectRowAtIndexPath(screen->tableView().get(), NSIndexPath::indexPathForRow(0, 0));
    driver.advance(0.5);
    ASSERT_TRUE(tapText("拒绝"));
    // Still the one URL from the allowed tap before.
    EXPECT_EQ(UIApplication::kvOpenedURLs().size(), 1u);
}

TEST_F(OutsidePlatformsTest, AFailedLoadShowsTheEmptyStateAndNoNotice) {
    // The platform page itself fails, so neither the rows nor a notice have anything to show.
    server().setFault(KVServerHost::API, "GET", "/xhr/front/mall/reservation/third/party/page", {.httpStatus = 500});
    open();
    EXPECT_TRUE(showsText("请返回重试"));
    EXPECT_FALSE(showsText("我再想想"));
    EXPECT_TRUE(screen->viewModel()->itemViewModels.empty());
}

TEST_F(OutsidePlatformsTest, ALongAnnouncementScrollsWhileOnScreenAndAShortOneStandsStill) {
    const std::string longText(60, 'A');
    KVBrandReservation::setThirdPartyPage(server(), {{"announcement", longText}, {"reservationPlatformList", nlohmann::json::array()}});
    // Marks the notice as accepted before the screen opens, so that it does not appear over the
    // bar under test.
    NSUserDefaults::standardUserDefaults()->setBool(true, "kConfirmedThirdPartyReservationMallAlert");
    open();
    auto bar = screen->announcementBar();
    ASSERT_EQ(bar->frame().size.height, 40);
    EXPECT_EQ(screen->tableView()->frame().origin.y, CGRectGetMaxY(bar->frame()) + 10);
    EXPECT_TRUE(bar->clipsToBounds());
    auto content = bar->contentView();
    ASSERT_TRUE(content);
    EXPECT_FALSE(content->isHidden());
    EXPECT_EQ(bar->label()->text(), longText);
    const CGFloat width = content->frame().size.width;
    // A text that fits would not need to scroll, and the checks below would then say nothing.
    ASSERT_GT(width, bar->bounds().size.width) << "the fixture's text must be wider than the bar";
    ASSERT_TRUE(bar->isScrolling());

    // Moves left at a constant speed, then comes in again from the right edge.
    const CGFloat start = content->frame().origin.x;
    // Over the first two seconds only the direction is checked; the speed is measured over the
    // next two: 2 * 24.5 is 49 points, give or take 2.
    driver.advance(2);
    const CGFloat after2 = content->frame().origin.x;
    EXPECT_LT(after2, start);
    driver.advance(2);
    EXPECT_NEAR(after2 - content->frame().origin.x, 2 * 24.5, 2);
    // This is the time the text needs from its start until it is wholly past the left edge. The
    // four seconds already run, about 98 points, then bring it in again from the right.
    driver.advance((JQMarqueeView::contentX + width) / 24.5);
    EXPECT_GT(content->frame().origin.x, 0);
    EXPECT_LE(content->frame().origin.x, bar->bounds().size.width);

    // Off screen the motion stops; appearing again starts it over.
    window->setHidden(true);
    window->setRootViewController(nullptr);
    driver.advance(0.2);
    EXPECT_FALSE(bar->isScrolling());
    const CGFloat parked = content->frame().origin.x;
    // At 24.5 points a second a running text would have moved 73.5 points by now, so an equal
    // position proves that it stands still.
    driver.advance(3);
    EXPECT_EQ(content->frame().origin.x, parked);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    // Called directly, since appearing is what starts the motion again. No time passes before the
    // next checks, so the text is exactly at its start.
    screen->viewWillAppear(false);
    ASSERT_TRUE(bar->isScrolling());
    EXPECT_EQ(bar->contentView()->frame().origin.x, JQMarqueeView::contentX);

    // A text that fits stands still at its start.
    bar->updateMarqueeConfig({.text = "短公告", .isMarqueeWhenNotBeyondScreen = false});
    bar->excute();
    EXPECT_FALSE(bar->isScrolling());
    driver.advance(2);
    EXPECT_EQ(bar->contentView()->frame().origin.x, JQMarqueeView::contentX);
}

TEST_F(OutsidePlatformsTest, AMiniProgramLaunchesThroughWeChatElseTheFallbackRoute) {
    // The simulator is shared by the whole process, so it is reset before and after. Hand-offs
    // from another test would spoil the counts.
    KVPayChannelSimulator::shared().reset();
    WXApi::registerApp("wxtestapp", "");
    KVBrandReservation::setThirdPartyPage(
        server(), {{"failureUrl", "zuderezado://reservationentrance"},
                   {"reservationPlatformList",
                    {{{"type", 2}, {"name", "小程序"}, {"miniProgramId", "gh_reserve"}, {"miniProgramPath", "pages/r?id=1"}},
                     {{"type", 2}, {"name", "空"}, {"miniProgramId", ""}}}}});
    NSUserDefaults::standardUserDefaults()->setBool(true, "kConfirmedThirdPartyReservationMallAlert");
    open();

    tapRowAndAllow(0);
    auto handOffs = KVPayChannelSimulator::shared().handOffs();
    ASSERT_EQ(handOffs.size(), 1u);
    EXPECT_EQ(handOffs[0].channel, KVPayChannel::WeChat);
    // The platform's mini program id travels as userName and its path is passed on unchanged,
    // including the query.
    EXPECT_EQ(handOffs[0].payData, (nlohmann::json{{"userName", "gh_reserve"}, {"path", "pages/r?id=1"}, {"miniProgramType", 0}}));
    EXPECT_TRUE(router->opened.empty());
    EXPECT_EQ(app->applicationState(), UIApplicationState::Background) << "WeChat is in front";
    driver.advance(1.5);
    EXPECT_EQ(app->applicationState(), UIApplicationState::Active) << "the member comes back";

    // WeChat refuses a launch naming no mini program, and cannot take one it
    // does not have installed: both follow the server's fallback route.
    tapRowAndAllow(1);
    KVPayChannelSimulator::shared().setScript(KVPayChannel::WeChat, {.installed = false});
    tapRowAndAllow(0);
    // Still the first launch alone: neither the empty id nor the missing WeChat produced a
    // hand-off.
    EXPECT_EQ(KVPayChannelSimulator::shared().handOffs().size(), 1u);
    // The list was not cleared between the two taps, so it holds one fallback for each.
    ASSERT_EQ(router->opened.size(), 2u);
    EXPECT_EQ(router->opened[0].first, "reservationentrance");
    EXPECT_EQ(router->opened[1].first, "reservationentrance");

    KVPayChannelSimulator::shared().reset();
    WXApi::registerApp("", "");
}

// The reservation entrance against the local server: which host answers,
// the cards and their buttons per window, the road a tap leads on, the
// countdown row before 09:00, failures and overlapping loads.
#include "ReservationTestSupport.h"

#include <atomic>
#include <chrono>
#include <future>

#include "support/TestSupport.h"

#include "JQFoundation/UIImage+JQColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "QVReservation/Entrance/QVReservationEntranceHeaderView.h"
#include "QVReservation/Entrance/QVReservationEntranceSessionRequest.h"
#include "QVReservation/Entrance/QVReservationEntranceViewController.h"
#include "QVReservation/Common/QVReservationManager.h"

using namespace reservationtest;

namespace {

// The day's midnight is part of the path, so a screen that worked out the day in another time zone
// would ask for another path and the request counts below would be 0.
const std::string kCDNPath = "/qv-backend/xhr/front/mall/index/session/get/" + std::to_string(kDayMidnight);
// The API path carries no day. Tests use it both to count requests and to make that host fail.
const std::string kAPIPath = "/xhr/front/mall/index/session/get";

}  // namespace

// Each test sets up the clock, the member and the server's document first and calls open() last,
// because the screen loads as it is shown. cards() and emptyRow() then read what the table
// displays, and tapButton() drives a card. The time zone is a member, so it is in place before
// SetUp runs and stays until after TearDown.
class EntranceTest : public ReservationTest {
protected:
    // The members' phones keep the brand's time zone: the day page they ask
    // the CDN for is the one the brand publishes.
    DeviceTimeZone zone{"Asia/Shanghai"};

    // Replaces any earlier screen, so a test may call it once per case. Tests read the requests
    // and the model straight after it, without settling the network themselves.
    void open() {
        screen = std::make_shared<QVReservationEntranceViewController>();
        show(screen);
    }
    // Only cells on screen are seen, and other kinds of row are skipped by the cast. The result is
    // empty when no card shows, which is why callers check the size first or use at(0), which
    // throws instead of reading past the end.
    std::vector<std::shared_ptr<QVReservationEntranceCell>> cards() {
        std::vector<std::shared_ptr<QVReservationEntranceCell>> out;
        for (const auto& cell : screen->tableView()->visibleCells())
            if (auto card = std::dynamic_pointer_cast<QVReservationEntranceCell>(cell)) out.push_back(card);
        return out;
    }
    // Gives null when no empty row is on screen, so a test can tell the empty state from a list of
    // cards.
    std::shared_ptr<QVReservationEntranceEmptyCell> emptyRow() {
        for (const auto& cell : screen->tableView()->visibleCells())
            if (auto row = std::dynamic_pointer_cast<QVReservationEntranceEmptyCell>(cell)) return row;
        return nullptr;
    }
    // Returns void because ASSERT_TRUE needs it. A failed assertion leaves only this helper, so
    // the calling test goes on and its own checks fail next.
    void tapButton(const std::shared_ptr<QVReservationEntranceCell>& card) {
        driver.advance(2.5);  // let a toast fade
        // A tap needs the button on screen, so the row is scrolled to the middle without
        // animation. A card that has left the table has no index path and is tapped where it is.
        if (auto row = screen->tableView()->indexPathForCell(card.get()))
            screen->tableView()->scrollToRowAtIndexPath(*row, UITableViewScrollPosition::Middle, false);
        driver.runUntilIdle();
        ASSERT_TRUE(driver.tap(card->reserveBtn())) << driver.dumpViewTree();
        settleNetwork();
    }
    std::shared_ptr<QVReservationEntranceViewController> screen;
};

// The plain path: one CDN answer is enough, so the API host is not asked at all.
TEST_F(EntranceTest, OpenWindowLeadsAVerifiedMemberToShopSelection) {
    logIn(1);
    open();
    EXPECT_EQ(requests(KVServerHost::CDN, kCDNPath).size(), 1u);
    EXPECT_TRUE(requests(KVServerHost::API, kAPIPath).empty());
    ASSERT_NE(screen->model(), nullptr);
    auto shown = cards();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]->reserveBtn()->currentTitle(), "预约申购");
    EXPECT_FALSE(shown[0]->reserveBtn()->isHidden());
    // sequen counts from 1 while the vector counts from 0: shown[0] has 1 and shown[1] has 2.
    EXPECT_EQ(shown[0]->model()->sequen, 1);
    EXPECT_EQ(shown[1]->model()->sequen, 2);

    // Tapping the second card proves that the route carries the tapped card's item, 3311, and not
    // simply the first one in the list.
    tapButton(shown[1]);
    ASSERT_EQ(router->routes.size(), 1u);
    EXPECT_EQ(router->routes[0].first, "selectshop");
    EXPECT_EQ(router->routes[0].second.value("sessionId", ""), "20261217");
    EXPECT_EQ(router->routes[0].second.value("itemId", ""), "3311");
}

// Follows one member through the verify statuses: 0 leads to certification, while 2 and 3 each
// show a message and open nothing.
TEST_F(EntranceTest, RealNameStatusDecidesTheStepAndTheCheckCallsBack) {
    logIn(0);
    open();
    auto card = cards().at(0);
    tapButton(card);
    ASSERT_EQ(router->routes.size(), 1u);
    EXPECT_EQ(router->routes[0].first, "certification");
    EXPECT_EQ(router->routes[0].second.value("frompage", ""), "homepage");
    // The check reaches the screen through the registry and the same item goes on.
    auto service = QVMediator::sharedInstance()->serviceForProtocol(kQVUserServiceProtocol);
    // The registry must hand back this very screen, since the callback goes on with the item
    // remembered from the tap on it.
    ASSERT_EQ(service, screen);
    auto user = QVUserManager::currentUser();
    // The status changes on the current user before the message is sent, so the argument and the
    // user the screen can look up agree.
    user->setVerifyStatus(2);
    objc::send<void(const std::shared_ptr<QVUser>&)>(service, "refreshUserStatus:", user);
    driver.runUntilIdle();
    EXPECT_TRUE(showsText("实名认证中，请在认证通过后再预约申购。"));

    // No callback is sent this time: the tap itself has to pick up the new status.
    user->setVerifyStatus(3);
    tapButton(card);
    EXPECT_TRUE(showsText("实名认证失败,暂时无法预约"));
    // Still the one certification route from the first tap, so neither status 2 nor status 3 added
    // another.
    EXPECT_EQ(router->routes.size(), 1u);
}

TEST_F(EntranceTest, AReservationAlreadyMadeOpensItsDetailAndTheButtonSaysSo) {
    logIn(1);
    // The window's changeText is what the button of a reserved item shows, so it is given here
    // with the exact title expected below.
    KVBrandReservation::setWindows(server(), {{{"startTime", at(9)}, {"endTime", at(12)}, {"status", 1},
                                               {"changeText", "已预约，查看详情"}}});
    // The record names item 2478 in session 20261217, which is the first card of the document. It
    // is saved before open() so that the cards are built with it present.
    auto record = std::make_shared<QVReservationResultModel>();
    record->itemId = "2478";
    record->reservationId = 880123;
    record->sessionId = 20261217;
    record->shopId = "S01";
    QVReservationCacheManager::sharedManager()->saveReservationRecord(record);
    open();
    auto shown = cards();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]->reserveBtn()->currentTitle(), "已预约，查看详情");
    // The second card has no record and keeps the usual title, so a reservation changes only its
    // own item's button.
    EXPECT_EQ(shown[1]->reserveBtn()->currentTitle(), "预约申购");
    tapButton(shown[0]);
    ASSERT_FALSE(router->opened.empty());
    // This route arrives in router->opened, not in router->routes where the other taps land. The
    // numeric id 880123 travels as a string.
    EXPECT_EQ(router->opened.back().first, "reservationdetail");
    EXPECT_EQ(router->opened.back().second.value("reservationId", ""), "880123");
}

TEST_F(EntranceTest, ButtonsFollowTheWindowAndResultsOpenTheEncodedResultPage) {
    // The code holds characters with a meaning in a URL. Left as they are, the & would start a new
    // parameter and the # would cut off the rest.
    KVBrandReservation::setItems(server(), {{{"itemCode", "A&B=1#x"}, {"picture", "p"}, {"pictureV2", "/a.png"}}});
    struct Case {
        int64_t now;
        int verify;
        const char* title;
        bool hidden;
    };
    // The button is hidden only for the unverified member in the results window. The verified
    // member at 19:00 must stay last, because the tap after the loop uses the screen that this
    // case leaves open.
    const std::vector<Case> cases = {
        {at(8), 1, "即将申购", false},
        {at(13), 1, "本场申购已结束", false},
        {at(19), 0, "申购结果公示", true},
        {at(19), 1, "申购结果公示", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Clock and member are both set before open(), since the title and the visibility depend
        // on them at load time. Logging out first keeps the previous case's member from carrying
        // over.
        setClocks(c.now);
        QVUserManager::logout();
        logIn(c.verify);
        open();
        auto shown = cards();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0]->reserveBtn()->currentTitle(), c.title);
        EXPECT_EQ(shown[0]->reserveBtn()->isHidden(), c.hidden);
    }
    // The verified member in the results window opens the session's result page.
    router->routes.clear();
    tapButton(cards().at(0));
    ASSERT_EQ(router->routes.size(), 1u);
    EXPECT_EQ(router->routes[0].first, "webview");
    // Only the item code is encoded: & becomes %26, = becomes %3D and # becomes %23, so A&B=1#x
    // arrives as one parameter value.
    EXPECT_EQ(router->routes[0].second.value("url", ""),
              QVNetConfig::sharedInstance()->getH5Host() +
                  "/qv/reserve/all?sessionId=20261217&itemCode=A%26B%3D1%23x");
}

TEST_F(EntranceTest, NoWindowShowsTheDefaultButtonThatDoesNothing) {
    logIn(1);
    KVBrandReservation::setWindows(server(), nlohmann::json::array());
    open();
    auto card = cards().at(0);
    EXPECT_EQ(card->reserveBtn()->currentTitle(), "预约申购");
    // tapButton() asserts that the touch landed, so the empty route list means that the button was
    // tapped and led nowhere, not that it was missed.
    tapButton(card);
    EXPECT_TRUE(router->routes.empty());
}

TEST_F(EntranceTest, MembersTaggedOneAskTheAPIHostOnlyAndCDNMissesFallBack) {
    // Logged in directly instead of through logIn(), because this member needs userTag 1, the tag
    // that makes the load skip the CDN.
    kvtest::logInMember({.token = kToken, .verifyStatus = 1, .userTag = 1});
    open();
    EXPECT_TRUE(requests(KVServerHost::CDN, kCDNPath).empty());
    EXPECT_EQ(requests(KVServerHost::API, kAPIPath).size(), 1u);
    EXPECT_EQ(cards().size(), 2u);

    // Another member, and a CDN page that is no document: the API answers.
    QVUserManager::logout();
    logIn(1);
    // Forgets the first load's requests, so the counts below belong to the second load alone: one
    // to the CDN, then one to the API.
    server().clearRequests();
    server().setFault(KVServerHost::CDN, "GET", kCDNPath, KVServerFault{.envelopeCode = 2000});
    screen->fetchData();
    settleNetwork();
    EXPECT_EQ(requests(KVServerHost::CDN, kCDNPath).size(), 1u);
    EXPECT_EQ(requests(KVServerHost::API, kAPIPath).size(), 1u);
    EXPECT_EQ(cards().size(), 2u);
    // A CDN miss that the API makes good is not reported. Compare the next test, where both hosts
    // fail and two reports are recorded.
    EXPECT_TRUE(Bugly::recordedReports().empty());
}

TEST_F(EntranceTest, AFailedLoadShowsTheEmptyRowKeepsRulesAndPolicyAndDropsLogosAndTitles) {
    logIn(1);
    open();
    auto cache = QVReservationCacheManager::sharedManager();
    // The first load has to fill the cache, or the empty values checked at the end would prove
    // nothing.
    ASSERT_EQ(cache->reservationtitle(), "区块链申购");
    ASSERT_NE(cache->policyModel(), nullptr);
    const std::string rule = cache->reservationSureRule();
    EXPECT_EQ(rule, "申购码链上留存\n公证处公证");

    // Both hosts must fail: with the CDN alone down, the API would answer and the load would
    // succeed.
    server().setFault(KVServerHost::CDN, "GET", "*", KVServerFault{.httpStatus = 500});
    server().setFault(KVServerHost::API, "GET", kAPIPath, KVServerFault{.httpStatus = 500});
    // Without this a response kept from the first load could answer in place of the failing hosts.
    NSURLCache::sharedURLCache()->removeAllCachedResponses();
    screen->fetchData();
    settleNetwork();
    // The earlier document is dropped rather than left on screen, so the cards go and the empty
    // row takes their place.
    EXPECT_EQ(screen->model(), nullptr);
    EXPECT_TRUE(cards().empty());
    EXPECT_NE(emptyRow(), nullptr);
    EXPECT_EQ(Bugly::recordedReports().size(), 2u);
    // The rules and the policy keep their last value; the logos and titles
    // follow the load, which gave none.
    EXPECT_EQ(cache->reservationSureRule(), rule);
    EXPECT_NE(cache->policyModel(), nullptr);
    // The values are absent, not empty strings, so a reader of the cache can tell that there is no
    // title.
    EXPECT_EQ(cache->reservationtitle(), std::nullopt);
    EXPECT_EQ(cache->reservationLogo(), std::nullopt);
    EXPECT_EQ(cache->specialReservationtitle(), std::nullopt);
    EXPECT_EQ(cache->specialReservationLogo(), std::nullopt);
}

TEST_F(EntranceTest, BeforeNineTheEmptyRowCountsDownAndTheOpeningReloads) {
    logIn(1);
    // Ten seconds before 09:00, with no items, gives the empty row its countdown: 09:00:00 less
    // 08:59:50 is the 10 expected in the seconds label.
    setClocks(at(8, 59, 50));
    KVBrandReservation::setItems(server(), nlohmann::json::array());
    open();
    auto row = emptyRow();
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->empityView()->isHidden());
    EXPECT_TRUE(row->titleLab()->isHidden());
    EXPECT_EQ(row->empityView()->secondLabel()->text(), "10");
    const int loads = screen->loadsStarted();

    // The session opens with items: the count reaching 0 reloads the screen.
    KVBrandReservation::setItems(server(), {{{"itemCode", "2478"}, {"picture", "p"}}});
    // Eleven steps of one second for a count of ten: the steps let each tick run, and the extra
    // one carries the count past 0.
    for (int i = 0; i < 11; ++i) advance(1);
    settleNetwork();
    EXPECT_GT(screen->loadsStarted(), loads);
    EXPECT_EQ(cards().size(), 1u);

    // After 09:00 a day without items shows the plain state.
    KVBrandReservation::setItems(server(), nlohmann::json::array());
    screen->fetchData();
    settleNetwork();
    // Looked up again because the cards replaced the earlier empty row in between, and the reload
    // may show another cell.
    row = emptyRow();
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->empityView()->isHidden());
    EXPECT_FALSE(row->titleLab()->isHidden());
}

TEST_F(EntranceTest, AnOlderAnswerArrivingLateNeverReplacesANewerDocument) {
    logIn(1);
    open();
    // The first reload's answer is made at once but held up on its way until
    // the second reload, which answers at once with the next document's
    // items, has been shown; the hold is bounded so a failing test ends.
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto release = std::make_shared<std::promise<void>>();
    // A std::future cannot be copied, and the handler's captures have to be, hence the shared one.
    std::shared_future<void> released = release->get_future().share();
    server().route(KVServerHost::CDN, "GET", kCDNPath, [calls, released](const KVServerRequest&) {
        // The document is built before the wait. The held answer therefore keeps the old items
        // even though it is sent after setItems() has changed them.
        const nlohmann::json document = KVBrandReservation::document(server());
        if ((*calls)++ == 0) released.wait_for(std::chrono::seconds(10));
        return KVServerResponse::envelope(document);
    });
    screen->fetchData();
    // The counter rises only after the first document is built, so waiting for it ensures that the
    // older answer does not already contain item 9999.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return *calls > 0; }, 10));
    ASSERT_EQ(*calls, 1);
    KVBrandReservation::setItems(server(), {{{"itemCode", "9999"}, {"picture", "p"}}});
    screen->fetchData();
    // The result is not checked here: should the newer document never show, the assertions at the
    // end fail.
    KVTestDriver::runUntil([&] {
        const auto model = screen->model();
        return model && model->itemList.size() == 1 && model->itemList[0]->itemCode == "9999";
    });
    // Only now does the older answer travel on. After settling it has had its chance to overwrite
    // the model, which must still hold item 9999.
    release->set_value();
    settleNetwork();
    ASSERT_NE(screen->model(), nullptr);
    ASSERT_EQ(screen->model()->itemList.size(), 1u);
    EXPECT_EQ(screen->model()->itemList[0]->itemCode, "9999");
}

TEST_F(EntranceTest, CardsAndHeaderShowTheCDNPicturesAndAMissingPictureItsFailurePicture) {
    // The style's pictures of the card's loading and failure, as the app's assets would answer.
    const auto loading = UIImage_imageWithColor(UIColor::colorWithRed(0.9, 0.9, 0.9, 1));
    const auto fail = UIImage_imageWithColor(UIColor::colorWithRed(0.8, 0.2, 0.2, 1));
    JQStyleSpec::sharedInstance()->setHandleImage([&](const std::string& name) -> std::shared_ptr<UIImage> {
        if (name == "reservation_pic_loading") return loading;
        if (name == "reservation_pic_fail") return fail;
        return nullptr;
    });
    // Declared after the two images, so it is destroyed before them. The handler refers to them by
    // reference and must be gone first, also when an ASSERT leaves the test early.
    struct Unhook {
        ~Unhook() { JQStyleSpec::sharedInstance()->setHandleImage(nullptr); }
    } unhook;
    logIn(1);
    // Starts from the server's own two items and spoils only the second picture, so one load shows
    // both a success and a failure.
    nlohmann::json items = KVBrandReservation::document(server())["itemList"];
    ASSERT_EQ(items.size(), 2u);
    items[1]["pictureV2"] = KVBrandImages::url(server(), "no-such-picture.jpg");
    KVBrandReservation::setItems(server(), items);
    open();
    auto shown = cards();
    ASSERT_EQ(shown.size(), 2u);
    // The cards show their placeholder until the pictures arrive.
    settleNetwork();

    ASSERT_TRUE(shown[0]->bgImageV()->image());
    // The size tells the downloaded picture from the placeholder, which is also a valid image.
    EXPECT_EQ(shown[0]->bgImageV()->image()->pixelWidth(), 690);
    EXPECT_EQ(shown[0]->bgImageV()->image()->pixelHeight(), 388);
    EXPECT_FALSE(shown[0]->reserveBtn()->isHidden()) << "a verified member's button shows once the picture is in";
    // Compares the pointers, so it has to be the very image that the style handler returned, not
    // one that looks like it.
    EXPECT_EQ(shown[1]->bgImageV()->image(), fail);

    auto header = std::dynamic_pointer_cast<QVReservationEntranceHeaderView>(
        screen->tableView()->headerViewForSection(0));
    ASSERT_NE(header, nullptr);
    ASSERT_TRUE(header->backgroundImageV()->image());
    EXPECT_EQ(header->backgroundImageV()->image()->pixelWidth(), 750);
    ASSERT_TRUE(header->reserveHeaderView()->noticeImageV()->image());
    EXPECT_EQ(header->reserveHeaderView()->noticeImageV()->image()->pixelHeight(), 66);
    ASSERT_TRUE(header->reserveHeaderView()->bannerImageView()->image());
    EXPECT_EQ(header->reserveHeaderView()->bannerImageView()->image()->pixelHeight(), 467);
    // Writes the screen out as a picture. The test checks only that this succeeds, not what the
    // picture shows.
    EXPECT_TRUE(driver.renderToPNG((kvtest::pictureDir("QVReservation") / "entrance-pictures.png").string()));

    // The policy footer, scrolled into view, shows the policy's logo (the 150-pixel float icon).
    auto table = screen->tableView();
    // The content height less the visible height is the offset at which the table's end meets the
    // bottom edge: 1000 points of content in a 600-point table would give 400.
    table->setContentOffset(CGPointMake(0, table->contentSize().height - table->bounds().size.height), false);
    driver.runUntilIdle();
    settleNetwork();
    auto footer = screen->footerView();
    ASSERT_FALSE(footer->logoImageV()->isHidden());
    ASSERT_TRUE(footer->logoImageV()->image());
    EXPECT_EQ(footer->logoImageV()->image()->pixelWidth(), 150);
    EXPECT_EQ(footer->logoImageV()->image()->pixelHeight(), 150);
}

// The reservation cache (rules, policy, records, details per member) and the
// detail screen's sources, states and pay countdown.
#include "Graphics/NSStringDrawing.h"
#include "JQLog/JQLogConfig.h"
#include "QVReservation/Common/QVReservationAlertView.h"
#include "QVReservation/Common/QVReservationManager.h"
#include "QVReservation/Detail/QVReservationDetailCells.h"
#include "QVReservation/Detail/QVReservationDetailViewController.h"
#include "QVReservation/Reserve/QVReserveView.h"
#include "ReservationTestSupport.h"
#include "UIKit/KVViewRenderer.h"
#include "support/RecordingLogger.h"

using namespace reservationtest;

using CacheTest = ReservationTest;

// Shows that unusable values do not overwrite usable ones, in memory and after a restart, which is
// played by dropping the shared manager and letting a new one read the storage.
TEST_F(CacheTest, RulesAndPolicyKeepTheLastUsableValue) {
    auto cache = QVReservationCacheManager::sharedManager();
    // Before anything is saved the built-in rule is given, while the policy has no built-in form
    // and is null.
    EXPECT_EQ(cache->reservationSureRule(), QVReservationCacheManager::builtInRule(false));
    EXPECT_NE(cache->specialReservationSureRule(), cache->reservationSureRule());
    EXPECT_EQ(cache->policyModel(), nullptr);

    cache->saveReservationRule("规则一");
    // An empty text and a missing one are both ignored, so "规则一" must still be there after the two
    // calls.
    cache->saveReservationRule("");
    cache->saveReservationRule(std::nullopt);
    EXPECT_EQ(cache->reservationSureRule(), "规则一");
    cache->saveReservationModel(ReservationPolicyModel::modelWithJSON({{"title", "须知"}, {"content", {{{"desc", {"a"}}}}}}));
    // A policy with an empty title counts as unusable and leaves the one titled "须知" in place.
    cache->saveReservationModel(ReservationPolicyModel::modelWithJSON({{"title", ""}}));
    ASSERT_NE(cache->policyModel(), nullptr);
    EXPECT_EQ(cache->policyModel()->title, "须知");

    // What the next start reads back from storage.
    driver.runUntilIdle();
    // The model may reach the storage later than the save call returns. Dropping the manager
    // before that would let the next one find nothing, so the case waits for the key first.
    KVTestDriver::runUntil([] { return QVStorage::objectForKey(kQVReservationModelKey) != nullptr; }, 5);
    QVReservationCacheManager::resetSharedManagerForTesting();
    auto next = QVReservationCacheManager::sharedManager();
    EXPECT_EQ(next->reservationSureRule(), "规则一");
    ASSERT_NE(next->policyModel(), nullptr);
    EXPECT_EQ(next->policyModel()->content.at(0)->descString(), "a");
}

// Covers who sees which record: a later record replaces an earlier one of the same session and
// item, the list has an upper bound, and another member sees neither records nor details.
TEST_F(CacheTest, RecordsKeepTheNewestPerSessionAndItemWithinABoundAndPerMember) {
    logIn(1, "member-a");
    auto cache = QVReservationCacheManager::sharedManager();
    auto record = [](int64_t id, int64_t session, const char* item, const char* shop) {
        auto r = std::make_shared<QVReservationResultModel>();
        r->reservationId = id;
        r->sessionId = session;
        r->itemId = item;
        r->shopId = shop;
        return r;
    };
    cache->saveReservationRecord(record(1, 7, "i", "S1"));
    cache->saveReservationRecord(record(2, 7, "i", "S2"));  // reserved again: this one stands
    cache->saveReservationRecord(record(3, 8, "i", "S3"));
    // Records 1 and 2 share session 7 and item "i", so the second replaces the first. With record
    // 3 of session 8 the list has two entries, not three.
    EXPECT_EQ(cache->getReservationIdWithSessionId(7, "i"), 2);
    EXPECT_EQ(cache->getShopIdWithSessionId(7, "i"), "S2");
    EXPECT_EQ(cache->reservationRecordsList()->size(), 2u);
    // Without an item id nothing can match, and the cache answers 0. The manager's lookup below
    // turns a 0 into "no value".
    EXPECT_EQ(cache->getReservationIdWithSessionId(7, std::nullopt), 0);
    // An id of 0 counts as no reservation for the lookups others use.
    cache->saveReservationRecord(record(0, 9, "i", "S9"));
    EXPECT_EQ(QVReservationManager::getReservationIdWithSessionId(9, "i"), std::nullopt);

    // Five more records than the limit are saved, each with a session of its own so that none
    // replaces another. The list must stay at the limit with the newest at its back: the last i is
    // limit + 4, so the last id is 100 + limit + 4.
    for (int64_t i = 0; i < static_cast<int64_t>(kQVReservationRecordsLimit) + 5; ++i)
        cache->saveReservationRecord(record(100 + i, 1000 + i, "x", "S"));
    const auto list = cache->reservationRecordsList();
    ASSERT_EQ(list->size(), kQVReservationRecordsLimit);
    EXPECT_EQ(list->back()->reservationId, 100 + static_cast<int64_t>(kQVReservationRecordsLimit) + 4);

    // Details under "%ld" of the id; another member sees none of them.
    auto detail = QVReservationDetailModel::modelWithJSON({{"reservationId", 42}, {"status", 2}, {"countDown", 5000}});
    cache->saveReservationDetailModel(detail, 42);
    ASSERT_TRUE(cache->reservationDetailMap()->contains("42"));
    EXPECT_EQ(cache->reservationDetailModelForReservation(42)->countDown, 5000);
    // The same cache object is asked before and after the change of member, so it has to look up
    // the current member at each call and not keep the one it first saw.
    QVUserManager::logout();
    logIn(1, "member-b");
    EXPECT_EQ(cache->reservationDetailModelForReservation(42), nullptr);
    EXPECT_EQ(cache->getReservationIdWithSessionId(7, "i"), 0);
}

// Adds to the reservation fixture what the detail cases share: opening the screen for an id,
// fixing the server's answer and counting the requests that reached the detail route. The counts
// are how the cases tell a cached detail from a fetched one.
class DetailTest : public ReservationTest {
protected:
    std::shared_ptr<QVReservationDetailViewController> openDetail(int64_t id) {
        auto screen = std::make_shared<QVReservationDetailViewController>();
        // The id is set before the screen is shown, so it is known when the view loads. A routed
        // screen gets it later, which has its own case below.
        screen->setReservationId(id);
        show(screen);
        return screen;
    }
    // The server's detail answers replaced by a fixed one.
    void answerDetail(nlohmann::json detail) {
        // The answer is captured by value and given to any id. A later call puts another answer on
        // the same route, which the countdown case uses to change the server's mind while a screen
        // is open.
        server().route(KVServerHost::API, "GET", "/xhr/front/mall/reservation/detail/query",
                       [detail](const KVServerRequest&) { return KVServerResponse::envelope(detail); });
    }
    size_t detailRequests() { return requests(KVServerHost::API, "/xhr/front/mall/reservation/detail/query").size(); }
};

TEST_F(DetailTest, TheCacheIsUsedOnlyWhileValidOnTheServersClockAndCoversFailures) {
    logIn(1);
    auto cache = QVReservationCacheManager::sharedManager();
    const int64_t now = at(10);
    // The two copies lie on either side of the limit. The one valid until now + 1 is still good,
    // while the one valid until exactly now is already stale, so the end time itself is excluded.
    // Their statuses, 0 and 1, differ from the server's 4 and so show where a detail came from.
    cache->saveReservationDetailModel(
        QVReservationDetailModel::modelWithJSON({{"reservationId", 5}, {"status", 0}, {"cacheValidTime", now + 1}}), 5);
    cache->saveReservationDetailModel(
        QVReservationDetailModel::modelWithJSON({{"reservationId", 6}, {"status", 1}, {"cacheValidTime", now}}), 6);
    // A device clock set an hour back must not keep the copy alive.
    setClocks(now, -kHourMs);
    // The manager learns the server's time from an HTTP date. By the device clock alone, an hour
    // behind, the copy of reservation 6 would seem valid for another hour.
    QVNetTimeManager::shareManager()->judgeTime(std::string(httpDateOf(now)));
    answerDetail({{"reservationId", 6}, {"status", 4}});

    auto fresh = openDetail(5);
    // A valid copy is shown without asking the server at all.
    EXPECT_EQ(detailRequests(), 0u);
    EXPECT_EQ(fresh->detailModel()->status, 0);

    auto stale = openDetail(6);
    // The stale copy leads to one request, and the status 4 of its answer is what the screen ends
    // up with.
    EXPECT_EQ(detailRequests(), 1u);
    ASSERT_NE(stale->detailModel(), nullptr);
    EXPECT_EQ(stale->detailModel()->status, 4);
    EXPECT_FALSE(stale->invalidReservationImageView()->isHidden());

    // A failing server: the cached copy of any age, else the empty state.
    server().setFault(KVServerHost::API, "GET", "/xhr/front/mall/reservation/detail/query",
                      KVServerFault{.httpStatus = 500});
    // Status 1 is that of the copy saved at the start, although its time is over: with a failing
    // server an old detail is preferred to none. It also shows that the answer with status 4 did
    // not take the copy's place.
    auto fallback = openDetail(6);
    ASSERT_NE(fallback->detailModel(), nullptr);
    EXPECT_EQ(fallback->detailModel()->status, 1);
    // Nothing was saved for reservation 7, so the failure leaves no model and the screen asks the
    // person to go back and try again.
    auto empty = openDetail(7);
    EXPECT_EQ(empty->detailModel(), nullptr);
    EXPECT_TRUE(showsText("请返回重试"));
}

// The router hands the route to a pushed screen after its view has loaded.
TEST_F(DetailTest, ARoutedDetailAsksOnlyForTheRecordItsRouteNames) {
    logIn(1);
    // Any id other than 77, or none, is refused, so a request sent before the route's parameters
    // arrive would get an error and not the record.
    server().route(KVServerHost::API, "GET", "/xhr/front/mall/reservation/detail/query",
                   [](const KVServerRequest& request) {
                       auto id = request.params.find("reservationId");
                       if (id == request.params.end() || id->second != "77")
                           return KVServerResponse::envelope(nullptr, 4004, "申购单不存在");
                       return KVServerResponse::envelope(
                           nlohmann::json{{"reservationId", 77}, {"status", 1}, {"desc", "下次好运"}});
                   });
    // A plain screen comes first, so the router has something to push onto.
    show(std::make_shared<UIViewController>());
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://reservationdetail", {{"reservationId", "77"}});
    settleNetwork();
    driver.advance(0.6);
    auto screen = top<QVReservationDetailViewController>();
    ASSERT_NE(screen, nullptr) << driver.dumpViewTree();
    ASSERT_NE(screen->detailModel(), nullptr);
    EXPECT_EQ(screen->detailModel()->reservationId, 77);
    const auto asked = server().requests(KVServerHost::API, "/xhr/front/mall/reservation/detail/query");
    // Exactly one request is allowed. A screen that asked when its view loaded, and again when the
    // id arrived, would show two here.
    ASSERT_EQ(asked.size(), 1u);
    auto id = asked[0].params.find("reservationId");
    ASSERT_NE(id, asked[0].params.end());
    EXPECT_EQ(id->second, "77");
    EXPECT_TRUE(showsText("下次好运"));
    EXPECT_FALSE(showsText("请返回重试"));
}

// The detail's shop card supports the map: a tap offers the installed map app.
TEST_F(DetailTest, TheShopCardOpensAMapAtTheShopOrSaysNoneIsInstalled) {
    logIn(1);
    application.launch();
    ASSERT_TRUE(application);
    answerDetail({{"reservationId", 12},
                  {"status", 0},
                  {"shopVO",
                   {{"shopId", "S-01"},
                    {"shopName", "一号店"},
                    {"address", "中山东一路1号"},
                    {"fullAddress", "上海市黄浦区中山东一路1号"},
                    {"lat", 31.2397},
                    {"lng", 121.4906}}}});
    openDetail(12);
    auto shop = driver.findFirst<QVReserveShopInfoCell>();
    ASSERT_NE(shop, nullptr);
    driver.tap(shop);
    EXPECT_TRUE(showsText("您尚未安装地图软件"));
    // The hint is given time to go away before the same card is tapped again.
    driver.advance(2.5);

    // The list of installed apps changes while the screen is open, so the second tap gives the new
    // outcome only if the card looks at the list when tapped.
    UIApplication::kvSetInstalledURLSchemes({"baidumap"});
    driver.tap(shop);
    driver.advance(0.6);
    EXPECT_TRUE(driver.findByTextContaining("想要打开 百度地图"));
    ASSERT_TRUE(driver.tapText("允许"));
    driver.advance(0.6);
    // The address is opened only after the person has allowed it, and once. Only its scheme is
    // compared, not the way the place is written into it.
    ASSERT_EQ(UIApplication::kvOpenedURLs().size(), 1u);
    EXPECT_EQ(std::string(UIApplication::kvOpenedURLs()[0]).rfind("baidumap://", 0), 0u)
        << UIApplication::kvOpenedURLs()[0];
}

// Released screens and cards say so in the module's log, at the debug level only.
TEST_F(DetailTest, ReleasedDetailAndReserveViewsWriteTheirDebugLine) {
    // Each row creates its object and lets it go in the same call, so the line is due before the
    // recorder is taken away.
    struct Case {
        const char* name;
        std::function<void()> makeAndRelease;
        const char* line;
    };
    const Case cases[] = {
        {"detail screen", [] { std::make_shared<QVReservationDetailViewController>()->setReservationId(3); },
         "QVReservationDetailViewController:dealloc: dealloced."},
        {"status card", [] { std::make_shared<QVReservationDetailInfoCell>()->updateWithModel(nullptr); },
         "QVReservationDetailInfoCell: dealloced."},
        {"reserve view", [] { QVReserveView::create(CGRectMake(0, 0, 375, 700)); }, "dealloced."},
    };
    // The level is a process-wide setting. The destructor puts 7 back even when the case ends
    // early, so later cases do not run with the debug level on.
    struct Restore {
        ~Restore() { JQLogConfig::sharedInstance()->setCommenLogLevel(7); }
    } restore;
    // The masks differ in one bit: 7 is binary 0111 and lacks bit 8, 15 is 1111 and has it. The
    // expected count below follows from mask & 8, so 7 gives no line and 15 gives one.
    for (const uint64_t mask : {uint64_t{7}, uint64_t{15}}) {
        JQLogConfig::sharedInstance()->setCommenLogLevel(mask);
        for (const auto& c : cases) {
            auto recorder = std::make_shared<kvtest::RecordingLogger>();
            KVLog::add(recorder);
            c.makeAndRelease();
            // Lines may still be queued when the object is gone, so they are flushed while the
            // recorder is still attached.
            KVLog::flushAll();
            KVLog::remove(recorder);
            int lines = 0;
            // Each comparison adds 0 or 1. The tag has to match too, which matters for the reserve
            // view, whose line is the bare "dealloced.".
            for (const auto& record : recorder->records())
                lines += record.message == c.line && record.tag == std::optional<std::string>("QVReservation");
            EXPECT_EQ(lines, mask & 8 ? 1 : 0) << c.name << " with the level mask " << mask;
        }
    }
}

TEST_F(DetailTest, BadDetailsGiveTheirStatesWithoutAWrongButton) {
    logIn(1);
    struct Case {
        const char* name;
        nlohmann::json detail;
        const char* status;
        const char* background;
        bool button;
    };
    // An unknown status falls back to an empty title and the golden background without a button.
    // Status 3 without an order id keeps its button, and a detail without items, shop or picture
    // still gets the title and background of its status.
    const std::vector<Case> cases = {
        {"unknown status", {{"reservationId", 8}, {"status", 9}, {"desc", "?"}}, "", "reservation_golden_bg", false},
        {"ordered without an order id", {{"reservationId", 8}, {"status", 3}}, "恭喜您！！！", "reservation_red_bg", true},
        {"no items, no shop, no picture", {{"reservationId", 8}, {"status", 1}}, "继续努力，明天再来",
         "reservation_gray_bg", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answerDetail(c.detail);
        auto screen = openDetail(8);
        auto info = screen->selfView()->infoCell();
        ASSERT_NE(info, nullptr);
        // A label showing nothing but spaces counts as empty here, so the unknown status may leave
        // blanks in the label and still match the "" of its row.
        EXPECT_EQ(KVTestDriver::visibleText(*info->statusLabel()).find_first_not_of(' ') == std::string::npos
                      ? std::string()
                      : info->statusLabel()->text(),
                  c.status);
        EXPECT_EQ(screen->backgroundImageName(), c.background);
        EXPECT_EQ(!info->goBtn()->isHidden(), c.button);
        EXPECT_FALSE(screen->isCountingDown());
        // 查看订单 without an order id opens nothing.
        if (c.button) {
            driver.advance(2.5);
            driver.tap(info->goBtn());
            EXPECT_TRUE(router->routes.empty());
        }
        // The three cells are there whatever the detail lacks. The countdown case, whose detail
        // has an item and a share picture, has five.
        EXPECT_EQ(screen->selfView()->cellDatas().size(), 3u);
    }
}

// Follows one screen whose pay time is already over: it asks again at once, then at growing
// intervals while the answer stays the same, and goes back to a normal countdown when the server
// grants time.
TEST_F(DetailTest, AnExpiredPayCountdownAsksAgainAndBacksOffWhileTheServerStillSaysPay) {
    logIn(1);
    int pastTime = 0;
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
        kQVReservationPastTimeNotification, nullptr, nullptr, [&](const NSNotification&) { ++pastTime; });
    // The countdown is in milliseconds and already below zero, so the time is over when the screen
    // opens.
    answerDetail({{"reservationId", 9}, {"status", 2}, {"countDown", -500}, {"sharePic", "/share.png"},
                  {"itemVOList", {{{"itemId", "2478"}, {"title", "酒"}, {"price", "1499.00"}, {"count", 1}}}}});
    auto screen = openDetail(9);
    // The first tick comes at once: asked again, and the notification.
    EXPECT_EQ(pastTime, 1);
    EXPECT_EQ(screen->selfView()->cellDatas().size(), 5u);
    settleNetwork();
    const size_t afterFirst = detailRequests();
    // One request comes from opening the screen and one from the first tick, which finds the time
    // over.
    EXPECT_EQ(afterFirst, 2u);
    // The negative rest is shown as 00:00:00 and not as a negative time.
    EXPECT_EQ(screen->selfView()->infoCell()->descLabel()->text(),
              "请在 00:00:00\n内完成支付方式选择，逾期视为自愿放弃");

    // The server keeps answering "pay now" with no time left: the next asks wait 2 s, then 4 s.
    driver.advance(1);
    settleNetwork();
    EXPECT_EQ(detailRequests(), afterFirst);
    driver.advance(1);
    settleNetwork();
    EXPECT_EQ(detailRequests(), afterFirst + 1);
    driver.advance(3);
    settleNetwork();
    EXPECT_EQ(detailRequests(), afterFirst + 1);
    driver.advance(1.5);
    settleNetwork();
    EXPECT_EQ(detailRequests(), afterFirst + 2);
    // The notification tells of the expiry once; the repeated requests do not post it again.
    EXPECT_EQ(pastTime, 1);

    // Time granted again: the countdown runs and counts in whole seconds.
    answerDetail({{"reservationId", 9}, {"status", 2}, {"countDown", 3725500}});
    // With the waits doubling, the next one is 8 s, so 9 s are enough for the new answer to be
    // fetched.
    driver.advance(9);
    settleNetwork();
    EXPECT_TRUE(screen->isCountingDown());
    // A detail with time left clears the count of retries, so a later expiry would begin with
    // short waits again.
    EXPECT_EQ(screen->expiredRefetches(), 0);
    const int64_t left = screen->detailModel()->countdownInSeconds;
    // 3725500 ms are 3725 whole seconds, the half second being dropped. The lower bound leaves
    // room for the seconds that pass after the answer arrives.
    EXPECT_GT(left, 3700);
    EXPECT_LE(left, 3725);
    // 3720 seconds are 01:02:00, so left - 3720 is the part shown as seconds. Adding 100 and
    // cutting off the first digit pads it to two places: 3724 gives 4, then "104", then "04".
    EXPECT_EQ(screen->selfView()->infoCell()->descLabel()->text(),
              "请在 01:02:" + std::to_string(left - 3720 + 100).substr(1) + "\n内完成支付方式选择，逾期视为自愿放弃");
    // The observer's block refers to the local pastTime, so it has to be removed before the case
    // returns.
    NSNotificationCenter::defaultCenter()->removeObserver(token);
}

using NoticeTest = ReservationTest;

// Two conditions guard the agreement, the ten seconds and the ticked box. The case meets the first
// alone and then both, so neither can stand in for the other.
TEST_F(NoticeTest, AgreeCountsDownTenSecondsAndNeedsTheTickedBox) {
    auto root = std::make_shared<UIViewController>();
    show(root);
    auto sheet = QVReservationAlertView::create();
    root->view()->addSubview(sheet);
    int agreed = 0;
    sheet->subscribeConfirmTapped([&] { ++agreed; });
    EXPECT_FALSE(sheet->confirmBtn()->isEnabled());
    EXPECT_EQ(sheet->confirmBtn()->titleForState(UIControlStateDisabled), "同意 (10s)");
    driver.advance(9);
    // The title for the disabled state carries the count. At 9 s it still says 1 s and the button
    // stays disabled; only the tenth second enables it and drops the number.
    EXPECT_EQ(sheet->confirmBtn()->titleForState(UIControlStateDisabled), "同意 (1s)");
    driver.advance(1);
    EXPECT_TRUE(sheet->confirmBtn()->isEnabled());
    EXPECT_EQ(sheet->confirmBtn()->currentTitle(), "同意");

    driver.tap(sheet->checkBoxBtn());
    // The second tap takes the tick away again, so the button is enabled but the box is empty for
    // the next check.
    driver.tap(sheet->checkBoxBtn());
    EXPECT_EQ(sheet->checkBoxImageName(), "checkbox_disable");
    driver.tap(sheet->confirmBtn());
    // The button can be tapped without the tick, but the tap only shows the request to read and
    // agree, and the subscriber is not called.
    EXPECT_EQ(agreed, 0);
    EXPECT_TRUE(showsText("请阅读并同意协议"));
    driver.tap(sheet->checkBoxBtn());
    driver.tap(sheet->confirmBtn());
    EXPECT_EQ(agreed, 1);

    // The three agreements are links, to the H5 host's pages.
    ASSERT_EQ(sheet->contentTextLabel()->links().size(), 3u);
    // The link's action is called directly instead of tapping the text, so the case does not
    // depend on where the line breaks put it.
    sheet->contentTextLabel()->links()[1].action();
    ASSERT_EQ(router->routes.size(), 1u);
    EXPECT_EQ(router->routes[0].second.value("url", ""),
              QVNetConfig::sharedInstance()->getH5Host() + "/qv/agreement/real-name");
    EXPECT_EQ(sheet->frame().size.height, 812 - 103);
}

// The won detail as a person sees it: white texts over the header picture,
// and the ticking tenth after the pay time rather than over its digits.
TEST_F(DetailTest, TheWonHeaderReadsWhiteOnItsPictureAndTheTickerFollowsTheTime) {
    const std::filesystem::path bundle = NSBundle::mainBundle()->bundlePath();
    // The pictures leave the bundle with this case: the bundle is the
    // process's, and later suites see the screens without them.
    struct CopiedPictures {
        std::vector<std::filesystem::path> paths;
        ~CopiedPictures() {
            std::error_code ignored;
            for (const auto& path : paths) std::filesystem::remove(path, ignored);
        }
    } copied;
    for (const auto& entry : std::filesystem::directory_iterator(KV_RESOURCES_DIR "/QVReservationImages")) {
        const auto target = bundle / entry.path().filename();
        // A picture that is already in the bundle is left alone and not noted, so the destructor
        // removes only what this case has put there.
        if (std::filesystem::exists(target)) continue;
        std::filesystem::copy_file(entry.path(), target);
        copied.paths.push_back(target);
    }
    logIn(1);
    // 1794500 ms are 29 minutes and 54.5 seconds. After the 3 s below the time still begins with
    // "00:29:", and only the two digits of the seconds depend on the moment of the check.
    answerDetail({{"reservationId", 9}, {"status", 2}, {"countDown", 1794500},
                  {"itemVOList", {{{"itemId", "2478"}, {"title", "典藏酒 500ml"}, {"price", "1499.00"}, {"count", 1}}}}});
    auto screen = openDetail(9);
    driver.advance(3);
    auto info = screen->selfView()->infoCell();
    ASSERT_NE(info, nullptr);
    const auto desc = info->descLabel();
    const std::string firstLine = desc->text().substr(0, desc->text().find('\n'));
    // The last two characters, the seconds, are cut off before comparing for that reason.
    ASSERT_EQ(firstLine.substr(0, firstLine.size() - 2), "请在 00:29:");

    // Every text of the header stays white after the countdown has changed it.
    for (const auto& label : {info->statusLabel(), desc}) {
        const auto attributed = label->attributedText();
        ASSERT_TRUE(attributed && attributed->length() > 0) << label->text();
        // The colour is read from the attributed text that is drawn. Replacing the text at a tick
        // could lose it there even if the label had been set up white.
        const auto colour = attributed->attributesAtIndex(0).foregroundColor;
        ASSERT_TRUE(colour) << label->text();
        const CGColor white = colour->CGColor();
        // A colour in the RGB model has to be near 1 in all three parts. In another model, such as
        // grey, the first component alone holds the brightness.
        const bool isWhite = white.space == CGColorSpaceModel::RGB
                                 ? white.components[0] > 0.99 && white.components[1] > 0.99 && white.components[2] > 0.99
                                 : white.components[0] > 0.99;
        EXPECT_TRUE(isWhite) << label->text();
    }

    // The ticker starts where the first line's text has ended.
    const auto ticker = info->fakeCountdownLabel();
    EXPECT_FALSE(ticker->isHidden());
    NSAttributes attributes;
    // The width is measured with the label's own font; any other would put the expected end of the
    // time in the wrong place.
    attributes.font = desc->attributedText()->attributesAtIndex(0).font;
    const CGFloat timeEnd = desc->frame().origin.x + NSStringSizeWithAttributes(firstLine, attributes).width;
    // The ticker has to begin at or after the end of the time and less than 10 points from it, so
    // it neither covers the digits nor drifts away from them.
    EXPECT_GE(ticker->frame().origin.x, timeEnd);
    EXPECT_LT(ticker->frame().origin.x, timeEnd + 10);

    // The header picture stands behind the white title, not the page's grey.
    ASSERT_NE(screen->bgView()->image(), nullptr);
    // At scale 1 a point of the view is one pixel of the picture, so the converted position can be
    // used directly to read a pixel.
    const auto picture = KVRenderViewToContext(screen->view(), 1);
    // The point lies just inside the corner of the info cell, away from the title's letters, and
    // is converted because the picture covers the whole screen.
    const CGPoint title = info->convertPointToView(CGPointMake(2, 2), screen->view().get());
    const KVRGBA behind = picture->pixelAtPoint(title);
    // Much red with little green means the picture is there. A grey has nearly equal parts and so
    // could not pass both checks.
    EXPECT_GT(behind.r, 180);
    EXPECT_LT(behind.g, 100);
    EXPECT_TRUE(driver.renderToPNG((kvtest::pictureDir("QVReservation") / "detail-won.png").string()));
}

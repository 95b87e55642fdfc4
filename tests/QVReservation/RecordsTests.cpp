// The reservation records against the local server: the store's cache and
// its fallbacks, the server's order with a repeated record listed once,
// overlapping loads, and the records screen's states and pay road.
#include "JQFoundation/UIColor+JQHex.h"
#include "QVReservation/Common/QVReservationAlertView.h"
#include "QVReservation/Detail/QVReservationDetailViewController.h"
#include "QVReservation/IndexList/QVReserveListRequest.h"
#include "QVReservation/Records/QVReservationListManager.h"
#include "QVReservation/Records/QVReservationListViewController.h"
#include "QVReservation/Detail/QVReservationChooseRequest.h"
#include "QVStorage/KVCache.h"
#include "QVStorage/QVUserStorage.h"
#include "support/ShownLines.h"
#include "ReservationTestSupport.h"

using namespace reservationtest;

namespace {

// The first page and the further pages have separate paths, so a fault or a request count set on
// one leaves the other alone. The retry test relies on this: it fails only the further pages.
const std::string kPageOnePath = "/xhr/front/mall/reservation/list/pageOne/query";
const std::string kMorePath = "/xhr/front/mall/reservation/list/more/query";

// Builds one record as the list query returns it. Times are in milliseconds, so adding the id to
// 10:00 gives each id its own reservation time. A record is unpaid only with status 2 and payLeft
// above zero, so the default of 0 keeps a record out of the pay road.
nlohmann::json record(int64_t id, const std::string& item, int64_t session, int status, double payLeft = 0,
                      int64_t startTime = at(9)) {
    return {{"reservationId", id},       {"itemId", item},          {"itemName", "典藏酒 " + item},
            {"price", "1499.00"},        {"count", 1},              {"status", status},
            {"reservationTime", at(10) + id},
            {"reserveStartTime", startTime},
            {"sessionId", session},      {"sessionType", 1},        {"shopId", "S-01"},
            {"orderEndTimeCountDown", payLeft}};
}

std::string paramOf(const KVServerRequest& request, const std::string& name) {
    auto it = request.params.find(name);
    return it == request.params.end() ? "<none>" : it->second;
}

// Collects what one load reported. Both blocks are counted, so a load whose answer was dropped
// shows as zero successes and zero failures, and a block called twice shows as 2. The page is
// filled by either block, since a failure can hand over a cached copy too.
struct Outcome {
    int successes = 0, failures = 0;
    std::shared_ptr<QVReservationListVO> page;
    bool isLocal = false, isStale = false;
    NSErrorPtr error;
};

}  // namespace

class RecordsTest : public ReservationTest {
protected:
    // The member is logged in after the base set-up and before any list is given to the server.
    void SetUp() override {
        ReservationTest::SetUp();
        logIn(1);
    }
    // Replaces the whole list the server holds for the test member's token. It changes nothing the
    // app has cached.
    void records(const nlohmann::json& list) { KVBrandReservation::setListRecords(server(), kToken, list); }

    // Starts a first-page load and returns without waiting. A current cached copy answers before
    // this returns; otherwise the caller must settle the network before reading the outcome. The
    // blocks hold a reference to the outcome, so it has to live until the load is over.
    void loadFirst(QVReservationListManager& manager, Outcome& out) {
        manager.loadReservationListWithSuccessBlock(
            [&out](const auto& page, bool isLocal, bool isStale) {
                ++out.successes;
                out.page = page;
                out.isLocal = isLocal;
                out.isStale = isStale;
            },
            [&out](const auto& page, const NSErrorPtr& error) {
                ++out.failures;
                out.page = page;
                out.error = error;
            });
    }
    // Held by pointer so that a test can put a new manager in its place, as the relaunch cases do.
    std::shared_ptr<QVReservationListManager> manager = std::make_shared<QVReservationListManager>();
};

TEST_F(RecordsTest, TheFirstPageIsCachedUntilItsValidTimeAndFailuresFallBackToTheCopyMarkedStale) {
    records(nlohmann::json::array({record(1, "2478", 20261217, 0), record(2, "3311", 20261217, 1)}));
    KVBrandReservation::setListOptions(server(), {{"validMs", 60000}});

    // No cache and a failing server: the failure, nothing to show.
    server().setFault(KVServerHost::API, "GET", kPageOnePath, {.httpStatus = 500});
    Outcome none;
    loadFirst(*manager, none);
    settleNetwork();
    // With no copy to fall back on, the failure block runs with a null page, and without a page
    // there is nothing further to ask for.
    EXPECT_EQ(none.failures, 1);
    EXPECT_EQ(none.page, nullptr);
    EXPECT_FALSE(manager->hasMoreItems());
    server().clearFaults();

    Outcome fresh;
    loadFirst(*manager, fresh);
    settleNetwork();
    ASSERT_EQ(fresh.successes, 1);
    EXPECT_FALSE(fresh.isLocal);
    ASSERT_EQ(fresh.page->reservationItemVOS.size(), 2u);
    // The validity is an absolute time: the server's 10:00 plus the 60000 ms set above, not a
    // duration counted from when the answer arrived.
    EXPECT_EQ(fresh.page->validTime, at(10) + 60000);
    ASSERT_NE(QVReservationListManager::loadReservationListFromLocal(), nullptr);

    // Within its validity (the device clock, to the millisecond) the cache answers alone.
    driver.advance(60);
    Outcome cached;
    loadFirst(*manager, cached);
    // No settling comes before this check: a cached answer is handed over during the call itself.
    EXPECT_EQ(cached.successes, 1);
    EXPECT_TRUE(cached.isLocal);
    EXPECT_FALSE(cached.isStale);
    // The two requests are the failed first load and the fresh one. The cached load added none.
    EXPECT_EQ(requests(KVServerHost::API, kPageOnePath).size(), 2u);

    // Past it, a failure of any kind but 4023 hands out the old copy, marked stale.
    driver.advance(1);
    struct Case {
        KVServerFault fault;
        bool stale;
    };
    // No turn stores a new page, so each falls back on the same two-record copy. HTTP 502 and
    // envelope code 5000 both end in the success block with both flags set; 4023 goes to the
    // failure block, so the server's message can reach the member.
    for (const Case& c : {Case{{.httpStatus = 502}, true}, Case{{.envelopeCode = 5000}, true},
                          Case{{.envelopeCode = 4023, .envelopeMessage = "申购单维护中"}, false}}) {
        server().setFault(KVServerHost::API, "GET", kPageOnePath, c.fault);
        Outcome out;
        loadFirst(*manager, out);
        settleNetwork();
        if (c.stale) {
            EXPECT_EQ(out.successes, 1);
            EXPECT_TRUE(out.isLocal && out.isStale);
            EXPECT_EQ(out.page->reservationItemVOS.size(), 2u);
        } else {
            // This has to stop the test when it fails, because the next line reads the error the
            // failure block supplied.
            ASSERT_EQ(out.failures, 1);
            EXPECT_EQ(out.error->code, 4023);
            EXPECT_NE(out.page, nullptr) << "the failed block still gets the cached copy";
        }
    }

    // A stored value that is not a page reads as no cache.
    QVUserStorage::setObjectForKey(nlohmann::json("not a page"), kUserLastestReservationListStorageKey);
    // The bad value is still in storage at this point and only reads as null. Clearing then
    // removes the key itself, whatever is stored under it.
    EXPECT_EQ(QVReservationListManager::loadReservationListFromLocal(), nullptr);
    QVReservationListManager::clearLocalStorage();
    EXPECT_FALSE(QVUserStorage::containsObjectForKey(kUserLastestReservationListStorageKey));
}

// A record whose item name is 100,000 characters without a space: the card
// shows it in no more lines than its title has room for, the last one cut.
TEST(ReservationCard, AHugeUnbrokenItemNameShowsNoMoreLinesThanTheTitleHolds) {
    // The cell is used without a table or a layout call, so setting the title alone must give the
    // label its final frame.
    auto card = std::make_shared<QVReservationTableViewCell>(UITableViewCellStyle::Default, "card");
    card->setTitle(std::string(100000, 'W'), "已中签", "12月17日 10:00", "¥1499.00", "", "1", std::nullopt);
    const auto& title = card->titleLabel();
    EXPECT_LE(title->frame().size.height, 48);
    const KVTextLayout shown = kvtest::shownLines(*title);
    // At least one line is required before the last is looked at; an empty layout would also pass
    // the height check below. That check allows 0.01 for rounding.
    ASSERT_GE(shown.numberOfLines(), 1u);
    EXPECT_LE(shown.usedSize().height, title->bounds().size.height + 0.01);
    EXPECT_TRUE(shown.lines().back().truncated);
}

// The copy's validity is a wall time; a device clock set back after it was
// saved makes it current again neither in this process nor after a relaunch.
TEST_F(RecordsTest, ACopyIsNotCurrentAgainWhenTheDeviceClockGoesBack) {
    records(nlohmann::json::array({record(1, "2478", 20261217, 0)}));
    KVBrandReservation::setListOptions(server(), {{"validMs", 60000}});
    // Each case moves the clock on by before, back by setBack and on again by after, all in
    // seconds. In the first, a copy fetched at T is valid to T+60, expires at T+61 and is then
    // read at T-3539. Comparing that time with the validity alone would call it current. The third
    // never expires but is read at T-3599, earlier than it was saved.
    struct Case {
        const char* record;
        double before, setBack, after;
        bool relaunch;
    } cases[] = {
        {"61 s, then an hour back", 61, 3600, 0, false},
        {"61 s, then an hour back, relaunched", 61, 3600, 0, true},
        {"an hour back at once", 0, 3600, 1, false},
        {"an hour back at once, relaunched", 0, 3600, 1, true},
    };
    for (const auto& c : cases) {
        // Each turn starts without a copy; otherwise the one left by the previous turn could
        // answer the first load, and nothing new would be saved.
        QVReservationListManager::clearLocalStorage();
        Outcome fetched;
        loadFirst(*manager, fetched);
        settleNetwork();
        ASSERT_EQ(fetched.successes, 1) << c.record;
        ASSERT_FALSE(fetched.isLocal) << c.record;
        // Counted after the fetch, so the second load must add exactly one request.
        const size_t asked = requests(KVServerHost::API, kPageOnePath).size();

        driver.advance(c.before);
        KVClock::setWall(KVClock::wallNow() - c.setBack);
        driver.advance(c.after);
        // Dropping the shared cache and the manager leaves only what was written to storage, so
        // the refusal cannot rest on something remembered in memory.
        if (c.relaunch) {
            KVCache::resetSharedCacheForTesting();
            manager = std::make_shared<QVReservationListManager>();
        }
        Outcome again;
        loadFirst(*manager, again);
        settleNetwork();
        EXPECT_EQ(again.successes, 1) << c.record;
        EXPECT_FALSE(again.isLocal) << c.record << ": the old copy was served as current";
        EXPECT_EQ(requests(KVServerHost::API, kPageOnePath).size(), asked + 1) << c.record;
        // Undoes the step back so that the next case starts from a forward-running clock. Only the
        // seconds of before and after remain added.
        KVClock::setWall(KVClock::wallNow() + c.setBack);
    }
}

// The record id alone decides what is a repeat. Records 5 and 9 share item and session, and 10 and
// 11 share an item with session 0 and no start time, yet all four stay listed.
TEST_F(RecordsTest, RecordsKeepTheServersOrderAndOnlyARepeatedRecordIsListedOnce) {
    // Two reservations of one item in one session, one of another session,
    // and two of one item whose sessions name no start time.
    records(nlohmann::json::array({record(5, "2478", 20261217, 0), record(6, "3311", 20261217, 1),
                                   record(9, "2478", 20261217, 2, 600), record(7, "2478", 20261216, 3),
                                   record(10, "9999", 0, 0, 0, 0), record(11, "9999", 0, 1, 0, 0)}));
    KVBrandReservation::setListOptions(server(), {{"duplicates", true}, {"unknownFields", true}});
    Outcome out;
    loadFirst(*manager, out);
    settleNetwork();
    ASSERT_EQ(out.successes, 1);
    // The vector inside hides the outcome of the same name outside.
    auto ids = [](const QVReserveListItems& rows) {
        std::vector<int64_t> out;
        for (const auto& row : rows) out.push_back(row->reservationId);
        return out;
    };
    const auto& rows = out.page->reservationItemVOS;
    EXPECT_EQ(ids(rows), (std::vector<int64_t>{5, 6, 9, 7, 10, 11})) << "the page repeated its first record";

    // Later pages: a record already listed is left out, new ones follow in order.
    QVReserveListItems shown = rows;
    // The repeated record 5 arrives with status 2 but is left out whole, so the listed one keeps
    // status 0. Record 8 is new and goes to the end.
    QVReservationMergeRecords(shown, {QVReserveListItemModel::modelWithJSON(record(5, "2478", 20261217, 2)),
                                      QVReserveListItemModel::modelWithJSON(record(8, "9999", 0, 0, 0, 0))});
    EXPECT_EQ(ids(shown), (std::vector<int64_t>{5, 6, 9, 7, 10, 11, 8}));
    EXPECT_EQ(shown[0]->status, 0) << "the first listing stands";

    // However many records the member has, none is dropped.
    QVReserveListItems many;
    // All 1200 records share one item and one session and differ only in id, so merging by
    // anything but the id, or up to a fixed limit, would shorten the list.
    for (int i = 0; i < 1200; ++i)
        many.push_back(QVReserveListItemModel::modelWithJSON(record(100 + i, "2478", 1, 0, 0, 0)));
    QVReserveListItems all;
    QVReservationMergeRecords(all, many);
    EXPECT_EQ(all.size(), 1200u);
}

TEST_F(RecordsTest, AnAnswerWithoutAPageKeepsTheLastPageForTheNextFailure) {
    records(nlohmann::json::array({record(1, "2478", 20261217, 0), record(2, "3311", 20261217, 1)}));
    // A validity of zero ends as soon as the page is given, so each later load has to ask the
    // server while the copy stays available for failures.
    KVBrandReservation::setListOptions(server(), {{"validMs", 0}});
    Outcome first;
    loadFirst(*manager, first);
    settleNetwork();
    ASSERT_EQ(first.successes, 1);
    ASSERT_EQ(first.page->reservationItemVOS.size(), 2u);

    // Null, a string and an array are all successful answers that hold no page object. The load
    // succeeds with a null page, and the stored copy must stay as it was, because the 502 that
    // follows is answered from it.
    for (const nlohmann::json& data :
         {nlohmann::json(nullptr), nlohmann::json("maintenance"), nlohmann::json::array()}) {
        // The server keeps this handler beyond the statement, so the handler takes its own copy of
        // the data.
        server().route(KVServerHost::API, "GET", kPageOnePath,
                       [data](const KVServerRequest&) { return KVServerResponse::envelope(data); });
        driver.advance(1);  // past the page's validity
        Outcome odd;
        loadFirst(*manager, odd);
        settleNetwork();
        EXPECT_EQ(odd.successes, 1) << data.dump();
        EXPECT_EQ(odd.page, nullptr) << data.dump();
        EXPECT_FALSE(manager->hasMoreItems()) << data.dump();

        server().setFault(KVServerHost::API, "GET", kPageOnePath, {.httpStatus = 502});
        driver.advance(1);
        Outcome failed;
        loadFirst(*manager, failed);
        settleNetwork();
        ASSERT_EQ(failed.successes, 1) << data.dump();
        EXPECT_TRUE(failed.isLocal) << data.dump();
        ASSERT_NE(failed.page, nullptr) << data.dump();
        EXPECT_EQ(failed.page->reservationItemVOS.size(), 2u) << data.dump() << ": the kept records were replaced";
        // The fault would otherwise still be set when the next turn expects its own odd answer.
        server().clearFaults();
    }
}

TEST_F(RecordsTest, OverlappingLoadsDropTheAnswersOfAnOlderRound) {
    nlohmann::json list = nlohmann::json::array();
    // Ids run from 100 to 124 in list order, enough to leave records on the server after the first
    // page.
    for (int i = 0; i < 25; ++i) list.push_back(record(100 + i, "I" + std::to_string(i), 20261217, 0));
    records(list);
    KVBrandReservation::setListOptions(server(), {{"validMs", 0}});

    // Two first-page loads under way: the older answer arrives first and is dropped.
    server().setFault(KVServerHost::API, "GET", kPageOnePath, {.delayMs = 300});
    Outcome slow, quick;
    loadFirst(*manager, slow);
    loadFirst(*manager, quick);
    KVTestDriver::runUntil([&] { return quick.successes > 0; }, 5);
    settleNetwork();
    server().clearFaults();
    EXPECT_EQ(requests(KVServerHost::API, kPageOnePath).size(), 2u);
    // A dropped load calls neither block, so a caller must not wait for every load it started to
    // report back.
    EXPECT_EQ(slow.successes + slow.failures, 0);
    EXPECT_EQ(quick.successes, 1);
    EXPECT_TRUE(manager->hasMoreItems());

    // A further page asked before a reload is dropped too; one further page at a time.
    server().setFault(KVServerHost::API, "GET", kMorePath, {.delayMs = 300});
    int moreAnswers = 0;
    auto counting = [&](const auto&, bool, bool) { ++moreAnswers; };
    // The return value says whether a request was started. The second call is refused while the
    // first is under way, and its block is never called.
    ASSERT_TRUE(manager->loadMoreReservationListWithLastReservationId("109", counting, nullptr));
    EXPECT_FALSE(manager->loadMoreReservationListWithLastReservationId("109", counting, nullptr));
    Outcome reload;
    // Loading the first page starts a new round, which makes the further page still in flight part
    // of an older one. Appending its records to the reloaded list could mix two states of the
    // server.
    loadFirst(*manager, reload);
    KVTestDriver::runUntil([&] { return reload.successes > 0 && requests(KVServerHost::API, kMorePath).size() == 1; }, 5);
    // The held-back page is still in flight: settling waits for its answer.
    settleNetwork();
    EXPECT_EQ(moreAnswers, 0);
    EXPECT_EQ(reload.successes, 1);
    server().clearFaults();

    // The cursor: the page after a record, with both parameter names; none without an id.
    Outcome next;
    // Being accepted here also shows that the dropped page no longer counts as under way; if it
    // did, further pages would stay refused.
    ASSERT_TRUE(manager->loadMoreReservationListWithLastReservationId(
        "109", [&](const auto& page, bool, bool) { next.page = page; }, nullptr));
    settleNetwork();
    ASSERT_NE(next.page, nullptr);
    ASSERT_FALSE(next.page->reservationItemVOS.empty());
    EXPECT_EQ(next.page->reservationItemVOS.front()->reservationId, 110);
    // The dropped request is in the log as well, so the latest entry is the one to look at.
    const auto sent = requests(KVServerHost::API, kMorePath).back();
    EXPECT_EQ(paramOf(sent, "reservationId"), "109");
    EXPECT_EQ(paramOf(sent, "lastReserveId"), "109");
    // No id sends no parameter at all, while an empty id is still sent as an empty string.
    EXPECT_EQ(QVReserveListMoreRequest(std::nullopt).modelToJSONObject(), nlohmann::json::object());
    EXPECT_EQ(QVReserveListMoreRequest("").modelToJSONObject()["reservationId"], "");
}

TEST(ReserveListItemModelTest, DerivedTextsAndTheFirstPageSplit) {
    struct Case {
        int64_t status;
        double payLeft;
        const char* text;
        bool unpaid;
    };
    // Status 2 and status 4 share a text, but only status 2 with time left is unpaid: status 4
    // with 10 seconds left is not. A status without a text of its own, such as 7, gives an empty
    // one.
    for (const Case& c : {Case{0, 0, "静候申购结果", false}, Case{1, 0, "申购失败", false},
                          Case{2, 10, "申购成功", true}, Case{2, 0, "申购成功", false},
                          Case{4, 10, "申购成功", false}, Case{7, 0, "", false}}) {
        auto m = QVReserveListItemModel::modelWithJSON({{"status", c.status}, {"orderEndTimeCountDown", c.payLeft}});
        EXPECT_EQ(m->statusText(), c.text) << c.status;
        EXPECT_EQ(m->isUnpaidWon(), c.unpaid) << c.status << " " << c.payLeft;
    }
    auto tagged = QVReserveListItemModel::modelWithJSON({{"sessionType", 2}, {"sessionName", ""},
                                                        {"reserveStartTime", 1797469200000LL}, {"price", 0.1}});
    EXPECT_EQ(tagged->priceText(), "￥0.10") << "a number price is written in exact hundredths";
    EXPECT_FALSE(tagged->getTimeName().empty());
    // The last character takes three bytes in UTF-8, hence the cut of three from the end.
    EXPECT_EQ(tagged->getTimeName().substr(tagged->getTimeName().size() - 3), "场");
    auto plain = QVReserveListItemModel::modelWithJSON({{"sessionType", 1}, {"sessionName", "夜场"}});
    // With session type 1 the name is not used as a tag even though one is given. Without a start
    // time there is no time name either.
    EXPECT_EQ(plain->tagSessionName(), "");
    EXPECT_EQ(plain->getTimeName(), "");

    // showAfterTime T: records after T first, the rest (T included) revealed on demand.
    QVReservationListManager manager;
    nlohmann::json page = {{"showAfterTime", 500},
                           {"reservationItemVOS",
                            {{{"reservationId", 1}, {"itemId", "a"}, {"reserveStartTime", 900}},
                             {{"reservationId", 2}, {"itemId", "b"}, {"reserveStartTime", 500}},
                             {{"reservationId", 3}, {"itemId", "c"}, {"reserveStartTime", 700}}}}};
    auto vo = QVReservationListVO::modelWithJSON(page);
    auto first = manager.handelFirstLocalPage(vo);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]->reservationId, 1);
    auto second = manager.handelSecondLocalPage();
    ASSERT_TRUE(second.has_value());
    ASSERT_EQ(second->size(), 1u);
    EXPECT_EQ((*second)[0]->reservationId, 2);
    // Zero turns the split off: the first part holds all three records, and the second has no
    // value at all rather than an empty list.
    vo->showAfterTime = 0;
    EXPECT_EQ(manager.handelFirstLocalPage(vo).size(), 3u);
    EXPECT_FALSE(manager.handelSecondLocalPage().has_value());
}

// ---------------------------------------------------------------- the screen

class RecordsScreenTest : public RecordsTest {
protected:
    // The route parameter is handed over before the screen is shown, because showing it starts the
    // first load.
    void open() {
        screen = std::make_shared<QVReservationListViewController>();
        screen->receiveRoute(std::make_shared<LWControllerRouteParam>());
        show(screen);
    }
    // Returns only the record cards among the visible cells. Other rows, such as the load-more
    // row, fail the cast and are skipped, and records scrolled out of view are not counted.
    std::vector<std::shared_ptr<QVReservationTableViewCell>> cards() {
        std::vector<std::shared_ptr<QVReservationTableViewCell>> out;
        for (const auto& cell : screen->tableView()->visibleCells())
            if (auto card = std::dynamic_pointer_cast<QVReservationTableViewCell>(cell)) out.push_back(card);
        return out;
    }
    std::shared_ptr<QVReservationListViewController> screen;
};

TEST_F(RecordsScreenTest, RecordsShowTheirStatesAndUnpaidWonOnesLeadToPayment) {
    // Records 11 and 12 both have 900 seconds left and show the same status text. Only their
    // status, 2 against 4, sets them apart in colour and in whether they can be paid.
    records(nlohmann::json::array({record(11, "2478", 20261217, 2, 900), record(12, "3311", 20261217, 4, 900),
                                   record(13, "5555", 20261216, 0)}));
    open();
    auto shown = cards();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0]->statusLabel()->text(), "申购成功");
    EXPECT_EQ(shown[0]->statusLabel()->textColor(), QVReservationTableViewCell::statusLabelColorWithStatus(2));
    EXPECT_EQ(shown[1]->statusLabel()->text(), "申购成功");
    EXPECT_EQ(shown[1]->statusLabel()->textColor(), UIColor_colorWithHexAlphaColor("999999"));
    EXPECT_EQ(shown[2]->statusLabel()->text(), "静候申购结果");
    EXPECT_EQ(shown[0]->priceLabel()->text(), "￥1499.00");
    EXPECT_TRUE(shown[0]->descLabel()->isHidden());
    EXPECT_FALSE(screen->isShowingStaleCopy());

    // Only status 2 with time left to pay counts: one record goes straight to apply-pay.
    ASSERT_EQ(screen->unPayReserveListItems().size(), 1u);
    ASSERT_NE(screen->payButton(), nullptr);
    EXPECT_EQ(screen->payButton()->currentTitle(), "一键付款");
    screen->payItem();
    driver.advance(0.5);
    EXPECT_NE(driver.findFirst<QVReservationAlertView>(), nullptr) << "the user notice comes first";
    // Called by hand so that the screen is the registered receiver of the identity result when the
    // lookup below asks for it.
    screen->viewWillAppear(false);
    auto service = QVMediator::sharedInstance()->serviceForProtocol(kQVIdentityAuthProtocol);
    ASSERT_EQ(service, screen);
    // A failed check opens nothing but does not end the payment: the success sent afterwards still
    // leads to the pay screen.
    objc::send<void(bool)>(service, "onIdentityAuthResult:", false);
    EXPECT_TRUE(router->routes.empty());
    objc::send<void(bool)>(service, "onIdentityAuthResult:", true);
    ASSERT_EQ(router->routes.size(), 1u);
    EXPECT_EQ(router->routes[0].first, "placeorder");
    // The ids travel as one string holding an indented JSON array of strings, so the line breaks
    // and spaces are part of what is compared.
    EXPECT_EQ(router->routes[0].second.value("orderIdList", ""), "[\n  \"11\"\n]");

    // A row opens its detail.
    screen->tableViewDidSelectRowAtIndexPath(screen->tableView().get(), NSIndexPath::indexPathForRow(1, 0));
    settleNetwork();
    ASSERT_FALSE(router->opened.empty());
    EXPECT_EQ(router->opened.back().first, "reservationdetail");
    // Comparing as JSON also checks the type: the id is passed on as a string, not a number.
    EXPECT_EQ(router->opened.back().second.value("reservationId", nlohmann::json()), "12");
}

TEST_F(RecordsScreenTest, AFailedRefreshShowsTheCachedCopyMarkedStaleAndAFreshOneClearsTheMark) {
    records(nlohmann::json::array({record(21, "2478", 20261217, 1), record(21, "2478", 20261217, 1)}));
    KVBrandReservation::setListOptions(server(), {{"validMs", 0}});
    open();
    ASSERT_EQ(cards().size(), 1u) << "a repeated record is one row";
    EXPECT_FALSE(showsText(QVReservationListViewController::kStaleText));

    server().setFault(KVServerHost::API, "GET", kPageOnePath, {.httpStatus = 503});
    screen->loadFirstPageReservationList();
    settleNetwork();
    EXPECT_EQ(cards().size(), 1u);
    EXPECT_TRUE(screen->isShowingStaleCopy());
    EXPECT_TRUE(showsText(QVReservationListViewController::kStaleText));

    server().clearFaults();
    // The order notification alone makes the screen load its first page again; no load is called
    // here.
    NSNotificationCenter::defaultCenter()->postNotificationName(kQVCreateOrderNotification);
    settleNetwork();
    EXPECT_FALSE(screen->isShowingStaleCopy());
    EXPECT_FALSE(showsText(QVReservationListViewController::kStaleText));

    // Without any cached copy a failure shows the failure state; 4023 shows the server's message.
    QVReservationListManager::clearLocalStorage();
    server().setFault(KVServerHost::API, "GET", kPageOnePath, {.httpStatus = 500});
    screen->loadFirstPageReservationList();
    settleNetwork();
    // Without a copy the rows shown before do not stay on screen next to the failure.
    EXPECT_TRUE(cards().empty());
    EXPECT_NE(screen->networkErrorView(), nullptr);
    EXPECT_TRUE(showsText("暂无申购单"));
    server().setFault(KVServerHost::API, "GET", kPageOnePath, {.envelopeCode = 4023, .envelopeMessage = "系统维护中"});
    screen->loadFirstPageReservationList();
    settleNetwork();
    EXPECT_EQ(screen->networkErrorView(), nullptr);
    EXPECT_TRUE(showsText("系统维护中"));
}

TEST_F(RecordsScreenTest, HeldBackRecordsAreRevealedThenFurtherPagesComeFromTheServer) {
    // Every record's session started at or before the cut-off: the first part is empty.
    nlohmann::json list = nlohmann::json::array();
    // The start time equals the cut-off exactly, and such records are held back. With two to a
    // page, the first page brings 40 and 41 and leaves 42 and 43 on the server.
    for (int i = 0; i < 4; ++i) list.push_back(record(40 + i, "I" + std::to_string(i), 20261217, 1, 0, at(9)));
    records(list);
    KVBrandReservation::setListOptions(server(), {{"pageSize", 2}, {"showAfterTime", at(9)}});
    open();
    EXPECT_TRUE(cards().empty());
    ASSERT_NE(screen->emptyView(), nullptr);
    EXPECT_TRUE(showsText("您今天没有预约申购哦"));
    ASSERT_NE(screen->emptyView()->loadMoreButton(), nullptr) << "the server holds more";

    ASSERT_TRUE(driver.tap(screen->emptyView()->loadMoreButton()));
    settleNetwork();
    EXPECT_EQ(screen->emptyView(), nullptr);
    // These two came from the page already loaded. The single further-page request counted below
    // belongs to the later loadMore call, so this tap sent none.
    EXPECT_EQ(screen->reserveListItems().size(), 2u);
    EXPECT_EQ(screen->page(), 1);

    // The load-more row now asks the server for the page after the last shown record.
    screen->loadMore(false);
    settleNetwork();
    const auto sent = requests(KVServerHost::API, kMorePath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(paramOf(sent[0], "reservationId"), "41");
    EXPECT_EQ(screen->reserveListItems().size(), 4u);
    EXPECT_FALSE(screen->manager()->hasMoreItems());
}

TEST_F(RecordsScreenTest, AFailedLoadFromTheEmptyStateLeavesItsButtonForARetry) {
    // The last first page held no record of its own but told of more on the server.
    QVReservationListManager::saveReservationListToLocal(QVReservationListVO::modelWithJSON(
        {{"hasMore", true}, {"reservationItemVOS", nlohmann::json::array()}, {"validTime", at(11)}}));
    records(nlohmann::json::array({record(51, "2478", 20261217, 1), record(52, "3311", 20261217, 0)}));
    // Only the further pages fail. The first page comes from the saved copy, which is valid until
    // 11:00.
    server().setFault(KVServerHost::API, "GET", kMorePath, {.httpStatus = 503});
    open();
    EXPECT_TRUE(requests(KVServerHost::API, kPageOnePath).empty()) << "the cached page answered";
    ASSERT_NE(screen->emptyView(), nullptr);
    auto more = screen->emptyView()->loadMoreButton();
    ASSERT_NE(more, nullptr);

    ASSERT_TRUE(driver.tap(more));
    settleNetwork();
    EXPECT_EQ(requests(KVServerHost::API, kMorePath).size(), 1u);
    EXPECT_TRUE(cards().empty());
    ASSERT_NE(screen->emptyView(), nullptr);
    // It must be the same button object, not a new one: the retry below taps the pointer kept from
    // before the failure.
    ASSERT_EQ(screen->emptyView()->loadMoreButton(), more);
    EXPECT_TRUE(more->isEnabled()) << "the member can try again";

    server().clearFaults();
    ASSERT_TRUE(driver.tap(more));
    settleNetwork();
    EXPECT_EQ(requests(KVServerHost::API, kMorePath).size(), 2u);
    EXPECT_EQ(screen->emptyView(), nullptr);
    // No record was shown, so there was no id to continue from, and the answer starts with the
    // first record.
    EXPECT_EQ(cards().size(), 2u);
}

// Both record queries answer in their own envelope class, and the request
// declared beside the choice screen asks the API host for the day's sessions.
TEST_F(RecordsTest, TheRecordQueriesMapToTheirEnvelopeAndTheChoiceRequestAsksForTheSessions) {
    records(nlohmann::json::array({record(1, "3311", 20261217, 1)}));
    std::vector<std::string> envelopes;
    // Both blocks write to one list, so a failure or a missing envelope shows up in the comparison
    // below. Settling after each request keeps the entries in the order the requests were started.
    auto keep = [&](const auto&, const std::shared_ptr<QVNetBaseModel>& envelope, const std::any&) {
        envelopes.push_back(envelope ? envelope->isa()->name() : "none");
    };
    auto first = std::make_shared<QVReserveListRequest>();
    auto more = std::make_shared<QVReserveListMoreRequest>(std::string("1"));
    auto failed = [&](const auto&, const NSErrorPtr& error) { envelopes.push_back("failed: " + error->localizedDescription()); };
    first->startWithSuccess(keep, failed);
    settleNetwork();
    more->startWithSuccess(keep, failed);
    settleNetwork();
    EXPECT_EQ(envelopes, (std::vector<std::string>{"QVReservationListResponse", "QVReservationListResponse"}));

    bool answered = false;
    auto choose = std::make_shared<QVReservationChooseRequest>();
    // No failure block is given; a failed request would simply leave the flag false.
    choose->startWithSuccess(
        [&](const auto&, const auto&, const std::any&) { answered = true; }, nullptr);
    settleNetwork();
    EXPECT_TRUE(answered);
    const auto asked = server().requests(KVServerHost::API, kQVSessionAPIPath);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].method, "GET");
}

// The order list over real HTTP: cards and paging, a refresh racing a
// load-more, malformed orders, the head cell's countdown on reuse, and the
// routes the buttons lead to.
#include <atomic>
#include <chrono>
#include <future>
#include <set>

#include "LocalServer/KVBrandOrderBook.h"
#include "JQFoundation/JQLayout.h"
#include "OrderTestSupport.h"
#include "QVOrder/Cancel/QVCancelScheduleViewController.h"
#include "QVOrder/Detail/QVOrderDetailViewController.h"
#include "QVOrder/List/QVOrderListOrderCell.h"
#include "QVOrder/List/QVOrderListOrderFootCell.h"
#include "QVOrder/List/QVOrderListOrderHeadCell.h"
#include "QVOrder/List/QVOrderListViewController.h"
#include "QVPaymentCollection/QVPaySDKViewController.h"
#include "support/HeldAnswer.h"
#include "support/ShownLines.h"

using namespace ordertest;

namespace {

constexpr const char* kListPath = "/xhr/front/trade/order/list/get";

class OrderListTest : public OrderTest {
protected:
    std::shared_ptr<QVOrderListViewController> openList() {
        auto list = open<QVOrderListViewController>("zuderezado://orderlist");
        EXPECT_TRUE(list);
        return list;
    }
    // Each order is one section, and the model is taken from that section's first row, so the ids
    // come out in the order shown. A section without rows would break this.
    static std::vector<std::string> shownIds(const QVOrderListViewController& list) {
        std::vector<std::string> ids;
        for (const auto& section : list.staticDataList())
            ids.push_back(std::dynamic_pointer_cast<QVOrderListItemModel>(section.front()->didSelModel())->orderId);
        return ids;
    }
    // The ids rise with the order of seeding, from O1000 upwards, and the last one seeded is the
    // newest. 45 orders therefore show O1044 at the top.
    void seedOrders(int count) {
        for (int i = 0; i < count; ++i) KVBrandOrder::seedOrder(server(), kToken, {{"orderId", "O" + std::to_string(1000 + i)}});
    }
    // Routes the list so that its next answers (the orders `page`) are held
    // back until `held` is released; `holding` turns true once one waits.
    void holdListAnswers(const kvtest::HeldAnswer& held, const std::shared_ptr<std::atomic<bool>>& holding,
                         nlohmann::json page) {
        // The handler keeps its own copies of the waiter, the flag and the page, so it does not
        // depend on the caller's locals. The flag is atomic and shared because the handler waits
        // while the test's loop goes on running.
        server().route(KVServerHost::API, "GET", kListPath,
                       [wait = held.waiter(), holding, page](const KVServerRequest&) {
                           *holding = true;
                           // The flag is set before this wait, so a test that sees it knows that
                           // the request has arrived and is being held.
                           wait();
                           return KVServerResponse::envelope({{"orderList", page}, {"hasMore", true}});
                       });
    }
};

TEST_F(OrderListTest, PagesThroughOrdersNewestFirstWithoutRepeats) {
    // 45 orders make two full pages of 20 and a last one of 5.
    seedOrders(45);
    auto list = openList();
    ASSERT_TRUE(waitFor([&] { return list->staticDataList().size() == 20; }));
    EXPECT_FALSE(list->refreshFooter()->isHidden());
    EXPECT_EQ(shownIds(*list).front(), "O1044");
    // Head, goods and foot rows of one card, rounded top and bottom.
    const auto& card = list->staticDataList().front();
    ASSERT_EQ(card.size(), 3u);
    EXPECT_EQ(card[0]->cornerType(), 1u);
    EXPECT_EQ(card[2]->cornerType(), 3u);

    list->refreshFooter()->beginRefreshing();
    ASSERT_TRUE(waitFor([&] { return list->staticDataList().size() == 40; }));
    // The next page is asked for by the last id already shown: 20 orders down from O1044 end at
    // O1025.
    EXPECT_EQ(server().requests(KVServerHost::API, kListPath).back().params.find("lastOrderId")->second, "O1025");
    list->refreshFooter()->beginRefreshing();
    ASSERT_TRUE(waitFor([&] { return list->staticDataList().size() == 45; }));
    // The short last page leaves nothing more to load, so the footer goes away.
    EXPECT_TRUE(list->refreshFooter()->isHidden());
    const auto ids = shownIds(*list);
    // A set drops duplicates, so 45 distinct ids for 45 rows means that no page overlapped
    // another.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 45u);
    EXPECT_TRUE(driver.findByText("订单编号：O1044"));
}

// Two requests are under way at once and the older one answers last. Its page must be dropped,
// because the refresh has already replaced the list it was meant to extend.
TEST_F(OrderListTest, RefreshRacingALoadMoreDropsTheStalePage) {
    seedOrders(45);
    auto list = openList();
    ASSERT_TRUE(waitFor([&] { return list->staticDataList().size() == 20; }));
    // The load-more's answer (the next page) is held back until the
    // refresh's answer has been shown, then released.
    kvtest::HeldAnswer held;
    auto holding = std::make_shared<std::atomic<bool>>(false);
    // The held page is a proper continuation, O1024 down to O1005, so nothing in its content gives
    // it away as stale. If it were added, the list would have 40 orders.
    nlohmann::json page = nlohmann::json::array();
    for (int id = 1024; id > 1004; --id)
        page.push_back({{"orderId", "O" + std::to_string(id)}, {"status", {{"status", 1}, {"statusDesc", "待提货"}}}});
    holdListAnswers(held, holding, page);
    list->refreshFooter()->beginRefreshing();
    // The loop never idles while the answer is held, so these waits watch
    // the state itself.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return holding->load(); }, 20));
    // This has to come after the load-more is known to be held. Earlier, the load-more itself
    // would have been answered from the book and there would be no race.
    KVBrandOrder::install(server());  // the refresh is answered from the order book again
    list->refreshStaticData();
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return !list->refreshFooter()->isRefreshing(); }, 20))
        << "the refresh's answer ends the footer's loading";
    // The first page, the held load-more and the refresh.
    EXPECT_EQ(requestsTo(kListPath), 3u);
    // Released only after the refresh has been shown, which makes the order of the two answers
    // certain.
    held.release();
    // The loop is idle once the held-back answer has landed too.
    driver.runUntilIdle();
    const auto ids = shownIds(*list);
    // Still the refreshed first page alone, from O1044 to O1025.
    ASSERT_EQ(ids.size(), 20u);
    EXPECT_EQ(ids.front(), "O1044");
    EXPECT_EQ(ids.back(), "O1025");
}

// The refresh ends the footer's loading even when it fails. Otherwise a footer still marked as
// loading would block the next page.
TEST_F(OrderListTest, AFailedRefreshRacingALoadMoreLeavesTheFooterReadyForTheNextPage) {
    seedOrders(45);
    auto list = openList();
    ASSERT_TRUE(waitFor([&] { return list->staticDataList().size() == 20; }));
    kvtest::HeldAnswer held;
    auto holding = std::make_shared<std::atomic<bool>>(false);
    holdListAnswers(held, holding, nlohmann::json::array());
    list->refreshFooter()->beginRefreshing();
    // The load-more must already be waiting in its handler before the fault is set, so that the
    // fault meets the refresh and not the load-more.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return holding->load(); }, 20));
    // The refresh fails while the load-more is still on its way.
    server().setFault(KVServerHost::API, "GET", kListPath, {.httpStatus = 500});
    list->refreshStaticData();
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return !list->refreshFooter()->isRefreshing(); }, 20))
        << "the failed refresh ends the footer's loading";
    held.release();
    driver.runUntilIdle();
    EXPECT_EQ(list->staticDataList().size(), 20u) << "the rows shown stay";
    // The next page loads when asked.
    server().clearFaults();
    // Replaces the holding route, so the request below is answered from the order book.
    KVBrandOrder::install(server());
    const size_t before = requestsTo(kListPath);
    list->refreshFooter()->beginRefreshing();
    // Growing from 20 to 40 shows that the failed refresh did not lose the position from which the
    // next page is asked.
    ASSERT_TRUE(waitFor([&] { return list->staticDataList().size() == 40; }));
    EXPECT_GT(requestsTo(kListPath), before);
}

TEST_F(OrderListTest, MalformedOrdersGiveASaneList) {
    // The entries lack an id, a status or a readable type: a list where text or a map belongs, a
    // status given as text, a time left that is negative or beyond 64-bit range. The seventh entry
    // is no object at all and gives no card, which is why six are expected.
    const auto orders = nlohmann::json::parse(R"([
        {"status": {"status": 0, "statusDesc": "待付款"}, "remainPayTime": 600000, "payChannel": 0},
        {"orderId": "U1", "status": {"status": 42, "statusDesc": "奇怪", "btnType2DescMap": {"6": "查看详情"}},
         "orderCartItemList": "none"},
        {"orderId": "U2", "remainPayTime": 900000, "showActualPrice": 12},
        {"orderId": "U3", "status": {"status": 0, "statusDesc": "待付款", "btnType2DescMap": [1, 2]},
         "remainPayTime": -5000},
        {"orderId": "U4", "status": {"status": "0", "statusDesc": "待付款"}, "remainPayTime": 9e30},
        {"orderId": "U5", "status": {"status": 3, "statusDesc": "取消中"}, "orderCancelStepList": [{"detailMsg": 7}, 3]},
        "not an order"
    ])");
    server().route(KVServerHost::API, "GET", kListPath, [orders](const KVServerRequest&) {
        // hasMore is text here and not a boolean, which must not upset the list either.
        return KVServerResponse::envelope({{"orderList", orders}, {"hasMore", "yes"}});
    });
    auto list = openList();
    ASSERT_TRUE(waitFor([&] { return list->staticDataList().size() == 6; }));
    advance(1);
    // An order without an id keeps its card and its place.
    EXPECT_EQ(shownIds(*list), (std::vector<std::string>{"", "U1", "U2", "U3", "U4", "U5"}));
    EXPECT_EQ(list->lastOrderId(), "U5");
    // Row 0 of a section is the head. The result is null when the table has no head cell there, so
    // a caller scrolls the section into view first and checks the pointer.
    auto headOf = [&](long section) {
        return std::dynamic_pointer_cast<QVOrderListOrderHeadCell>(
            list->selfView()->qvTableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, section)));
    };
    // Without a status the order reads as awaiting payment with an empty
    // status text: it counts down.
    list->selfView()->qvTableView()->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(0, 2), UITableViewScrollPosition::Top, false);
    driver.runUntilIdle();
    auto unknown = headOf(2);
    ASSERT_TRUE(unknown);
    EXPECT_TRUE(unknown->timer());
    // The status text is empty, so the line starts with the space that separates it from the time.
    // 900000 ms are 15 minutes, and the time shown begins with 00:1.
    EXPECT_EQ(unknown->qvStatusL()->text().rfind(" 00:1", 0), 0u) << unknown->qvStatusL()->text();
    // A past deadline shows zero; a huge one counts down without overflowing.
    list->selfView()->qvTableView()->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(0, 4), UITableViewScrollPosition::Top, false);
    advance(1);
    auto huge = headOf(4);
    ASSERT_TRUE(huge);
    EXPECT_NE(huge->qvStatusL()->text().find("待付款 "), std::string::npos);
    // An overflow of the huge time left would turn it negative and bring a minus sign into the
    // text.
    EXPECT_EQ(huge->qvStatusL()->text().find('-'), std::string::npos);
    auto past = headOf(3);
    ASSERT_TRUE(past);
    // The time left was -5000 ms, so the line stops at zero and does not count below it.
    EXPECT_EQ(past->qvStatusL()->text(), "待付款 00:00:00");
}

// A product name of 100,000 characters without a space: the goods cell
// measures it and shows no more than the (at most two) lines it has room
// for, the last ending in the ellipsis.
TEST_F(OrderListTest, AHugeUnbrokenProductNameShowsNoMoreLinesThanTheCellHolds) {
    const std::string name(100000, 'W');
    KVBrandOrder::seedOrder(server(), kToken,
                            {{"orderId", "LONG1"},
                             {"orderCartItemList",
                              {{{"skuId", "SKU1"},
                                {"spuId", "SPU1"},
                                {"spuName", name},
                                {"count", 1},
                                {"showActualPrice", "\u00A51.00"},
                                {"specValueList", nlohmann::json::array()}}}}});
    auto list = openList();
    ASSERT_TRUE(waitFor([&] { return list->staticDataList().size() == 1; }));
    // Lets the table lay its cells out, as only visible cells are searched below.
    advance(1);
    std::shared_ptr<QVOrderListOrderCell> goods;
    for (const auto& cell : list->selfView()->qvTableView()->visibleCells())
        if (auto g = std::dynamic_pointer_cast<QVOrderListOrderCell>(cell)) goods = g;
    ASSERT_TRUE(goods);
    const auto& label = goods->qvGoodL();
    // The label keeps the full name. Only the lines it draws are cut.
    EXPECT_EQ(label->text().size(), name.size());
    EXPECT_LE(label->frame().size.height, 44);
    const KVTextLayout shown = kvtest::shownLines(*label);
    ASSERT_GE(shown.numberOfLines(), 1u);
    ASSERT_LE(shown.numberOfLines(), 2u);
    // The flag is on the last line laid out, so the name was cut at the end of what the cell
    // shows.
    EXPECT_TRUE(shown.lines().back().truncated);
    // The 0.01 allows for rounding in the measured widths and heights.
    EXPECT_LE(shown.lines().back().width, label->bounds().size.width + 0.01);
    EXPECT_LE(shown.usedSize().height, label->bounds().size.height + 0.01);
}

TEST_F(OrderListTest, TheStatusLineFollowsDeadlineThenTimeLeftWhateverTheStatus) {
    struct Case {
        const char* name;
        nlohmann::json order;
        std::string text;  // what the line shows once the first tick has run
        bool counts;
    };
    // A deadline text comes before the time left: the third order has 600000 ms but shows zero and
    // runs no timer. Without a deadline any time left is counted, even for a paid order. With
    // neither, the status text stands alone.
    const Case cases[] = {
        {"awaiting payment, time left", {{"remainPayTime", 600000}, {"payChannel", 0}, {"status", {{"status", 0}, {"statusDesc", "待付款"}}}},
         "待付款 00:09:59", true},
        {"paid, time left and no deadline", {{"remainPayTime", 600000}, {"status", {{"status", 1}, {"statusDesc", "待提货"}}}},
         "待提货 00:09:59", true},
        {"awaiting payment at the store, a deadline", {{"remainPayTime", 600000}, {"payChannel", 0}, {"pickUpDeadLine", "12月20日 18:00"},
          {"status", {{"status", 0}, {"statusDesc", "待付款"}}}},
         "待付款 00:00:00", false},
        {"no time left, pay at the store", {{"remainPayTime", 0}, {"payChannel", 1}, {"status", {{"status", 0}, {"statusDesc", "待付款"}}}},
         "待付款", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto order = QVOrderListItemModel::modelWithJSON(c.order);
        ASSERT_TRUE(order);
        // The time left counts from this moment. Half a second earlier leaves 599.5 seconds, which
        // shows as 00:09:59, so the expected text does not hang on the exact edge of ten minutes.
        order->systemUptime = KVClock::monotonicNow() - 0.5;
        auto cell = std::make_shared<QVOrderListOrderHeadCell>();
        cell->customCellWithData(cell, order);
        EXPECT_EQ(static_cast<bool>(cell->timer()), c.counts);
        // A counting line gets its text from a tick and needs the loop to run. The other lines
        // have their text as soon as the order is bound.
        if (c.counts) EXPECT_TRUE(waitFor([&] { return cell->qvStatusL()->text() == c.text; })) << cell->qvStatusL()->text();
        else EXPECT_EQ(cell->qvStatusL()->text(), c.text);
    }
}

TEST_F(OrderListTest, AFootButtonTapReachesTheDelegateAlsoBeforeAnyOrderIsBound) {
    struct Recorder : QVOrderListOrderDelegate {
        std::vector<std::shared_ptr<QVOrderListItemModel>> seen;
        void orderStatus(const std::shared_ptr<QVOrderListItemModel>& order) override { seen.push_back(order); }
    };
    auto recorder = std::make_shared<Recorder>();
    auto cell = std::make_shared<QVOrderListOrderFootCell>();
    cell->setDelegate(recorder);
    // The button's action is called directly, before customCellWithData has given the cell an
    // order.
    cell->selectBtnAct(*cell->qvStatusBtn());
    ASSERT_EQ(recorder->seen.size(), 1u);
    // The delegate is told of the tap with a null order, so an implementation has to accept null.
    EXPECT_EQ(recorder->seen[0], nullptr);
    // The button takes no touches after a tap, so a second tap cannot send the action again until
    // something enables it.
    EXPECT_FALSE(cell->qvStatusBtn()->isUserInteractionEnabled());
}

TEST_F(OrderListTest, AReusedHeadCellNeverShowsTheEarlierOrdersTime) {
    auto waiting = QVOrderListItemModel::modelWithJSON(
        {{"orderId", "A"}, {"remainPayTime", 3600000}, {"status", {{"status", 0}, {"statusDesc", "待付款"}}}});
    auto ready = QVOrderListItemModel::modelWithJSON(
        {{"orderId", "B"}, {"pickUpDeadLine", "12月20日 18:00"}, {"status", {{"status", 1}, {"statusDesc", "待提货"}}}});
    // Both orders count from the same moment, so the first shows its full 3600000 ms as 01:00:00.
    waiting->systemUptime = ready->systemUptime = KVClock::monotonicNow();
    auto cell = std::make_shared<QVOrderListOrderHeadCell>();
    cell->customCellWithData(cell, waiting);
    EXPECT_TRUE(waitFor([&] { return cell->qvStatusL()->text() == "待付款 01:00:00"; })) << cell->qvStatusL()->text();
    // Ten separate seconds give the timer its ticks one by one: 3600 - 10 = 3590 seconds, which is
    // 00:59:50.
    for (int i = 0; i < 10; ++i) advance(1);
    EXPECT_TRUE(waitFor([&] { return cell->qvStatusL()->text() == "待付款 00:59:50"; })) << cell->qvStatusL()->text();
    // Bound again while a tick of the first order is on its way.
    KVClock::advance(1);
    // The loop has not run since the clock moved, so the first order's tick is due but not yet
    // delivered when the second order is bound.
    cell->customCellWithData(cell, ready);
    // Delivers whatever was due. A tick still tied to the first order would overwrite the second
    // one's text here or in the three seconds that follow.
    driver.runUntilIdle();
    for (int i = 0; i < 3; ++i) advance(1);
    driver.runUntilIdle();
    EXPECT_EQ(cell->qvOrderNumberL()->text(), "订单编号：B");
    EXPECT_EQ(cell->qvStatusL()->text(), "12月20日 18:00前完成提货");
    EXPECT_FALSE(cell->timer());
}

TEST_F(OrderListTest, ButtonsLeadToDetailAndCancelProgress) {
    seedPaidOrder({{"orderId", "PAID1"}});
    // Seeded after the paid order, so it is the newest and stands first in the list.
    const std::string cancelling = KVBrandOrder::seedOrder(server(), kToken, {{"orderId", "C1"}});
    auto list = openList();
    ASSERT_TRUE(waitFor([&] { return list->staticDataList().size() == 2; }));
    // Cancel the first shown order (C1, newest) through the server, then reload.
    const int64_t now = KVBrandOrder::now(server());
    // Written straight into the server's book, so the list knows nothing of it until it is
    // reloaded.
    KVBrandOrderBook::update(server(), cancelling, [&](nlohmann::json& o) { o["cancelTime"] = now; });
    list->refreshStaticData();
    // The check for an empty list comes first, because the model is read from the first row of the
    // first section.
    ASSERT_TRUE(waitFor([&] {
        return !list->staticDataList().empty() &&
               std::dynamic_pointer_cast<QVOrderListItemModel>(list->staticDataList()[0][0]->didSelModel())->statusCode() == 2;
    }));
    ASSERT_TRUE(driver.tapText("查看取消进度"));
    driver.settle();
    auto progress = top<QVCancelScheduleViewController>();
    ASSERT_TRUE(progress);
    // No time has passed since the cancel, so only its first step is there.
    ASSERT_EQ(progress->orderCancelStepList().size(), 1u);
    EXPECT_EQ(progress->orderCancelStepList()[0]->detailMsg, "取消申请已提交");
    // The timeline's table sits in the screen's content view, below the bar.
    const auto& content = progress->selfView();
    EXPECT_EQ(content->superview().get(), progress->view().get());
    EXPECT_EQ(content->frame(), progress->view()->bounds());
    // Checks the parent as well as the frame, since the same frame inside another view would lie
    // elsewhere on screen.
    EXPECT_EQ(progress->qvTableView()->superview().get(), content.get());
    EXPECT_EQ(progress->qvTableView()->frame(),
              CGRectMake(0, JQNavigationBarHeight(), content->bounds().size.width,
                         content->bounds().size.height - JQNavigationBarHeight()));
    EXPECT_EQ(progress->qvTableView()->numberOfRowsInSection(0), 1);
}

TEST_F(OrderListTest, PayingAgainOpensTheCashierBridgeWithThePayData) {
    const std::string id = KVBrandOrder::seedOrder(server(), kToken, {{"orderId", "PAYME1"}});
    auto list = openList();
    ASSERT_TRUE(waitFor([&] { return list->staticDataList().size() == 1; }));
    ASSERT_TRUE(driver.tapText("去支付"));
    // The tap sends a pay request, and the cashier opens from its answer, hence the wait.
    ASSERT_TRUE(waitFor([&] { return top<QVPaySDKViewController>() != nullptr; }));
    auto bridge = top<QVPaySDKViewController>();
    EXPECT_EQ(bridge->orderId, id);
    EXPECT_EQ(bridge->channelTradeSn, KVBrandTrade::tradeNumber(server(), id));
    // The amount is passed on as a plain number, without the currency sign the labels show.
    EXPECT_EQ(bridge->totalPrice, "1499.00");
    // One tap makes exactly one pay request.
    EXPECT_EQ(requestsTo("/xhr/front/trade/order/pay"), 1u);
    // Takes the cashier off the screen again and lets the loop finish, so nothing of it is still
    // running when the test ends.
    JQRouter::instance()->popViewControllerAnimated(false);
    driver.runUntilIdle();
}

TEST_F(OrderListTest, TotalsAddedUpByTheServerAreExactCents) {
    // With no price information the total is added up from the goods: 3 * 0.10 + 0.20 = 0.50.
    // Neither price has an exact binary form, and one carries the currency sign while the other
    // does not.
    KVBrandOrder::seedOrder(server(), kToken,
                            {{"orderId", "CENTS1"},
                             {"orderPriceInfo", nullptr},
                             {"orderCartItemList",
                              {{{"spuName", "茶包"}, {"showActualPrice", "\u00A50.10"}, {"count", 3}},
                               {{"spuName", "茶杯"}, {"showActualPrice", "0.20"}, {"count", 1}}}}});
    auto list = openList();
    ASSERT_TRUE(waitFor([&] { return list->staticDataList().size() == 1; }));
    EXPECT_TRUE(driver.findByText("应付合计：\u00A50.50"));
}

TEST_F(OrderListTest, EmptyOfflineAndServerMessageStates) {
    auto list = openList();
    // One view shows both empty states, so the test tells them apart by its text.
    const auto& empty = list->selfView()->qvEmptyV();
    ASSERT_TRUE(waitFor([&] { return !empty->isHidden(); }));
    EXPECT_EQ(empty->qvTipsL()->text(), "暂无订单");
    EXPECT_TRUE(list->refreshFooter()->isHidden());

    // No answer at all: the offline state; the server's own message: a toast.
    KVServerFault hangUp;
    hangUp.closeConnection = true;
    server().setFault(KVServerHost::API, "GET", kListPath, hangUp);
    list->refreshStaticData();
    ASSERT_TRUE(waitFor([&] { return empty->qvTipsL()->text() == "请您返回重试"; })) << empty->qvTipsL()->text();
    KVServerFault refused;
    // The HTTP answer arrives in this case, but its envelope reports a failure with a message for
    // the user.
    refused.envelopeCode = 4030;
    refused.envelopeMessage = "当前访问人数较多";
    server().setFault(KVServerHost::API, "GET", kListPath, refused);
    list->refreshStaticData();
    ASSERT_TRUE(waitFor([&] { return driver.findByText("当前访问人数较多") != nullptr; }));
    // The server did answer, so the view is back to the text for no orders and no longer shows the
    // offline one.
    EXPECT_EQ(empty->qvTipsL()->text(), "暂无订单");

    // Once cards are shown, a failed reload leaves them.
    server().clearFaults();
    KVBrandOrder::seedOrder(server(), kToken, {{"orderId", "KEEP1"}});
    list->refreshStaticData();
    ASSERT_TRUE(waitFor([&] { return list->staticDataList().size() == 1; }));
    EXPECT_TRUE(empty->isHidden());
    // The same hang-up brought the offline text above. With a card on screen it must change
    // nothing.
    server().setFault(KVServerHost::API, "GET", kListPath, hangUp);
    list->refreshStaticData();
    // Opening the list and the four reloads make five requests, so the last reload has reached the
    // server by now.
    ASSERT_TRUE(waitFor([&] { return requestsTo(kListPath) >= 5; }));
    // The failure of that reload still has to be handled, so the loop runs until idle before the
    // rows are checked.
    driver.runUntilIdle();
    EXPECT_EQ(list->staticDataList().size(), 1u);
    EXPECT_TRUE(empty->isHidden());
}

}  // namespace

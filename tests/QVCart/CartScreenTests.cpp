// The cart screen against the local cart endpoints: what it shows, what
// each tap sends, and how it takes failures.
#include "CartTestSupport.h"

#include "JQUI/Popup/JQAlertView.h"
#include "QVCart/QVCartEmptyCell.h"
#include "QVCart/QVCartGroupHeaderView.h"
#include "QVCart/QVCartItemCell.h"
#include "QVCart/QVCartQuantityEditorAlertController.h"
#include "QVNetworking/QVBaseRequest.h"
#include "QVShare/Classes/Window/QVWindowManager.h"

namespace carttest {
namespace {

// What a goods page sends to put goods into the cart.
class AddToCartRequest : public QVBaseRequest {
public:
    std::optional<std::string> classRequestPath() const override { return "/xhr/front/trade/cart/add"; }
    // The body is built by hand and holds just these two keys, with count as a number.
    nlohmann::json modelToJSONObject() const override { return {{"skuId", skuId}, {"count", count}}; }
    std::string skuId;
    int64_t count = 1;
};

// Adds lookups to the shared fixture for tests that work through the real screen. They search
// afresh on every call and keep no state, so a cell or alert held from before a reload should be
// looked up again.
class CartScreenTest : public CartTest {
protected:
    // Lays the list out first, since a collection view makes its cells during layout. The section
    // is the store group and the item is the line within it. Gives nullptr when there is no cell
    // at that place or it is of another class, such as the empty cart's cell.
    std::shared_ptr<QVCartItemCell> lineCell(const std::shared_ptr<QVShoppingCartController>& cart, long item,
                                             long section) {
        cart->collection()->layoutIfNeeded();
        return std::dynamic_pointer_cast<QVCartItemCell>(
            cart->collection()->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(item, section)));
    }
    std::shared_ptr<JQAlertView> alert() const { return driver.findFirst<JQAlertView>(); }
    nlohmann::json lastBody(const std::string& path) const {
        auto sent = calls(path);
        // With no call recorded this is a null JSON value, which makes the caller's comparison
        // fail, where back() on an empty vector would be undefined.
        return sent.empty() ? nlohmann::json() : sent.back().json();
    }
};

TEST_F(CartScreenTest, GoodsAddedOverHTTPShowAsStoreCardsWithExactTotals) {
    // Added the way the goods pages add: a real call to the cart endpoint.
    for (auto [sku, count] : {std::pair{"sku-1001", 3}, {"sku-2001", 1}, {"sku-1002", 2}}) {
        auto add = std::make_shared<AddToCartRequest>();
        add->skuId = sku;
        add->count = count;
        bool added = false;
        // There is no failure handler: a refused add leaves added false and the wait below fails.
        // Waiting inside the loop also makes the adds reach the server one after another.
        add->startWithSuccess([&](const auto&, const auto&, const std::any&) { added = true; }, nullptr);
        ASSERT_TRUE(runUntil([&] { return added; }));
    }
    auto cart = openCart();
    ASSERT_TRUE(cart);
    // Three goods make two groups because sku-1001 and sku-1002 belong to the same store. The
    // server's cart is printed if the count differs.
    ASSERT_EQ(cart->onlineModel()->cartGroupList.size(), 2u) << KVBrandCart::cart(server(), kToken).dump();
    EXPECT_EQ(cart->onlineModel()->cartGroupList[0]->groupTitle, "外滩店");
    EXPECT_EQ(cart->onlineModel()->cartGroupList[0]->cartItemList.size(), 2u);
    // 3 × 2.50 + 2 × 19.90 + 69.90 = 117.20, to the cent.
    EXPECT_EQ(cart->totalPrice()->text(), "合计：¥117.20");
    // The button counts pieces and not lines: 3 + 1 + 2 = 6. Goods added this way arrive checked,
    // or they would be missing here and in the total.
    EXPECT_EQ(cart->payThemBtn()->titleForState(UIControlStateNormal), "结算(6)");
    EXPECT_TRUE(cart->payThemBtn()->isEnabled());
    EXPECT_FALSE(cart->allPannel()->isHidden());
    EXPECT_FALSE(cart->editButton()->isHidden());
    // Lines carry their group's store, and only a group's last line has its
    // bottom corners rounded.
    auto first = lineCell(cart, 0, 0), last = lineCell(cart, 1, 0);
    ASSERT_TRUE(first && last);
    EXPECT_EQ(first->model()->shopId.value_or(""), "101");
    // Item 0 is followed by another line of its group, so it has no mask; item 1 closes the group
    // and has one.
    EXPECT_EQ(first->layer()->mask(), nullptr);
    EXPECT_NE(last->layer()->mask(), nullptr);
    EXPECT_EQ(cart->collection()->numberOfSections(), 3);  // two stores, then the recommendations
}

TEST_F(CartScreenTest, ChecksGoToTheServerAndTheAnswerReplacesTheCart) {
    // The three lines are seeded unchecked, so the settle button starts disabled and without a
    // number. The third one is also invalid.
    const int64_t a = seed("sku-1001"), b = seed("sku-1002"), gone = seed("sku-2001", 1, false, true);
    auto cart = openCart();
    ASSERT_TRUE(cart);
    EXPECT_EQ(cart->payThemBtn()->titleForState(UIControlStateNormal), "结算");
    EXPECT_FALSE(cart->payThemBtn()->isEnabled());

    auto cell = lineCell(cart, 0, 0);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(driver.tap(cell->check()));
    // The tap itself is no proof of a change; the test waits until the answered cart counts the
    // one checked piece.
    ASSERT_TRUE(runUntil([&] { return cart->onlineModel()->totalCnt == 1; }));
    EXPECT_EQ(lastBody("/xhr/front/trade/cart/updateCheck"), (nlohmann::json{{"ids", {a}}, {"checked", true}}));

    // The all-check asks for every valid line and leaves the invalid group out.
    ASSERT_TRUE(driver.tap(cart->selectAllBtn()));
    ASSERT_TRUE(runUntil([&] { return cart->onlineModel()->allChecked; }));
    // Line a is already checked and is sent again, so the request names the valid lines whatever
    // their present state.
    EXPECT_EQ(lastBody("/xhr/front/trade/cart/updateCheck"), (nlohmann::json{{"ids", {a, b}}, {"checked", true}}));
    // The invalid line is still in the cart, in the last group, and does not keep allChecked from
    // being true.
    EXPECT_EQ(cart->onlineModel()->cartGroupList.back()->cartItemList.front()->id, gone);
    EXPECT_TRUE(cart->onlineModel()->cartGroupList.back()->cartItemList.front()->invalid);
    EXPECT_EQ(cart->payThemBtn()->titleForState(UIControlStateNormal), "结算(2)");
}

TEST_F(CartScreenTest, StepsWhileACountChangeRunsAreDroppedUntilItSettles) {
    const int64_t id = seed("sku-1001", 2);
    auto cart = openCart();
    ASSERT_TRUE(cart);
    auto cell = lineCell(cart, 0, 0);
    ASSERT_TRUE(cell);
    // Three plus taps before any answer lands: only the first is sent.
    cell->quantityEditorView()->plusViewTapped();
    cell->quantityEditorView()->plusViewTapped();
    cell->quantityEditorView()->plusViewTapped();
    // The seeded 2 becomes 3 and not 5: the second and third taps are lost, not queued.
    ASSERT_TRUE(runUntil([&] { return cart->onlineModel()->lineWithId(id)->cnt == 3; }));
    // Answered, but within 0.3 s of the answer: still dropped.
    EXPECT_TRUE(cart->isUpdateCount());
    // Looked up again so that the tap goes to the cell the list shows after the answer.
    cell = lineCell(cart, 0, 0);
    cell->quantityEditorView()->plusViewTapped();
    settle();
    // settle() runs well past the guard, so a tap that had merely been put off would show up here
    // as a second call.
    ASSERT_EQ(calls("/xhr/front/trade/cart/updateCount").size(), 1u);
    EXPECT_EQ(lastBody("/xhr/front/trade/cart/updateCount"),
              (nlohmann::json{{"id", id}, {"count", 3}, {"operation", 2}}));
    // Once the guard is over, a tap counts from the answered cart.
    driver.advance(0.35);
    settle();
    ASSERT_FALSE(cart->isUpdateCount());
    cell = lineCell(cart, 0, 0);
    cell->quantityEditorView()->plusViewTapped();
    ASSERT_TRUE(runUntil([&] { return calls("/xhr/front/trade/cart/updateCount").size() == 2; }));
    // The number sent is the answered 3 plus 1. The taps dropped earlier add nothing to it.
    EXPECT_EQ(lastBody("/xhr/front/trade/cart/updateCount"),
              (nlohmann::json{{"id", id}, {"count", 4}, {"operation", 2}}));
}

TEST_F(CartScreenTest, TheTypedNumberIsSentAsTypedHeldToThirtyTwoBits) {
    const int64_t id = seed("sku-1003", 1);
    auto cart = openCart();
    struct Case {
        const char* typed;
        int64_t sent;
    };
    // The panel sets no limit of its own; the server answers for the line.
    for (const auto& c : {Case{"12", 12}, Case{"0", 0}, Case{"99999999999999999999", 2147483647}}) {
        SCOPED_TRACE(c.typed);
        auto cell = lineCell(cart, 0, 0);
        ASSERT_TRUE(cell);
        ASSERT_TRUE(driver.tap(cell->quantityEditorView()->numLabel()));
        ASSERT_TRUE(QVWindowManager::sharedInstance()->hasOverlayWindow());
        auto panelController = quantityPanelController();
        ASSERT_TRUE(panelController);
        auto panel = panelController->quantityEditorAlertView();
        ASSERT_TRUE(driver.tap(panel->textField()));
        // One deletion for each byte of the old text, which is enough for digits. Without it the
        // typed text would be added to the number already there.
        driver.deleteBackward(static_cast<int>(panel->textField()->text().size()));
        driver.typeText(c.typed);
        EXPECT_EQ(panel->textField()->text(), c.typed);
        // The cases share one cart and its call history, so each one counts from here.
        const size_t before = calls("/xhr/front/trade/cart/updateCount").size();
        ASSERT_TRUE(driver.tap(panel->confirmBtn()));
        ASSERT_TRUE(runUntil([&] { return calls("/xhr/front/trade/cart/updateCount").size() == before + 1; }));
        EXPECT_EQ(lastBody("/xhr/front/trade/cart/updateCount"),
                  (nlohmann::json{{"id", id}, {"count", c.sent}, {"operation", 0}}));
        settle();
        // Lets the guard that follows an answer run out; otherwise the next case's confirmed
        // number would be dropped.
        driver.advance(0.35);
        settle();
    }
}

TEST_F(CartScreenTest, TheServerCutsAnOverLimitCountAndSaysSo) {
    const int64_t id = seed("sku-2002", 1);  // at most 3
    auto cart = openCart();
    // Goes straight to the controller with operation 0, the value a typed number has, so neither
    // the cell nor the panel is involved.
    cart->updateCount(50, id, 0);
    ASSERT_TRUE(runUntil([&] { return driver.findByText("该商品最多购买3件") != nullptr; }));
    // The cut is a success with a message: the line moves from 1 to the limit of 3. A refused
    // change would have left it at 1.
    EXPECT_EQ(cart->onlineModel()->lineWithId(id)->cnt, 3);
}

TEST_F(CartScreenTest, SettleOpensTheCheckoutWithTheCheckedLinesOfEveryStore) {
    seed("sku-1001", 2, true);
    seed("sku-1002", 1, false);
    seed("sku-2001", 4, true);
    auto cart = openCart();
    ASSERT_TRUE(driver.tap(cart->payThemBtn()));
    ASSERT_EQ(router->opened.size(), 1u);
    EXPECT_EQ(router->opened[0].first, "composeorder");
    // The items parameter is a string that holds JSON, so it has to be parsed a second time.
    const auto items = nlohmann::json::parse(router->opened[0].second["items"].get<std::string>());
    // The unchecked sku-1002 is left out although its store is in the list, and the two stores go
    // to one checkout. The store ids are strings, the counts are numbers.
    EXPECT_EQ(items, nlohmann::json::parse(R"([{"count":2,"spuId":"sku-1001","storeId":"101"},
                                               {"count":4,"spuId":"sku-2001","storeId":"102"}])"));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().first, "click_shoppingcart_settlement");
    // The event carries the store ids as JSON text and not as an array, so spacing and order count
    // in this comparison.
    EXPECT_EQ(events.back().second["shopid"], R"(["101","102"])");
    EXPECT_EQ(events.back().second["status"], "结算");
}

TEST_F(CartScreenTest, EditModeChecksLocallyAndDeletesTheCheckedLinesTogether) {
    // Line a is checked on the server while the others are not, which lets the test tell the edit
    // copy's checks from the cart's.
    const int64_t a = seed("sku-1001", 1, true), b = seed("sku-1002"), c = seed("sku-2001"), keep = seed("sku-2002");
    auto cart = openCart();
    // Taken before edit mode begins, to show later that checks made there cause no request.
    const size_t selects = calls("/xhr/front/trade/cart/updateCheck").size();
    ASSERT_TRUE(driver.tap(cart->editButton()));
    ASSERT_TRUE(cart->isRepicking());
    EXPECT_EQ(cart->editButton()->titleForState(UIControlStateNormal), "完成");
    EXPECT_FALSE(cart->repickModel()->lineWithId(a)->checked);  // the copy starts unchecked
    EXPECT_TRUE(cart->onlineModel()->lineWithId(a)->checked);
    EXPECT_FALSE(cart->payThemBtn()->isEnabled());
    EXPECT_EQ(cart->totalPrice()->text(), "");

    cart->updateByIds({a, b}, true);
    cart->updateByIds({c}, true);
    // Two lines of the first group and one other, at one piece each, make 3. The first group is
    // then fully checked, while the line in keep leaves the whole cart short of that.
    EXPECT_EQ(cart->repickModel()->totalCnt, 3);
    EXPECT_TRUE(cart->repickModel()->cartGroupList[0]->allChecked);
    EXPECT_FALSE(cart->repickModel()->allChecked);
    EXPECT_EQ(calls("/xhr/front/trade/cart/updateCheck").size(), selects);  // nothing was sent

    // In edit mode this button asks for confirmation before deleting; it does not open the
    // checkout.
    ASSERT_TRUE(driver.tap(cart->payThemBtn()));
    ASSERT_TRUE(alert());
    alert()->cancelButtonClicked();  // cancelling keeps the checks
    EXPECT_EQ(cart->repickModel()->totalCnt, 3);
    ASSERT_TRUE(driver.tap(cart->payThemBtn()));
    ASSERT_TRUE(alert());
    alert()->enterButtonClicked();
    // A successful delete ends edit mode by itself, so no tap on the edit button follows.
    ASSERT_TRUE(runUntil([&] { return !cart->isRepicking(); }));
    settle();
    // Lines from two stores go out in one request, in the order of the cart.
    EXPECT_EQ(lastBody("/xhr/front/trade/cart/delete"), (nlohmann::json{{"ids", {a, b, c}}}));
    EXPECT_EQ(cart->editButton()->titleForState(UIControlStateNormal), "编辑");
    ASSERT_EQ(cart->onlineModel()->cartGroupList.size(), 1u);
    EXPECT_EQ(cart->onlineModel()->cartGroupList[0]->cartItemList[0]->id, keep);
}

TEST_F(CartScreenTest, EditCopyIsRebuiltAfterACountChangeAndAfterAnInvalidGroupDelete) {
    const int64_t a = seed("sku-1001", 2), dead = seed("sku-3001", 1, false, true);
    auto cart = openCart();
    cart->optionClicked();
    // Makes a check in the copy that the rebuild has to lose. Without it, the unchecked line
    // further down would prove nothing.
    cart->updateByIds({a}, true);
    cart->updateCount(3, a, 2);
    ASSERT_TRUE(runUntil([&] { return cart->onlineModel()->lineWithId(a)->cnt == 3; }));
    settle();
    ASSERT_TRUE(cart->isRepicking());
    // The copy is made anew from the answered cart: the count has gone from 2 to 3 and the check
    // is gone, since a fresh copy starts unchecked.
    EXPECT_EQ(cart->repickModel()->lineWithId(a)->cnt, 3);
    EXPECT_FALSE(cart->repickModel()->lineWithId(a)->checked);
    const auto names = eventNames();
    // Edit mode was entered once, yet the event is there twice by now: the count change made
    // during edit mode adds the second.
    EXPECT_EQ(std::count(names.begin(), names.end(), "click_shoppingcart_edit"), 2);

    // The invalid group's "全部删除" goes to the server at once; the copy
    // must not go on showing the deleted lines.
    cart->deleteByIds(std::vector<int64_t>{dead});
    ASSERT_TRUE(runUntil([&] { return cart->onlineModel()->lineWithId(dead) == nullptr; }));
    settle();
    EXPECT_TRUE(cart->isRepicking());
    EXPECT_EQ(cart->repickModel()->lineWithId(dead), nullptr);
    // The invalid line's group goes with its last line, which leaves the group of line a.
    EXPECT_EQ(cart->repickModel()->cartGroupList.size(), 1u);
}

TEST_F(CartScreenTest, FailuresToastByCauseAndLeaveTheCartAsItWas) {
    const int64_t id = seed("sku-1001", 2);
    auto cart = openCart();
    struct Case {
        int code;
        std::string message;
        bool offline;
        std::string toast;
    };
    // A 4030 shows the server's message when it has one and the general text when it is empty. The
    // 5000 hides its "boom", and being offline comes before the server's message.
    const Case cases[] = {{4030, "库存不足", false, "库存不足"},
                          {4030, "", false, QVShoppingCartController::kTryLaterMessage},
                          {5000, "boom", false, QVShoppingCartController::kTryLaterMessage},
                          {4030, "库存不足", true, QVShoppingCartController::kNoNetworkMessage}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toast);
        KVBrandCart::failNext(server(), "/xhr/front/trade/cart/updateCount", c.code, c.message);
        if (c.offline) {
            // The request fails in transport too: nothing reachable.
            server().setFault(KVServerHost::API, "POST", "/xhr/front/trade/cart/updateCount", {.httpStatus = 503});
            KVReachability::sharedReachability()->setStatus(KVReachabilityStatus::ReachableViaWiFi);
        }
        // Reports pile up across the cases, so each case checks that the list has grown.
        const size_t reports = Bugly::recordedReports().size();
        cart->updateCount(3, id, 2);
        // The status changes after the request has been started under a reachable network, so it
        // is the handling of the failure that finds the device offline.
        if (c.offline) KVReachability::sharedReachability()->setStatus(KVReachabilityStatus::NotReachable);
        ASSERT_TRUE(runUntil([&] { return driver.findByText(c.toast) != nullptr; }));
        // The asked-for 3 must not remain on the line: the count comes from an answered cart and
        // not from the tap.
        EXPECT_EQ(cart->onlineModel()->lineWithId(id)->cnt, 2);
        ASSERT_GT(Bugly::recordedReports().size(), reports);
        // Reported with the path and the error's whole description.
        const std::string domain = Bugly::recordedReports().back().domain;
        EXPECT_NE(domain.find("requestPath is: /xhr/front/trade/cart/updateCount; error is: Error Domain="),
                  std::string::npos)
            << domain;
        // Offline, the failure comes from transport and has its own code, so the report's code is
        // compared with its own text. In the other cases it must be the code the server was told
        // to answer.
        EXPECT_NE(domain.find(" Code=" + std::to_string(c.offline ? Bugly::recordedReports().back().code : c.code) +
                              " \""),
                  std::string::npos)
            << domain;
        KVReachability::sharedReachability()->setStatus(KVReachabilityStatus::ReachableViaWiFi);
        server().clearFaults();
        // Time for the toast to go away. The second and third cases show the same text, so a toast
        // left over would satisfy the next wait too early.
        driver.advance(2.5);
        settle();
    }
}

TEST_F(CartScreenTest, ASuccessWithoutACartIsAFailureNotAnEmptyCart) {
    const int64_t id = seed("sku-1001", 2);
    auto cart = openCart();
    // The answer's data is a plain string where a cart belongs, so the request succeeds but
    // nothing can be mapped from it.
    KVBrandCart::answerNextWithData(server(), "/xhr/front/trade/cart/updateCheck", "oops");
    cart->updateByIds({id}, true);
    ASSERT_TRUE(runUntil([&] { return driver.findByText(QVShoppingCartController::kTryLaterMessage) != nullptr; }));
    EXPECT_FALSE(cart->isEmpty());
    EXPECT_EQ(cart->onlineModel()->lineWithId(id)->cnt, 2);
    bool reported = false;
    // Searches the whole list, because the report in question need not be the last one.
    for (const auto& e : Bugly::recordedReports())
        reported = reported || e.domain.find("数据类型错误") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST_F(CartScreenTest, FirstFetchFailureShowsRetryAndRetryLoads) {
    seed("sku-1001");
    KVBrandCart::failNext(server(), "/xhr/front/trade/cart/getCarts", 5000, "down");
    // Pushed by hand: openCart() waits for a first successful answer, which this test holds back.
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://shoppingcart");
    std::shared_ptr<QVShoppingCartController> cart;
    ASSERT_TRUE(runUntil([&] {
        // Assigned on every pass, since the screen may not be on top yet when the wait begins; the
        // rest of the test uses the last value found.
        cart = topScreen<QVShoppingCartController>();
        return cart && cart->errorView() && !cart->errorView()->isHidden();
    }));
    EXPECT_FALSE(cart->firstSucceed());
    ASSERT_TRUE(driver.tapText("点击重试"));
    // The prepared failure applied to the next fetch alone, so the retry gets the real cart.
    ASSERT_TRUE(runUntil([&] { return cart->firstSucceed(); }));
    EXPECT_TRUE(cart->errorView()->isHidden());
    EXPECT_EQ(cart->onlineModel()->cartGroupList.size(), 1u);
}

TEST_F(CartScreenTest, TheCartIsNotFetchedAgainWhenItReappears) {
    seed("sku-1001");
    auto cart = openCart();
    const size_t fetches = calls("/xhr/front/trade/cart/getCarts").size();
    // Written straight into the server's cart, so the open screen hears nothing of it.
    seed("sku-2001");  // changed elsewhere (the checkout, another device)
    auto over = std::make_shared<UIViewController>();
    // Covering and uncovering the cart makes it disappear and appear again, which is the moment a
    // second fetch would be sent.
    cart->navigationController()->pushViewController(over, false);
    settle();
    cart->navigationController()->popViewControllerAnimated(false);
    settle();
    EXPECT_EQ(calls("/xhr/front/trade/cart/getCarts").size(), fetches);
    EXPECT_EQ(cart->onlineModel()->cartGroupList.size(), 1u);
    // A pull-down brings the change.
    cart->startRequest();
    // The new line belongs to another store, so a second group is the sign that the change has
    // arrived.
    ASSERT_TRUE(runUntil([&] { return cart->onlineModel()->cartGroupList.size() == 2; }));
}

TEST_F(CartScreenTest, PullingDownFetchesAgainExceptInEditMode) {
    seed("sku-1001");
    auto cart = openCart();
    const size_t fetches = calls("/xhr/front/trade/cart/getCarts").size();
    const CGRect frame = cart->collection()->frame();
    // A point halfway across the list and 400 points below its upper edge; the pulls are placed
    // around it.
    const CGPoint top = CGPointMake(frame.size.width / 2, frame.origin.y + 400);
    const auto header = cart->refreshView();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->superview().get(), static_cast<UIView*>(cart->collection().get()));
    EXPECT_EQ(header->stateLabel()->text(), "下拉刷新");
    // The finger moves down 300 points, from 200 to 500 points below the list's upper edge, so the
    // whole pull stays away from whatever lies above the list.
    const auto pullDown = [&] { driver.pan(CGPointMake(top.x, top.y - 200), CGPointMake(top.x, top.y + 100), 0.3, 10); };
    pullDown();
    // One pull must cause one fetch. A second one sent during the same movement would take the
    // number past this value.
    ASSERT_TRUE(runUntil([&] { return calls("/xhr/front/trade/cart/getCarts").size() == fetches + 1; }));
    settle();
    // The answer puts the header back to rest and the list back to its inset.
    EXPECT_EQ(header->state(), QVRefreshStateIdle);
    EXPECT_EQ(cart->collection()->contentInset().top, 12);

    // Edit mode takes the header off: a pull there fetches nothing.
    cart->optionClicked();
    // The test keeps its own pointer to the header, so it can look at it while it is out of the
    // list and see the same object return later.
    EXPECT_FALSE(header->superview());
    pullDown();
    settle();
    // Still the one fetch from the first pull, after settle() has given another time to be sent.
    EXPECT_EQ(calls("/xhr/front/trade/cart/getCarts").size(), fetches + 1);
    EXPECT_EQ(cart->collection()->contentInset().top, 12);

    // Leaving it puts the header back, and pulling fetches again.
    cart->optionClicked();
    EXPECT_EQ(header->superview().get(), static_cast<UIView*>(cart->collection().get()));
    pullDown();
    ASSERT_TRUE(runUntil([&] { return calls("/xhr/front/trade/cart/getCarts").size() == fetches + 2; }));
    settle();
    EXPECT_EQ(header->state(), QVRefreshStateIdle);
}

TEST_F(CartScreenTest, EmptyOddAndUnknownAnswersGiveASaneScreen) {
    struct Case {
        const char* name;
        nlohmann::json data;
        size_t groups;
        bool empty;
    };
    // A cart without groups is shown as one group and still counts as empty. A group with no lines
    // does not make the cart empty, and the 7 and "x" beside it are dropped, which leaves one
    // group there too.
    const Case cases[] = {
        {"no groups", {{"cartGroupList", nlohmann::json::array()}, {"totalCnt", 0}}, 1, true},
        {"groups missing", {{"totalCnt", 0}, {"somethingNew", {1, 2}}}, 1, true},
        {"empty group and junk",
         {{"cartGroupList", {{{"groupTitle", "空店"}, {"cartItemList", nlohmann::json::array()}}, 7, "x"}},
          {"totalCnt", "3"},
          {"extra", {{"a", 1}}}},
         1,
         false},
        {"line of odd types",
         {{"cartGroupList",
           {{{"groupTitle", "店"},
             {"shopId", 101},
             {"cartItemList", {{{"id", "12"}, {"cnt", "99999999999999999999"}, {"checked", "yes"}, {"pic", 5}}}}}}}},
         1,
         false},
    };
    seed("sku-1001");
    auto cart = openCart();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KVBrandCart::answerNextWithData(server(), "/xhr/front/trade/cart/getCarts", c.data);
        cart->startRequest();
        ASSERT_TRUE(runUntil([&] { return calls("/xhr/front/trade/cart/getCarts").size() > 0 && !cart->isEmpty() == !c.empty; }));
        // The wait alone can end before the new answer is in when two cases in a row agree on
        // being empty, as the first two do. This lets the answer land before the checks.
        settle();
        EXPECT_EQ(cart->onlineModel()->cartGroupList.size(), c.groups);
        EXPECT_EQ(cart->isEmpty(), c.empty);
        // The bottom panel and the edit button are hidden exactly when the cart is empty.
        EXPECT_EQ(cart->allPannel()->isHidden(), c.empty);
        EXPECT_EQ(cart->editButton()->isHidden(), c.empty);
        cart->collection()->layoutIfNeeded();
        if (c.empty) {
            // The placeholder group gives the list its first section, and the empty cell is that
            // section's first item.
            auto cell = cart->collection()->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0));
            EXPECT_TRUE(std::dynamic_pointer_cast<QVCartEmptyCell>(cell));
            EXPECT_EQ(cell->frame().size.height, 300);
        }
        driver.advance(2.5);
    }
    // The line with a count past 64 bits holds the largest count, never a negative one.
    auto line = cart->onlineModel()->lineWithId(12);
    // The last case's cart is still on the screen. Its id came as the text "12" and is found as
    // the number 12.
    ASSERT_TRUE(line);
    // The twenty digits are more than 64 bits hold, so the count stops at INT64_MAX.
    EXPECT_EQ(line->cnt, INT64_MAX);
    // The store id came as the number 101, was turned into text and was handed from the group to
    // its line.
    EXPECT_EQ(line->shopId.value_or(""), "101");
}

TEST_F(CartScreenTest, ScreenAndLineEventsAreRecordedOnce) {
    seed("sku-1001");
    auto cart = openCart();
    // Taken after openCart() has settled, so an event sent again by a later layout would already
    // be counted here.
    const auto names = eventNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "show_shoppingcart_settlement"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "show_shoppingcart_item"), 1);
    auto cell = lineCell(cart, 0, 0);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(driver.tap(cell->materView()));
    ASSERT_FALSE(router->opened.empty());
    EXPECT_EQ(router->opened.back().first, "goodsdetail");
    EXPECT_EQ(events.back().first, "click_shoppingcart_item");
    // The three values are strings, "true" included; a JSON boolean would not compare equal. The
    // line was seeded unchecked, so this status does not stand for its check.
    EXPECT_EQ(events.back().second, (nlohmann::json{{"shopid", "101"}, {"itemid", "sku-1001"}, {"status", "true"}}));
}

}  // namespace
}  // namespace carttest

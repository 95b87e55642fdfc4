// The recommendation feed under the cart: paging by cursor, serialised
// loads, retry after a failure, and the card's sizes and price text.
#include "CartTestSupport.h"

#include "LWRouter/LWControllerRouter.h"
#include "QVCommodity/QVCommodityCell.h"
#include "QVCommodity/QVCommodityController.h"
#include "QVCommodity/QVCommodityReusableView.h"

namespace carttest {
namespace {

class CommodityTest : public CartTest {
protected:
    void SetUp() override {
        CartTest::SetUp();
        screen = std::make_shared<QVCommodityController>();
        pushScreen(screen);
        settle();
        feed = screen->dataManager();
    }
    void TearDown() override {
        feed.reset();
        screen.reset();
        CartTest::TearDown();
    }
    std::vector<nlohmann::json> bodies() const {
        std::vector<nlohmann::json> out;
        for (const auto& r : calls("/xhr/front/mall/item/popular")) out.push_back(r.json());
        return out;
    }
    void loadUntilIdle() {
        runUntil([&] { return !feed->isLoading(); });
        settle();
    }
    std::shared_ptr<QVCommodityController> screen;
    std::shared_ptr<QVCommodityListDataManager> feed;
};

TEST_F(CommodityTest, PagesCarryTheCursorAndTheFirstPagesCodeList) {
    KVBrandCart::setRecommendations(server(), 9);
    EXPECT_TRUE(calls("/xhr/front/mall/item/popular").empty());  // nothing loads before a restart
    screen->refreshButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    loadUntilIdle();
    feed->loadCartRecommendData();
    loadUntilIdle();
    feed->loadCartRecommendData();
    loadUntilIdle();
    const auto sent = bodies();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], nlohmann::json::object());
    EXPECT_EQ(sent[1]["lastItemCode"], "rec-1003");
    EXPECT_EQ(sent[1]["allItemCodeList"].size(), 9u);  // kept from the first page, though later pages send none
    EXPECT_EQ(sent[2]["lastItemCode"], "rec-1007");
    EXPECT_EQ(sent[2]["allItemCodeList"].size(), 9u);
    EXPECT_EQ(feed->itemList().size(), 9u);
    EXPECT_FALSE(feed->hasMorePages());
    // Odd count: the last item stands alone in the left column, a row as
    // tall as its own card plus 10.
    const auto& last = feed->cellDatas().back();
    EXPECT_EQ(feed->cellDatas().size(), 9u);
    EXPECT_TRUE(feed->itemList().back()->isLeft);
    EXPECT_DOUBLE_EQ(last.cellSize.height, QVCommodityCell::cellHeightWithModel(feed->itemList().back()));
    EXPECT_EQ(feed->referenceSizeForHeaderInSection().height, 54);
}

TEST_F(CommodityTest, ReachingTheEndOfTheListLoadsTheNextPageThroughTheFooter) {
    KVBrandCart::setRecommendations(server(), 9);
    feed->refreshCommodityList();
    loadUntilIdle();
    const auto& list = screen->collectionView();
    const auto& footer = feed->footer();
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->superview().get(), static_cast<UIView*>(list.get()));
    // A window shorter than one page, so that the end can be scrolled to.
    list->setFrame(CGRectMake(0, 0, list->frame().size.width, 200));
    const auto scrollToEnd = [&] {
        list->layoutIfNeeded();
        list->setContentOffset(
            CGPointMake(0, list->contentSize().height + QVRefreshAutoStateFooter::kHeight - list->bounds().size.height));
    };
    // Each page is asked for once, by reaching the end, with "加载更多..." while it loads.
    server().setFault(KVServerHost::API, "POST", "/xhr/front/mall/item/popular", {.delayMs = 200});
    size_t pages = 1;
    while (feed->hasMorePages() && pages < 5) {
        EXPECT_EQ(footer->state(), QVRefreshStateIdle);
        scrollToEnd();
        EXPECT_EQ(footer->state(), QVRefreshStateRefreshing);
        EXPECT_EQ(footer->stateLabel()->text(), "加载更多...");
        // The request goes out from the network thread: the server may see
        // it a moment later.
        ++pages;
        runUntil([&] { return calls("/xhr/front/mall/item/popular").size() >= pages; });
        ASSERT_EQ(calls("/xhr/front/mall/item/popular").size(), pages);
        list->setContentOffset(CGPointMake(0, 0));
        loadUntilIdle();
    }
    EXPECT_EQ(pages, 3u);
    EXPECT_EQ(feed->itemList().size(), 9u);
    // The last page put the footer to rest: the end no longer loads.
    EXPECT_EQ(footer->state(), QVRefreshStateNoMoreData);
    scrollToEnd();
    settle();
    EXPECT_EQ(calls("/xhr/front/mall/item/popular").size(), 3u);
}

TEST_F(CommodityTest, RowsOfAPairShareTheTallerHeight) {
    KVBrandCart::setRecommendations(server(), 3);  // item 3 has a two-line name
    feed->refreshCommodityList();
    loadUntilIdle();
    ASSERT_EQ(feed->cellDatas().size(), 3u);
    EXPECT_EQ(feed->cellDatas()[0].cellSize.height, feed->cellDatas()[1].cellSize.height);
    EXPECT_GT(QVCommodityCell::nameLabelHeightWithModel(feed->itemList()[2]),
              QVCommodityCell::nameLabelHeightWithModel(feed->itemList()[0]));
}

TEST_F(CommodityTest, ARestartMakesTheAnswerOfAnEarlierLoadStale) {
    KVBrandCart::setRecommendations(server(), 9);
    server().setFault(KVServerHost::API, "POST", "/xhr/front/mall/item/popular", {.delayMs = 300});
    feed->refreshCommodityList();
    feed->loadCartRecommendData();  // the footer firing while a page is on its way: ignored
    feed->refreshCommodityList();   // a restart: the first answer no longer counts
    loadUntilIdle();
    runUntil([&] { return calls("/xhr/front/mall/item/popular").size() >= 2; });
    driver.advance(1);
    settle();
    EXPECT_EQ(calls("/xhr/front/mall/item/popular").size(), 2u);
    EXPECT_EQ(feed->itemList().size(), static_cast<size_t>(KVBrandCart::kRecommendPageSize));  // one page, not two
}

TEST_F(CommodityTest, AFailedPageShowsNothingAndEndsThePagingUntilARestart) {
    // A failed first page: nothing to show, the header stays collapsed, and
    // the footer is at rest.
    KVBrandCart::failNext(server(), "/xhr/front/mall/item/popular", 5000, "down");
    feed->refreshCommodityList();
    loadUntilIdle();
    EXPECT_TRUE(feed->itemList().empty());
    EXPECT_LT(feed->referenceSizeForHeaderInSection().height, 1);
    EXPECT_EQ(feed->footer()->state(), QVRefreshStateNoMoreData);
    EXPECT_FALSE(feed->hasMorePages());
    bool reported = false;
    for (const auto& e : Bugly::recordedReports())
        reported = reported || e.domain == "requestPath=/xhr/front/mall/item/popular; error.domain=down";
    EXPECT_TRUE(reported);

    // A failed later page keeps the rows shown and ends the paging too.
    KVBrandCart::setRecommendations(server(), 9);
    feed->refreshCommodityList();
    loadUntilIdle();
    ASSERT_TRUE(feed->hasMorePages());
    const size_t shown = feed->itemList().size();
    KVBrandCart::failNext(server(), "/xhr/front/mall/item/popular", 5000, "down");
    feed->loadCartRecommendData();
    loadUntilIdle();
    EXPECT_EQ(feed->itemList().size(), shown);
    EXPECT_EQ(feed->cellDatas().size(), shown);
    EXPECT_EQ(feed->footer()->state(), QVRefreshStateNoMoreData);
    EXPECT_FALSE(feed->model());
}

TEST_F(CommodityTest, APageWithoutCursorEndsThePagingInsteadOfRepeatingIt) {
    KVBrandCart::setRecommendations(server(), 9, /*withoutCodes=*/true);
    feed->refreshCommodityList();
    loadUntilIdle();
    EXPECT_EQ(feed->itemList().size(), static_cast<size_t>(KVBrandCart::kRecommendPageSize));
    EXPECT_FALSE(feed->lastItemCode().has_value());
    EXPECT_FALSE(feed->hasMorePages());
}

TEST_F(CommodityTest, EmptyAndMalformedPagesCollapseTheSection) {
    KVBrandCart::answerNextWithData(server(), "/xhr/front/mall/item/popular",
                                    {{"itemList", nlohmann::json::array()}, {"hasMore", false}, {"odd", 1}});
    feed->refreshCommodityList();
    loadUntilIdle();
    EXPECT_EQ(feed->numberOfRowForCommodityItems(), 0);
    EXPECT_LT(feed->referenceSizeForHeaderInSection().height, 1);
    KVBrandCart::answerNextWithData(server(), "/xhr/front/mall/item/popular", {1, 2, 3});
    feed->refreshCommodityList();
    loadUntilIdle();
    EXPECT_EQ(feed->model(), nullptr);
    EXPECT_EQ(feed->numberOfRowForCommodityItems(), 0);
}

TEST(CommodityCellTest, PriceSplitsTheSignFromTheAmountAndUnit) {
    struct Case {
        const char* price;
        const char* unit;
        const char* sign;
        const char* amount;
    };
    for (const auto& c : {Case{"¥12.50", "瓶", "¥", "12.50/瓶"}, Case{"¥9", "", "¥", "9/"}, Case{"¥", "件", "", ""},
                          Case{"", "件", "", ""}}) {
        auto item = std::make_shared<QVCommodityItemModel>();
        item->priceStringWithYuan = c.price;
        item->unitName = c.unit;
        auto cell = std::make_shared<QVCommodityCell>();
        cell->setModel(std::any(item));
        EXPECT_EQ(cell->currencyLabel()->text(), c.sign) << c.price;
        EXPECT_EQ(cell->priceLabel()->text(), c.amount) << c.price;
    }
    auto nameless = std::make_shared<QVCommodityItemModel>();
    EXPECT_EQ(QVCommodityCell::nameLabelHeightWithModel(nameless), 0);
}

TEST(CommodityRouteTest, TheDebugScreenIsNoRouteOfTheApp) {
    for (auto* cls : LWExportedControllerClasses())
        EXPECT_NE(LWClassURLPath(cls).value_or(""), QVCommodityController::kURLPath);
}

}  // namespace
}  // namespace carttest

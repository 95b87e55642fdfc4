// The category page (routed and as a mall page), its cells and the cart
// badge, driven as a person would against the local mall and cart endpoints.
#include <limits>
#include <set>

#include "Graphics/CGContext.h"
#include "JQFoundation/JQImageContext.h"
#include "JQFoundation/JQLayout.h"
#include "LWRouter/LWControllerRouteParam.h"
#include "MallTestSupport.h"
#include "QVMall/Classes/CategoryMall/Controller/QVMallCategoryCells.h"
#include "QVMall/Classes/CategoryMall/Controller/QVMallCategoryController.h"
#include "QVMall/Classes/CategoryMall/Controller/QVMallImages.h"
#include "QVMall/Classes/CategoryMall/Controller/QVMallShopCartView.h"
#include "QVRefreshView/QVRefreshView.h"

namespace malltest {
namespace {

// A 400 × 400 product picture in red, as PNG bytes.
std::string redPicture() {
    // At scale 1 points and pixels agree, so the decoded picture is 400 wide, the number the
    // cell's image is compared with.
    jqf::ImageContext context(CGSizeMake(400, 400), true, 1);
    CGContextSetRGBFillColor(context.context(), 0.8, 0.1, 0.1, 1);
    CGContextFillRect(context.context(), CGRectMake(0, 0, 400, 400));
    const NSData png = *UIImagePNGRepresentation(context.image());
    return std::string(png.begin(), png.end());
}

class CategoryScreenTest : public MallTest {
protected:
    // Pushes the route and waits until the page has settled on an outcome: either the error view
    // is showing or there is at least one row. Waiting for rows alone would never end for a page
    // that fails. The result is null if no such screen came up, so callers assert on it before
    // use.
    std::shared_ptr<QVMallCategoryController> open(const std::string& url) {
        JQRouter::instance()->pushViewControllerByUrl(url);
        std::shared_ptr<QVMallCategoryController> screen;
        runUntil([&] {
            screen = topScreen<QVMallCategoryController>();
            return screen && screen->viewModel() && (!screen->errorView()->isHidden() || rows(screen) > 0);
        });
        settle();
        return screen;
    }
    // Asks the controller directly as the data source, with no table, and adds up the sections, so
    // banner and products count together.
    static long rows(const std::shared_ptr<QVMallCategoryController>& screen) {
        long n = 0;
        for (long s = 0; s < screen->numberOfSectionsInTableView(nullptr); ++s)
            n += screen->tableViewNumberOfRowsInSection(nullptr, s);
        return n;
    }
    // Products are in section 1; section 0 holds the banner. The table hands out cells only for
    // rows on screen, so layout is forced first, and a row out of view or a cell of another kind
    // gives null.
    std::shared_ptr<QVMallCategoryCommonCell> productCell(const std::shared_ptr<QVMallCategoryController>& screen,
                                                          long row) {
        screen->tableView()->layoutIfNeeded();
        return std::dynamic_pointer_cast<QVMallCategoryCommonCell>(
            screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 1)));
    }
    // Pulls the list down far enough to refresh, and lets the answer land.
    void pullToRefresh(const std::shared_ptr<QVMallCategoryController>& screen) {
        driver.scroll(screen->tableView(), CGPointMake(0, -150), 0.5);
        // Lets the refresh begin. Without this the wait below could find the header idle before it
        // had started and return at once.
        settle();
        runUntil([&] { return !screen->header()->isRefreshing(); });
        settle();
    }
};

TEST_F(CategoryScreenTest, RoutedPageShowsThePoolUnderItsTitleWithTheCartBadge) {
    // Seeded before the page opens, since the badge fetches its count when it is created. One line
    // with quantity 3 must read 3, not 1.
    KVBrandCart::seedLine(server(), kToken, {"sku-1001", 3});
    server().route(KVServerHost::CDN, "GET", "/img/product-1.png", [picture = redPicture()](const KVServerRequest&) {
        return KVServerResponse::text(picture, "image/png");
    });
    auto screen = open("zuderezado://categorymall");
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->isInTabBar());
    EXPECT_EQ(screen->title(), "云购");
    EXPECT_EQ(screen->itemPoolSourceKey(), "0");
    ASSERT_EQ(screen->numberOfSectionsInTableView(nullptr), 2);
    EXPECT_TRUE(screen->errorView()->isHidden());
    EXPECT_FALSE(screen->header()->isHidden());
    // Rows are the table's width, 30 points narrower than the screen.
    EXPECT_EQ(screen->tableView()->frame().size.width, 345);
    EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(screen->tableView().get(), NSIndexPath::indexPathForRow(0, 0)), 250);
    EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(screen->tableView().get(), NSIndexPath::indexPathForRow(0, 1)), 402);

    auto cell = productCell(screen, 0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->titleLabel()->text(), "澜岫 白茶饼 357g");
    EXPECT_EQ(cell->subTitleLabel()->attributedText()->string(), "¥1288.00/饼");
    // The cell shows a placeholder until the picture arrives, so a non-null image is not enough;
    // it must also differ from the placeholder.
    ASSERT_TRUE(runUntil([&] { return cell->itemImageView()->image() &&
                                      cell->itemImageView()->image() != QVMallImageNamed("mall_commodity_placeholder_ic"); }));
    EXPECT_EQ(cell->itemImageView()->image()->size().width, 400);
    // The bar: 110 high across the bottom, text left of the arrow.
    EXPECT_EQ(cell->bottomBgView()->frame().size.height, 110);
    // At least 5 points stay free between the text and the arrow, so a long title cannot run under
    // it.
    EXPECT_LE(CGRectGetMaxX(cell->bottomContentView()->frame()), cell->jumpImageView()->frame().origin.x - 5);

    auto badge = screen->shopCartView();
    ASSERT_TRUE(badge);
    ASSERT_TRUE(runUntil([&] { return !badge->countLabel()->isHidden(); }));
    EXPECT_EQ(badge->countLabel()->text(), "3");
    settle();
    driver.renderScreenToPNG((kvtest::pictureDir("QVMall") / "category-standalone.png").string());
}

TEST_F(CategoryScreenTest, RouteParametersOfTheWrongKindMeanAStandalonePageOfPoolZero) {
    // The first row has a usable key beside a textual type, the second an empty key that falls
    // back to pool 0, the third a key whose %2F is decoded to a slash. In asked the key comes
    // first, and the 20 and 0 after it are the same in each row.
    struct Case {
        std::string url;
        std::string key;
        std::string asked;  // the API path after the list prefix
    } cases[] = {
        {"zuderezado://categorymall?type=1&itemPoolSourceKey=5", "5", "5/20/0"},
        {"zuderezado://categorymall?itemPoolSourceKey=", "0", "0/20/0"},
        {"zuderezado://categorymall?itemPoolSourceKey=..%2F..%2Fx", "../../x", "../../x/20/0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        server().clearRequests();
        // The failing CDN answer makes the page turn to the API host, and the path asked for there
        // is what the row checks.
        KVBrandMall::failNext(server(), KVServerHost::CDN, 5000, "busy");
        auto screen = open(c.url);
        ASSERT_TRUE(screen);
        // "type" comes as text from a query: never the tab page.
        EXPECT_FALSE(screen->isInTabBar());
        EXPECT_EQ(screen->itemPoolSourceKey(), c.key);
        // The key stays one segment of the path (the server sees it decoded).
        ASSERT_EQ(listCalls(KVServerHost::API).size(), 1u);
        EXPECT_EQ(listCalls(KVServerHost::API).front(), c.asked);
        // Back to the root, so that the next open() cannot find this row's page on top and take it
        // for the new one.
        nav->popToRootViewControllerAnimated(false);
        settle();
    }
}

TEST_F(CategoryScreenTest, ARoutedTypeCountsWhenItIsAWholeNumberOfAnyKind) {
    struct Case {
        // 1u, 1 and 1.0 are three different number kinds in the JSON library, so a check for just
        // one of them would refuse the others. Refused values read as 0, the same as a plain zero.
        nlohmann::json type;
        unsigned long read;
        const char* record;
    } cases[] = {
        {nlohmann::json(1u), 1, "unsigned"},
        {nlohmann::json(1), 1, "signed"},
        {nlohmann::json(1.0), 1, "a whole floating value"},
        {nlohmann::json(2), 2, "another whole number: standalone"},
        {nlohmann::json(0.0), 0, "zero as a floating value"},
        {nlohmann::json(1.5), 0, "a fraction is refused"},
        {nlohmann::json(-1), 0, "a negative number is refused"},
        {nlohmann::json(-1.0), 0, "a negative floating value is refused"},
        {nlohmann::json(1e300), 0, "a value past the unsigned range is refused"},
        {nlohmann::json(std::numeric_limits<double>::quiet_NaN()), 0, "not a number"},
        {nlohmann::json(std::numeric_limits<double>::infinity()), 0, "infinity"},
        {nlohmann::json("1"), 0, "text, as a query string gives it"},
        {nlohmann::json(true), 0, "a boolean"},
        {nlohmann::json(), 0, "null"},
    };
    for (const auto& c : cases) {
        // The route is handed over directly because a URL's query can only carry text, while the
        // rows need real JSON numbers, booleans and null.
        auto screen = std::make_shared<QVMallCategoryController>();
        auto param = std::make_shared<LWControllerRouteParam>();
        param->params = nlohmann::json{{"type", c.type}, {"itemPoolSourceKey", "7"}};
        screen->receiveRoute(param);
        EXPECT_EQ(screen->type(), c.read) << c.record;
        // Only 1 means the tab page: 2 is accepted and kept as the type, yet the page stands
        // alone.
        EXPECT_EQ(screen->isInTabBar(), c.read == 1) << c.record;
        // A refused type must not spoil the rest of the route; the key is still read.
        EXPECT_EQ(screen->itemPoolSourceKey(), "7") << c.record;
    }
}

TEST_F(CategoryScreenTest, TapsOpenLinksAndEveryProductIsCountedOncePerLoad) {
    auto screen = open("zuderezado://categorymall?itemPoolSourceKey=3");
    ASSERT_TRUE(screen);
    const size_t shown = countOf("show_categorymall_onlineproducts");
    ASSERT_GE(shown, 1u);
    auto first = std::dynamic_pointer_cast<QVMallCategoryCommonCellModel>(screen->viewModel()->sectionViewModels()[1]->cellModels[0]);
    // The position sent with an event starts at 1, so the product at index 0 is reported as 1.
    EXPECT_EQ(events.front().second, (nlohmann::json{{"itemid", *first->id()}, {"sequen", 1}}));

    // Scrolled down and back: rows further down are counted once, nothing twice.
    auto scrollBy = [&](CGFloat dy) {
        // Four drags of 300 points cover up to 1200, about three product rows of 402 points, which
        // brings rows into view that were not there at first.
        for (int i = 0; i < 4; ++i) driver.scroll(screen->tableView(), CGPointMake(0, dy), 0.5);
        settle();
    };
    scrollBy(300);
    scrollBy(-300);
    const size_t afterScroll = countOf("show_categorymall_onlineproducts");
    EXPECT_GT(afterScroll, shown);
    // The second trip covers the same stretch, so each row it shows has already been counted and
    // the total must stay as it was.
    scrollBy(300);
    scrollBy(-300);
    EXPECT_EQ(countOf("show_categorymall_onlineproducts"), afterScroll);
    std::set<std::string> counted;
    // insert() reports false for an id already in the set, so a product counted twice fails here
    // even if the totals happen to agree.
    for (const auto& e : events)
        if (e.first == "show_categorymall_onlineproducts") EXPECT_TRUE(counted.insert(e.second["itemid"]).second) << e.second;

    // A tap on the card's bar falls through to the picture: the product's page and its click.
    auto cell = productCell(screen, 0);
    ASSERT_TRUE(cell);
    // The id is read from the cell before the tap, while the cell is still on screen; the opened
    // address and the click event are compared with it.
    const std::string code = std::dynamic_pointer_cast<QVMallCategoryCommonCellModel>(cell->viewModel())->id().value();
    // With no target view the rectangle is converted to window coordinates. Tapping a point
    // instead of the label lets hit testing decide which view receives the touch.
    const CGRect title = cell->titleLabel()->convertRectToView(cell->titleLabel()->bounds(), nullptr);
    ASSERT_TRUE(driver.tap(CGPointMake(CGRectGetMidX(title), CGRectGetMidY(title))));  // the window fills the screen
    settle();
    ASSERT_EQ(router->opened.size(), 1u);
    EXPECT_EQ(router->opened[0].first, "webview");
    EXPECT_EQ(router->opened[0].second["url"], server().baseURL(KVServerHost::H5) + "/mall/item/" + code + ".html");
    ASSERT_EQ(countOf("click_categorymall_onlineproducts"), 1u);
    // The click is the latest event and carries the same id and position as the product's show
    // event.
    EXPECT_EQ(events.back().second, (nlohmann::json{{"itemid", code}, {"sequen", 1}}));

    // The banner opens its page and records nothing.
    screen->tableView()->layoutIfNeeded();
    auto banner = std::dynamic_pointer_cast<QVMallCategoryBannerCell>(
        screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(banner);
    const size_t eventsBefore = events.size();
    ASSERT_TRUE(driver.tap(banner->bannerImageView()));
    settle();
    ASSERT_EQ(router->opened.size(), 2u);
    EXPECT_EQ(router->opened[1].second["url"], server().baseURL(KVServerHost::H5) + "/mall/pool/3.html");
    EXPECT_EQ(events.size(), eventsBefore);

    // A refresh builds new rows: shown again.
    events.clear();
    pullToRefresh(screen);
    EXPECT_GE(countOf("show_categorymall_onlineproducts"), 1u);
}

TEST_F(CategoryScreenTest, AFailedRefreshShowsTheErrorViewAndOnlyRetryReloads) {
    auto screen = open("zuderezado://categorymall");
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->errorView()->isHidden());
    // The network goes: the hosts cannot be reached and the monitor says so.
    for (auto host : {KVServerHost::CDN, KVServerHost::API}) server().setFault(host, "GET", "*", {.closeConnection = true});
    KVReachability::sharedReachability()->setStatus(KVReachabilityStatus::NotReachable);
    // (Started from the header itself: a drag lets time run on, past the toast's 2 s.)
    screen->header()->beginRefreshing();
    ASSERT_TRUE(runUntil([&] { return !screen->errorView()->isHidden(); }));
    EXPECT_TRUE(driver.findByText("未检测到网络信号")) << "offline toast";
    EXPECT_FALSE(screen->header()->isRefreshing());
    // With the header hidden the list cannot be pulled to refresh, which leaves the retry button
    // as the way back.
    EXPECT_TRUE(screen->header()->isHidden());
    driver.renderScreenToPNG((kvtest::pictureDir("QVMall") / "category-error.png").string());

    driver.advance(2.5);  // the toast goes
    KVReachability::sharedReachability()->setStatus(KVReachabilityStatus::ReachableViaWiFi);
    // The faults go before the retry, and the recorded requests with them, so the single CDN call
    // counted at the end is the one made by the tap.
    server().clearFaults();
    server().clearRequests();
    ASSERT_TRUE(driver.tapText("点击重试"));
    runUntil([&] { return screen->errorView()->isHidden(); });
    settle();
    EXPECT_TRUE(screen->errorView()->isHidden());
    EXPECT_FALSE(screen->header()->isHidden());
    EXPECT_EQ(listCalls(KVServerHost::CDN).size(), 1u);
}

TEST_F(CategoryScreenTest, PoolsWithNothingToShowAreTheErrorStateWithoutToast) {
    // Pools but neither banner nor products, on both hosts.
    const nlohmann::json empty = {{"categoryList", KVBrandMall::defaultPools()}, {"itemList", {{{"type", 2}}}}};
    // Only the CDN host gets this answer. The API host would still give its normal page, so a
    // needless second request would show up as rows instead of the error view.
    KVBrandMall::answerNextWithData(server(), KVServerHost::CDN, empty);
    auto screen = open("zuderezado://categorymall");
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->errorView()->isHidden());
    EXPECT_TRUE(screen->header()->isHidden());
    EXPECT_TRUE(listCalls(KVServerHost::API).empty()) << "the CDN answer had pools: final";
    EXPECT_FALSE(driver.findByText("未检测到网络信号"));
}

TEST_F(CategoryScreenTest, MallPageWithAHandedOverViewModelAsksNothing) {
    auto viewModel = std::make_shared<QVMallCategoryViewModel>(std::string("0"));
    // The page data is built in the test and processed directly, so the view model is filled
    // without a request that the checks below would count.
    ASSERT_TRUE(viewModel->processModel(QVMallCategoryModel::modelWithJSON(KVBrandMall::poolPage(server(), "0", 20, "0"))));
    auto page = std::make_shared<QVMallCategoryController>();
    // Type and view model are set before the screen is pushed, because the page decides while
    // loading whether it has to fetch and which layout it uses.
    page->setType(1);
    page->setViewModel(viewModel);
    pushScreen(page);
    settle();
    EXPECT_TRUE(listCalls(KVServerHost::CDN).empty());
    EXPECT_TRUE(listCalls(KVServerHost::API).empty());
    // Counts the rows of both sections, the banner's included.
    EXPECT_EQ(rows(page), 13);
    EXPECT_FALSE(page->shopCartView());
    // Clear of the tab bar.
    EXPECT_EQ(CGRectGetMaxY(page->tableView()->frame()), page->view()->bounds().size.height - 49 - JQSafeAreaBottomHeight());
}

TEST_F(CategoryScreenTest, CartBadgeShowsTheCountAndKeepsItWhenTheCallFails) {
    auto badge = QVMallShopCartView::create();
    // Creating the badge already sends a request. Its answer has to land before counts are set by
    // hand, or it could overwrite one of them in the middle of the loop.
    ASSERT_TRUE(runUntil([&] { return !server().requests(KVServerHost::API, "/xhr/front/trade/cart/getMiniCartNum").empty(); }));
    settle();
    // Fractions are cut off, not rounded: 99.9 shows 99 and 0.5 counts as nothing. From 100 on the
    // text is 99+. The order of the rows matters, because the hidden ones expect the 99+ left by
    // the 5000 before them.
    struct Case {
        double count;
        bool shown;
        std::string text;
    } cases[] = {{1, true, "1"}, {99, true, "99"}, {99.9, true, "99"}, {100, true, "99+"}, {5000, true, "99+"},
                 {0, false, "99+"}, {-3, false, "99+"}, {0.5, false, "99+"}};
    for (const auto& c : cases) {
        badge->processWithCount(c.count);
        EXPECT_EQ(!badge->countLabel()->isHidden(), c.shown) << c.count;
        EXPECT_EQ(badge->countLabel()->text(), c.text) << c.count;  // a hidden badge keeps its text
    }

    // Over HTTP: the member's goods, then answers that must leave it alone.
    server().clearRequests();
    // The two lines hold 2 and 5 pieces; the badge must show their sum, 7, not the number of
    // lines.
    KVBrandCart::seedLine(server(), kToken, {"sku-1001", 2});
    KVBrandCart::seedLine(server(), kToken, {"sku-2001", 5});
    auto fresh = QVMallShopCartView::create();
    window->addSubview(fresh);
    ASSERT_TRUE(runUntil([&] { return !fresh->countLabel()->isHidden(); }));
    EXPECT_EQ(fresh->countLabel()->text(), "7");
    const auto sent = server().requests(KVServerHost::API, "/xhr/front/trade/cart/getMiniCartNum");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].json(), nlohmann::json::object());
    // The three answers are a server error, a count sent as text and a null. None of them is a
    // usable number, so each must leave the 7 in place, neither hiding the badge nor showing 12.
    for (auto steer : std::vector<std::function<void()>>{
             [&] { KVBrandCart::failNext(server(), "/xhr/front/trade/cart/getMiniCartNum", 5000, "busy"); },
             [&] { KVBrandCart::answerNextWithData(server(), "/xhr/front/trade/cart/getMiniCartNum", "12"); },
             [&] { KVBrandCart::answerNextWithData(server(), "/xhr/front/trade/cart/getMiniCartNum", nullptr); }}) {
        steer();
        // The wait needs one request more than before, since those of earlier rounds are still
        // recorded. The settling after it lets the answer be handled; otherwise the unchanged 7
        // would prove nothing.
        const size_t before = server().requests(KVServerHost::API, "/xhr/front/trade/cart/getMiniCartNum").size();
        fresh->updateCount();
        ASSERT_TRUE(runUntil([&] {
            return server().requests(KVServerHost::API, "/xhr/front/trade/cart/getMiniCartNum").size() > before;
        }));
        settle();
        EXPECT_FALSE(fresh->countLabel()->isHidden());
        EXPECT_EQ(fresh->countLabel()->text(), "7");
    }

    // The badge sits beyond the icon's top right, as wide as its text.
    fresh->layoutIfNeeded();
    // The label ends exactly at the view's right edge, so a wider text grows to the left and stays
    // inside the view.
    EXPECT_EQ(CGRectGetMaxX(fresh->countLabel()->frame()), QVMallShopCartView::kSide);
    EXPECT_EQ(fresh->countLabel()->frame().size.height, 12);
    ASSERT_TRUE(driver.tap(fresh));
    settle();
    ASSERT_EQ(router->opened.size(), 1u);
    EXPECT_EQ(router->opened[0].first, "shoppingcart");
    // The badge was added to the fixture's window by hand, so it is also taken out by hand.
    fresh->removeFromSuperview();
}

}  // namespace
}  // namespace malltest

/*
 * Drives the change-shop screen through its route, with the data a product page leaves in a shared
 * bridge as input and a local server answering the list request. Tests that need a list call
 * pageCalls first, then open, then wait with runUntil until the view model has items, because the
 * list arrives after the screen does. Requests, rows and cells are read only after that wait. The
 * answer to the page travels back through the bridge's callback into the fixture's answers. Cell
 * widths and parameter parsing are also checked directly, without a list request.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "QVNetworking/QVSafeBase.h"
#include "QVShop/QVChangeShopBridgeDB.h"
#include "QVShop/QVChangeShopController.h"
#include "QVShop/QVShopRegionPicker.h"
#include "ShopTestSupport.h"
#include "UIKit/KVViewRenderer.h"
#include "UIKit/UIScreen.h"

namespace {

using shoptest::env;

// Holds what one test shares with the bridge: the callback set by pageCalls writes into this
// object, so the fixture must outlive every reply.
class ChangeShopTest : public shoptest::ShopScreenTest {
protected:
    // The bridge is a shared instance that outlives the test, and its callback captures this
    // fixture. It is cleared first, while the screen environment still stands, so the next test
    // starts without page data.
    void TearDown() override {
        QVChangeShopBridgeDB::sharedInstance()->clearData();
        ShopScreenTest::TearDown();
    }
    // What a product page's call leaves behind before the route opens.
    void pageCalls(const nlohmann::json& data) {
        // Data and callback are both replaced on each call, so a test may call this again before
        // opening a second screen. The callback has to be in place before a pick, since the pick
        // is answered through it.
        auto bridge = QVChangeShopBridgeDB::sharedInstance();
        bridge->data = data;
        bridge->responseCallback = [this](const nlohmann::json& reply, const NSErrorPtr& error) {
            answers.push_back(reply);
            EXPECT_FALSE(error);
        };
    }
    // The page's store comes from the bridge, not from the URL: with 999 here and 101 in the
    // bridge, the tests expect 101 to be the selected store. The result is null when another type
    // of screen is on top, so callers check it before use.
    std::shared_ptr<QVChangeShopController> open() {
        JQRouter::instance()->pushViewControllerByUrl("zuderezado://changeshop?shopId=999");
        driver.settle();
        return topScreen<QVChangeShopController>();
    }
    // Reads the view model's list in its sorted order. The page's own store appears here only if
    // the server's answer names it, although it always has its own section in the table for these
    // page calls.
    static std::vector<std::string> listedIds(const QVChangeShopController& screen) {
        std::vector<std::string> ids;
        for (const auto& item : screen.viewModel.itemViewModels) ids.push_back(item->model->shopId);
        return ids;
    }
    std::vector<nlohmann::json> answers;
};

// The value types are mixed: provinceCode is text while cityCode is a number, and isHot is
// upper-case text. Province and city share one name, which exercises the label's shortened form.
// hasInventory 0 makes the page's store sold out.
const nlohmann::json kShanghaiPage = {{"shopId", "101"},          {"shopTel", "021-1234"},     {"hasInventory", 0},
                                      {"provinceName", "上海市"}, {"cityName", "上海市"},      {"districtName", "黄浦区"},
                                      {"provinceCode", "310000"}, {"cityCode", 310100},        {"districtCode", 310101},
                                      {"token", "jt-1"},          {"itemCode", "9001"},        {"isHot", "TRUE"}};

TEST_F(ChangeShopTest, ThePageStoreAndTheCitysStoresAreShownAndAPickAnswersThePage) {
    pageCalls(kShanghaiPage);
    auto screen = open();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(runUntil([&] { return !screen->viewModel.itemViewModels.empty(); }));
    EXPECT_EQ(screen->cityNameLabel()->text(), "上海市") << "a municipality shows its name once";

    const auto requests = env().server().requests(KVServerHost::API, "/xhr/front/mall/item/shopList");
    ASSERT_EQ(requests.size(), 1u);
    // Shows the conversion from page data to request: the text "310000" becomes the number 310000,
    // token is sent as jt, and "TRUE" becomes the boolean true.
    EXPECT_EQ(requests[0].json(), (nlohmann::json{{"province", 310000}, {"city", 310100}, {"district", 310101},
                                                  {"jt", "jt-1"}, {"itemCode", "9001"}, {"hot", true}}));
    // The list request carries the request-security header the reserve and
    // order requests carry: the key image's digest.
    const QVSafeObj key = QVSafeBase::getKey("qvinfo");
    ASSERT_TRUE(key.fileMD5);
    EXPECT_EQ(requests[0].header("QV-Info"), *key.fileMD5);

    // Two sections are expected, the page's store first and the city's stores second. The size is
    // asserted because the next lines index into the vector.
    ASSERT_EQ(screen->cellDatas.size(), 2u);
    EXPECT_EQ(screen->cellDatas[0].sectionTitle, "已选择门店");
    EXPECT_EQ(screen->cellDatas[1].sectionTitle, "附近门店");
    // indexPathForRow takes the row first and the section second, so this is the only row of the
    // page's own section.
    auto pageCell = std::dynamic_pointer_cast<QVChangeShopCell>(
        screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(pageCell);
    EXPECT_EQ(pageCell->distanceLabel->text(), "021-1234");
    // This icon marks a store without stock, so hasInventory 0 makes it visible.
    EXPECT_FALSE(pageCell->hasInventoryIcon->isHidden()) << "the page said it has no stock";
    // The tick stays hidden in the page's own section, even though the same store's entry in the
    // city list below is selected.
    EXPECT_TRUE(pageCell->selectedIcon->isHidden());
    for (const auto& item : screen->viewModel.itemViewModels) {
        if (item->model->shopId == "101") {
            EXPECT_TRUE(item->isSelected());
            EXPECT_EQ(item->model->shopTel, "021-1234") << "the page's store keeps the page's values";
        }
    }

    // Picking the page's own store still answers with its id.
    ASSERT_TRUE(driver.tap(pageCell));
    driver.settle();
    ASSERT_EQ(answers.size(), 1u);
    // The page receives a fixed success envelope with the picked id beside it. Comparing the whole
    // object also catches extra or missing keys.
    EXPECT_EQ(answers[0], (nlohmann::json{{"qv_code", 200}, {"qv_msg", ""}, {"shopId", "101"}}));
    EXPECT_FALSE(topScreen<QVChangeShopController>()) << "the screen closed";
}

TEST_F(ChangeShopTest, ACellKeepsItsStoreWhenGivenNoneAndReportsWhatItWasGiven) {
    pageCalls(kShanghaiPage);
    auto screen = open();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(runUntil([&] { return !screen->viewModel.itemViewModels.empty(); }));
    // Row 0 of section 1, the first of the city's stores.
    auto cell = std::dynamic_pointer_cast<QVChangeShopCell>(
        screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1)));
    ASSERT_TRUE(cell);
    // Both the view model and the drawn title are kept, because a rejected call must leave the two
    // unchanged together.
    const auto shown = cell->viewModel();
    const std::string title = cell->shopTitleLabel->text();
    ASSERT_FALSE(title.empty());

    // Drops reports made while the screen opened, so that the exact comparison below sees just the
    // two calls that follow.
    Bugly::resetForTesting();
    // This view model exists but has no store behind it, which the cell refuses in the same way as
    // a null view model.
    const auto storeless = std::make_shared<QVChangeShopItemViewModel>(nullptr, false);
    cell->setViewModel(storeless);
    cell->setViewModel(nullptr);
    EXPECT_EQ(cell->viewModel(), shown);
    EXPECT_EQ(cell->shopTitleLabel->text(), title);
    std::vector<std::string> messages;
    for (const auto& r : Bugly::recordedReports()) messages.push_back(r.domain);
    // The prefix takes 28 characters and the closing bracket one; with a pointer of 18 characters,
    // as on common 64-bit platforms, the text needs 47 plus the terminator. snprintf would cut a
    // longer text rather than overrun the buffer.
    char described[96];
    // The report prints the object's address, so the expected text is built from the same object,
    // which stays alive until the comparison.
    std::snprintf(described, sizeof described, "<QVChangeShopItemViewModel: %p>",
                  static_cast<const void*>(storeless.get()));
    // Comparing whole vectors checks number and order: one report for the storeless model, then
    // one for null.
    EXPECT_EQ(messages,
              (std::vector<std::string>{"QVChangeShopCell setViewModel error! viewModel = " + std::string(described),
                                        "QVChangeShopCell setViewModel error! viewModel = (null)"}));

    // The title gives way to the tick or the badge on its line.
    const CGFloat wide = QVChangeShopCell::titleLabelMaxWidth(0), narrow = QVChangeShopCell::titleLabelMaxWidth(1);
    EXPECT_EQ(wide, UIScreen::mainScreen()->bounds().size.width - 63);
    EXPECT_EQ(narrow, wide - 28);
    // A long name is cut to the space available: wide with no icon, narrow when the store is
    // either selected or sold out. The short name must keep its own width even with both
    // conditions set, and an empty name takes no width.
    struct Case {
        const char* name;
        bool selected;
        int32_t inventory;
        CGFloat width;  // < 0: the name's own, narrower than `narrow`
    } cases[] = {
        {"澜岫生活超长名称门店澜岫生活超长名称门店澜岫生活超长名称门店", false, 1, wide},
        {"澜岫生活超长名称门店澜岫生活超长名称门店澜岫生活超长名称门店", true, 1, narrow},
        {"澜岫生活超长名称门店澜岫生活超长名称门店澜岫生活超长名称门店", false, 0, narrow},
        {"外滩店", true, 0, -1},
        {"", false, 1, 0},
    };
    for (const auto& c : cases) {
        auto shop = std::make_shared<QVShopInfoModel>();
        shop->name = c.name;
        shop->hasInventory = c.inventory;
        const auto item = std::make_shared<QVChangeShopItemViewModel>(shop, c.selected);
        // The width is computed from the view model alone, so no cell has to be laid out for these
        // cases.
        const CGFloat width = QVChangeShopCell::titleLabelWidthWithModel(item);
        // A negative width is a marker, not a measurement. The short name's exact width depends on
        // the font, so only its range is checked, whereas limits and the empty name are compared
        // exactly.
        if (c.width >= 0) {
            EXPECT_EQ(width, c.width) << c.name << " selected " << c.selected << " stock " << c.inventory;
        } else {
            EXPECT_GT(width, 0) << c.name;
            EXPECT_LT(width, narrow) << c.name;
        }
    }
}

// Nothing is put into the bridge here, so there is no province or city to ask for. The screen must
// skip the request, show its empty view and report the gap.
TEST_F(ChangeShopTest, WithoutAPageCallNothingIsAskedAndTheEmptyViewShows) {
    auto screen = open();
    ASSERT_TRUE(screen);
    driver.settle();
    EXPECT_TRUE(env().server().requests(KVServerHost::API, "/xhr/front/mall/item/shopList").empty());
    EXPECT_FALSE(screen->noDataErrorView()->isHidden());
    EXPECT_TRUE(driver.findByText("抱歉，您所在城市暂无可售门店~"));
    bool reported = false;
    // rfind with position 0 is a starts-with test: it matches only at the beginning, so whatever
    // the report appends after this sentence does not matter.
    for (const auto& r : Bugly::recordedReports()) reported |= r.domain.rfind("商详切换门店，前端未提供省市区。", 0) == 0;
    EXPECT_TRUE(reported);

    // Covers a selection with no cell behind it: the screen must take the null pointer without
    // failing, and no answer may be recorded.
    screen->onCellSelected(nullptr);
    driver.settle();
    EXPECT_TRUE(answers.empty());
}

// Covers both orderings in turn on two separate screens. An unranked answer is sorted by stock and
// then by the page's district; a ranked answer is sorted by rankValue alone.
TEST_F(ChangeShopTest, UnrankedStoresGoByStockThenThePagesDistrictAndAllSoldOutShowsTheBubble) {
    const nlohmann::json hangzhouPage = {{"shopId", "201"}, {"hasInventory", 1}, {"provinceName", "浙江省"},
                                         {"cityName", "杭州市"}, {"provinceCode", 330000}, {"cityCode", 330100},
                                         {"districtCode", 330102}};
    // 202 first in the answer, 999/777 unknown to the shops file, 42 not an id.
    pageCalls(hangzhouPage);
    // Only 202 and 201 survive: 777 has no known store, 42 is a number rather than text, and the
    // last entry is no object. The answer gives 201 a stock of 0, so if that value stood, 202
    // would come first.
    KVBrandShop::setChangeShopList(env().server(), nlohmann::json::parse(R"({"isRanked": false, "shops": [
        {"shopId": "202", "hasInventory": 1}, {"shopId": "777", "hasInventory": 1}, {"shopId": "201", "hasInventory": 0},
        {"shopId": 42}, "junk"]})"));
    auto screen = open();
    ASSERT_TRUE(runUntil([&] { return !screen->viewModel.itemViewModels.empty(); }));
    // 201 is the page's store: it takes the page's stock (1) and, in the
    // page's district, goes first among equals in stock.
    EXPECT_EQ(listedIds(*screen), (std::vector<std::string>{"201", "202"}));
    // One store in stock is enough to keep the sold-out bubble hidden.
    EXPECT_TRUE(screen->bubbleView()->isHidden());
    // The first screen is removed before the second opens, so open() returns a new screen whose
    // list starts empty and the wait below really waits.
    JQRouter::instance()->popViewControllerAnimated(false);
    driver.settle();

    pageCalls(kShanghaiPage);
    // Ranks 3, 1 and 2 for 102, 103 and 104 sort upwards to 103, 104, 102. None of the entries has
    // hasInventory, and an absent value counts as no stock, which brings up the bubble.
    KVBrandShop::setChangeShopList(env().server(), nlohmann::json::parse(R"({"isRanked": true, "shops": [
        {"shopId": "102", "rankValue": 3}, {"shopId": "103", "rankValue": 1}, {"shopId": "104", "rankValue": 2}]})"));
    screen = open();
    ASSERT_TRUE(runUntil([&] { return !screen->viewModel.itemViewModels.empty(); }));
    EXPECT_EQ(listedIds(*screen), (std::vector<std::string>{"103", "104", "102"}));
    EXPECT_FALSE(screen->bubbleView()->isHidden()) << "no listed store has stock";
}

TEST_F(ChangeShopTest, AnotherCityOfTheProvinceIsAskedForWithoutThePagesDistrict) {
    // hasInventory is text here and is expected as the number 1 in the selected store. isHot is a
    // real boolean, which does not count as hot, unlike the text "TRUE" in the Shanghai data.
    pageCalls({{"shopId", "201"}, {"hasInventory", "1"}, {"provinceName", "浙江省"}, {"cityName", "杭州市"},
               {"provinceCode", 330000}, {"cityCode", 330100}, {"districtCode", 330102}, {"isHot", true}});
    auto screen = open();
    ASSERT_TRUE(runUntil([&] { return !screen->viewModel.itemViewModels.empty(); }));
    // The two names differ, so both are shown joined together.
    EXPECT_EQ(screen->cityNameLabel()->text(), "浙江省杭州市");
    EXPECT_EQ(env().server().requests(KVServerHost::API, "/xhr/front/mall/item/shopList")[0].json()["hot"], false)
        << "only the text \"true\" counts";
    ASSERT_TRUE(screen->viewModel.selectedItemViewModel);
    EXPECT_EQ(screen->viewModel.selectedItemViewModel->model->hasInventory, 1);

    screen->showCities();
    ASSERT_TRUE(QVShopRegionPicker::isOpen());
    EXPECT_EQ(QVShopRegionPicker::presetProvince(), "浙江省");
    // The city code is handed over with the names, and the second request sends it as its city.
    QVShopRegionPicker::confirm("浙江省", "宁波市", 330200);
    // Hangzhou's stores already fill the list, so waiting for a non-empty list would end at once.
    // The wait needs both the second request and the new city's only store.
    ASSERT_TRUE(runUntil([&] {
        return env().server().requests(KVServerHost::API, "/xhr/front/mall/item/shopList").size() == 2 &&
               listedIds(*screen) == std::vector<std::string>{"301"};
    }));
    const auto second = env().server().requests(KVServerHost::API, "/xhr/front/mall/item/shopList")[1].json();
    EXPECT_EQ(second["city"], 330200);
    // District 330102 belongs to the page's city, so it must not be sent with another one; 0
    // stands for no district.
    EXPECT_EQ(second["district"], 0);
    EXPECT_EQ(screen->cityNameLabel()->text(), "浙江省宁波市");
}

TEST_F(ChangeShopTest, PageParametersOfTheWrongTypeCountAsAbsent) {
    // The rejected cases are a zero province code, a missing one, a name that is a number, an
    // empty city name, and data that is no object. The accepted case shows the tolerance for
    // codes: the text "330000" and the floating value 330100.0 both count.
    struct Case {
        nlohmann::json data;
        bool usable;
    } cases[] = {
        {{{"provinceName", "浙江省"}, {"cityName", "杭州市"}, {"provinceCode", "0"}, {"cityCode", 330100}}, false},
        {{{"provinceName", "浙江省"}, {"cityName", "杭州市"}, {"cityCode", 330100}}, false},
        {{{"provinceName", 33}, {"cityName", "杭州市"}, {"provinceCode", 330000}, {"cityCode", 330100}}, false},
        {{{"provinceName", "浙江省"}, {"cityName", ""}, {"provinceCode", 330000}, {"cityCode", 330100}}, false},
        {{{"provinceName", "浙江省"}, {"cityName", "杭州市"}, {"provinceCode", "330000"}, {"cityCode", 330100.0}}, true},
        {"not an object", false},
    };
    for (const auto& c : cases) {
        // A new model for each case, so a code accepted earlier cannot linger and hide a
        // rejection.
        QVChangeShopViewModel model;
        EXPECT_EQ(model.generateProvinceCityDistrict(c.data), c.usable) << c.data.dump();
        // Rejection leaves no partial result: most rejected cases carry a valid cityCode of
        // 330100, yet the selected code must remain 0.
        EXPECT_EQ(model.selectedCityCode, c.usable ? 330100 : 0);
    }
}

TEST_F(ChangeShopTest, NearbyStoresAreRecordedOnceWhenShownAndWhenPicked) {
    // Created before the screen opens, because the show events are sent while the rows are first
    // laid out.
    shoptest::RecordedShopEvents recorded;
    pageCalls(kShanghaiPage);
    auto screen = open();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(runUntil([&] { return !screen->viewModel.itemViewModels.empty(); }));
    driver.settle();
    ASSERT_EQ(screen->cellDatas.size(), 2u);
    std::vector<std::string> shown;
    for (const auto& e : recorded.events)
        if (e.rfind("show_changeshop_shop ", 0) == 0) shown.push_back(e);
    ASSERT_FALSE(shown.empty());
    // std::unique removes only neighbouring duplicates, so the copy is sorted first. If one store
    // had been recorded twice, the copy would end up shorter than shown.
    std::vector<std::string> unique = shown;
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    EXPECT_EQ(unique.size(), shown.size()) << "once per store";
    // Reloading lays the same rows out again, and a store already recorded must not be counted a
    // second time.
    screen->tableView()->reloadData();
    screen->tableView()->layoutIfNeeded();
    EXPECT_EQ(recorded.count(shown.front()), 1);

    auto nearbyCell = screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1));
    ASSERT_TRUE(nearbyCell);
    // Row 0 of the second section shows the first item of the list, so this is the id the click
    // event has to carry.
    const std::string nearbyId = screen->viewModel.itemViewModels.at(0)->model->shopId;
    ASSERT_TRUE(driver.tap(nearbyCell));
    driver.settle();
    std::vector<std::string> taps;
    for (const auto& e : recorded.events)
        if (e.rfind("click_changeshop_shop", 0) == 0) taps.push_back(e);
    // The exact comparison requires a single click event, with no second one from the same tap.
    EXPECT_EQ(taps, std::vector<std::string>{"click_changeshop_shop " + nearbyId});
}

}  // namespace

// What the member sees of the city bar, the sold-out bubble and the section
// headers when every store of the city is sold out.
TEST_F(ChangeShopTest, TheCityBarBubbleAndHeadersAreLaidOutAsTheirOwnViews) {
    pageCalls(kShanghaiPage);
    // A single store without hasInventory counts as sold out, so the bubble is shown, and the
    // table still has both of its sections.
    KVBrandShop::setChangeShopList(env().server(), nlohmann::json::parse(R"({"isRanked": true, "shops": [
        {"shopId": "102", "rankValue": 1}]})"));
    auto screen = open();
    ASSERT_TRUE(runUntil([&] { return !screen->viewModel.itemViewModels.empty(); }));
    driver.settle();

    const auto bar = screen->shopSwitchView();
    EXPECT_EQ(bar->frame().size.height, QVCitySwitchView::viewHeight());
    // The bar's parts share one centre line at 22: the pin gives 14.5 + 15 / 2, the arrow below
    // gives 19.5 + 5 / 2, and the name is checked against 22 directly.
    EXPECT_EQ(bar->lbsImageView()->frame(), CGRectMake(15, 14.5, 15, 15));
    const CGRect name = bar->cityNameLabel()->frame();
    // The pin ends at 15 + 15 = 30, and a gap of 4 puts the name at 34.
    EXPECT_EQ(name.origin.x, 34);
    EXPECT_DOUBLE_EQ(name.origin.y + name.size.height / 2, 22);
    EXPECT_EQ(bar->dropdownImageView()->frame(), CGRectMake(CGRectGetMaxX(name) + 4, 19.5, 9, 5))
        << "the arrow follows the name";

    const auto bubble = screen->bubbleView();
    ASSERT_FALSE(bubble->isHidden());
    EXPECT_EQ(bubble->frame().origin.x, 35);
    EXPECT_DOUBLE_EQ(bubble->frame().origin.y, CGRectGetMaxY(bar->frame()) - 8.5) << "the arrow overlaps the bar";
    // The height is the 8.5-point arrow plus the 40-point box, which is why the box starts at 8.5
    // inside the bubble.
    EXPECT_EQ(bubble->frame().size.height, 48.5);
    EXPECT_DOUBLE_EQ(bubble->frame().size.width, bubble->msgLabel()->frame().size.width + 30);
    EXPECT_EQ(bubble->bgView()->frame(), CGRectMake(0, 8.5, bubble->frame().size.width, 40));
    // The arrow's tip column is dark above the box; beside the arrow the bar shows through.
    const auto picture = KVRenderView(bubble, 1);
    ASSERT_TRUE(picture);
    // At scale 1 a pixel equals a point, so both samples lie above the box, whose top is at 8.5.
    // One falls inside the arrow and the other to its right.
    const KVRGBA inArrow = picture->pixelAt(20, 6), besideArrow = picture->pixelAt(40, 4);
    EXPECT_GT(inArrow.a, 100) << "the arrow is drawn";
    EXPECT_EQ(besideArrow.a, 0) << "nothing is drawn beside the arrow";

    auto headerTitles = std::vector<std::string>{};
    // The headers are requested from the screen directly, so the check does not depend on which of
    // them the table has on display.
    for (long section = 0; section < static_cast<long>(screen->cellDatas.size()); ++section) {
        auto header = std::dynamic_pointer_cast<QVChangeShopHeaderView>(
            screen->tableViewViewForHeaderInSection(screen->tableView().get(), section));
        ASSERT_TRUE(header) << "section " << section;
        headerTitles.push_back(header->titleLabel()->text());
        // The label gets its frame during layout, so layout is forced before the frame is read.
        header->layoutIfNeeded();
        EXPECT_EQ(header->titleLabel()->frame().origin.x, 15);
    }
    EXPECT_EQ(headerTitles, (std::vector<std::string>{"已选择门店", "附近门店"}));
}

/*
 * Drives the select-shop screen from its route to the reserve page, with a simulated location and
 * a local server standing behind both the CDN and API hosts. The usual path is open, then listed,
 * which waits for the table; after that rows, cells and the recorded requests can be read.
 * Location, server answers and faults have to be set before the screen that should meet them
 * opens. Reserving pushes a test page that keeps its query, so the handed-over shop and item can
 * be compared. Some tests open several screens in a row and pop each one first.
 */
#include <gtest/gtest.h>

#include "LocalServer/KVBrandReservationServer.h"
#include "QVShop/QVSelectShopController.h"
#include "QVShop/QVShopRegionPicker.h"
#include "ShopTestSupport.h"
#include "UIKit/UIButton.h"

// The page class comes from the shared support header, but its registration and route stand in
// this source file, since in the header they would be repeated by each file that includes it.
OBJC_REGISTER(ShopTestReservePage);
LW_EXPORT_ROUTE(ShopTestReservePage);

namespace {

using shoptest::env;

// The helpers work on the rows the screen has built, so most tests check what is listed rather
// than the raw server answer.
class SelectShopTest : public shoptest::ShopScreenTest {
protected:
    // The default query names session 12 and item 9001, the same pair that appears in the keys
    // given to setSessionList. A test for another item passes its own query.
    std::shared_ptr<QVSelectShopController> open(const std::string& query = "?sessionId=12&itemId=9001") {
        JQRouter::instance()->pushViewControllerByUrl(std::string("zuderezado://selectshop") + query);
        driver.settle();
        auto screen = topScreen<QVSelectShopController>();
        return screen;
    }
    static std::vector<std::string> shownIds(const QVSelectShopController& screen) {
        std::vector<std::string> ids;
        for (const auto& row : screen.rows()) ids.push_back(row->shopInfoModel->shopId);
        return ids;
    }
    // The table may not exist yet while the screen is loading, so the pointer is tested before its
    // visibility. A result of true only means that a list is showing, not that it is the newest
    // one.
    bool listed(const std::shared_ptr<QVSelectShopController>& screen) {
        return runUntil([&] { return screen->tableView() && !screen->tableView()->isHidden(); });
    }
};

TEST_F(SelectShopTest, ALocatedMemberSeesTheCityOfTheNearestShopByDistance) {
    auto screen = open();
    ASSERT_TRUE(screen);
    // The two parameters are kept differently: sessionId becomes a number, while itemId stays
    // text.
    EXPECT_EQ(screen->sessionId, 12);
    EXPECT_EQ(screen->itemId, "9001");
    ASSERT_TRUE(listed(screen));
    EXPECT_EQ(screen->selectedProvince, "上海市");
    EXPECT_EQ(screen->selectedCity, "上海市");
    EXPECT_EQ(shownIds(*screen), (std::vector<std::string>{"101", "102", "103", "104"}));
    EXPECT_EQ(screen->addressView()->text(), "上海市") << "a municipality shows its name once";
    EXPECT_TRUE(driver.findByText("外滩店"));
    EXPECT_TRUE(driver.findByText("距离1.1km"));

    // The CDN was asked (the member is not in group 1), with the province
    // as an encoded path segment, and the counts followed.
    const auto lists = requestsUnder(KVServerHost::CDN, "/qv-backend/xhr/front/mall/shop/list/slim/v3/12/上海市/9001/");
    EXPECT_EQ(lists.size(), 1u);
    EXPECT_TRUE(requestsUnder(KVServerHost::API, "/xhr/front/mall/shop/list/slim/").empty());
    // The counts have their own answer, which may arrive after the list is already visible, so
    // they get their own wait.
    EXPECT_TRUE(runUntil([&] { return screen->reservationCountListModel != nullptr; }));
}

TEST_F(SelectShopTest, ARegionChosenInTheBarListsItsShopsInRankOrderWithoutALocation) {
    // Denied before the screen opens, so that it starts without a position and asks for a region
    // instead.
    KVLocationSimulator::setAuthorizationStatus(kCLAuthorizationStatusDenied);
    auto screen = open();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(runUntil([&] { return driver.findByText("定位服务尚未开启") != nullptr; }));
    EXPECT_TRUE(screen->tableView()->isHidden());
    EXPECT_FALSE(screen->isLocationSuccess);

    screen->addressView()->clickAddressView();
    ASSERT_TRUE(QVShopRegionPicker::isOpen());
    QVShopRegionPicker::confirm("浙江省", "杭州市");
    ASSERT_TRUE(listed(screen));
    EXPECT_EQ(screen->addressView()->text(), "浙江省杭州市");
    // The size is asserted because the next line reads both rows by index.
    ASSERT_EQ(screen->rows().size(), 2u);
    // Less-or-equal lets two shops share a rank; only a falling rank would break the order.
    EXPECT_LE(screen->rows()[0]->shopInfoModel->rankValue, screen->rows()[1]->shopInfoModel->rankValue);
    for (const auto& row : screen->rows()) EXPECT_FALSE(row->isLocationSuccess) << "no distance shown";
}

TEST_F(SelectShopTest, PickingAnotherCityOfTheLocatedProvinceSwitchesToRankOrder) {
    KVLocationSimulator::setFix(CLLocationCoordinate2D{30.2741, 120.1551});
    CLPlacemark place;
    place.country = "中国";
    place.administrativeArea = "浙江省";
    place.locality = "杭州市";
    KVLocationSimulator::setPlacemark(place);
    auto screen = open();
    ASSERT_TRUE(listed(screen));
    EXPECT_EQ(screen->selectedCity, "杭州市");
    EXPECT_EQ(shownIds(*screen), (std::vector<std::string>{"201", "202"})) << "nearest first";

    // A choice within the located province still replaces the located city, and from then on the
    // screen treats the place as chosen by hand.
    screen->didSelectProvinceCity("浙江省", "宁波市");
    // The table is already visible with Hangzhou's two shops, so listed() would return at once.
    // The drop from two rows to one shows that the new city has arrived.
    ASSERT_TRUE(runUntil([&] { return screen->rows().size() == 1; }));
    EXPECT_EQ(shownIds(*screen), (std::vector<std::string>{"301"}));
    EXPECT_TRUE(screen->isManualSelectedProvinceCity);
}

TEST_F(SelectShopTest, AFailedCDNListIsAskedOnceOfTheAPIAndThenShowsTheFailure) {
    // The same failure is set on both hosts. With the CDN alone failing, the API would answer the
    // retry and the failure view would never be reached.
    KVServerFault fault;
    fault.httpStatus = 500;
    env().server().setFault(KVServerHost::CDN, "GET", "*", fault);
    env().server().setFault(KVServerHost::API, "GET", "*", fault);
    auto screen = open();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(runUntil([&] { return driver.findByText("查询失败，烦请重新尝试~") != nullptr; }));
    // One request on each host shows the whole path: the CDN fails, the API is tried once in its
    // place, and its failure ends the attempt without another round.
    EXPECT_EQ(requestsUnder(KVServerHost::CDN, "/qv-backend/xhr/front/mall/shop/list/slim/v3/").size(), 1u);
    EXPECT_EQ(requestsUnder(KVServerHost::API, "/xhr/front/mall/shop/list/slim/v3/").size(), 1u);
    EXPECT_TRUE(screen->tableView()->isHidden());
    EXPECT_FALSE(Bugly::recordedReports().empty());
}

// Answers the app cannot use end in the Part's views, never in a crash or
// in a shop the answer did not name.
TEST_F(SelectShopTest, MalformedListAnswersShowAnErrorOrEmptyView) {
    // An answer that is no object counts as a failed query. An object whose shops is not a list
    // counts as an empty one, and in the last case the null id, the id 555 and the bare number
    // each yield no row, so the empty view appears there too.
    struct Case {
        nlohmann::json data;
        const char* shown;
    } cases[] = {
        {"oops", "查询失败，烦请重新尝试~"},
        {{{"shops", "x"}, {"items", 3}}, "当前地址暂无可申购门店，\n请切换地址重试"},
        {{{"shops", nlohmann::json::array({{{"shopId", nullptr}}, {{"shopId", "555"}}, 7})}},
         "当前地址暂无可申购门店，\n请切换地址重试"},
    };
    for (const auto& c : cases) {
        // The key is made of session, province and item, in the order of the list request's path.
        KVBrandShop::setSessionList(env().server(), "12/上海市/9001", c.data);
        auto screen = open();
        ASSERT_TRUE(screen);
        EXPECT_TRUE(runUntil([&] {
            // Finding the text is not enough, because a view can exist while it or its container
            // is hidden. Both are checked, and a missing view ends the test before it is used.
            auto view = driver.findByText(c.shown);
            return view && !view->isHidden() && !view->superview()->isHidden();
        })) << c.data.dump();
        EXPECT_TRUE(screen->rows().empty());
        JQRouter::instance()->popViewControllerAnimated(false);
        driver.settle();
        // Each case asks for the same URL. Without emptying the cache, the next screen could be
        // given the previous case's answer instead of the new one.
        NSURLCache::sharedURLCache()->removeAllCachedResponses();
    }
}

TEST_F(SelectShopTest, AShopBeyondTheItemsDistanceLimitCannotBeReserved) {
    // The limit is 5: shop 101 lies within it at 1.1 km, and 103 lies beyond. Only 101 names the
    // item with a stock of its own, while the title stands in the separate items list.
    KVBrandShop::setSessionList(env().server(), "12/上海市/9001", nlohmann::json::parse(R"({
        "shops": [{"shopId": "101", "items": [{"itemId": "9001", "inventory": 3}]}, {"shopId": "103"}],
        "items": [{"itemId": "9001", "title": "典藏", "areaLimit": 5, "areaLimitTag": true}]})"));
    auto screen = open();
    ASSERT_TRUE(listed(screen));
    ASSERT_EQ(shownIds(*screen), (std::vector<std::string>{"101", "103"}));
    EXPECT_FALSE(screen->rows()[0]->beyondAreaLimit());
    EXPECT_TRUE(screen->rows()[1]->beyondAreaLimit());
    EXPECT_TRUE(driver.findByText("超出申购距离"));
    EXPECT_TRUE(driver.findByText("投放量")) << "101 carries the item";

    // Reserving at 101, in the located province, opens the reserve screen at once.
    auto cell = [&](long row) {
        return std::dynamic_pointer_cast<QVSelectShopInfoCell>(
            screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)));
    };
    ASSERT_TRUE(cell(0) && cell(1));
    auto first = cell(0)->infoView()->reserveBtn;
    auto second = cell(1)->infoView()->reserveBtn;
    EXPECT_EQ(cell(1)->infoView()->distanceL->text(), "超出申购距离");
    // A shop beyond the limit stays in the list, but its button is disabled and the distance label
    // gives the reason.
    EXPECT_FALSE(second->isEnabled());
    ASSERT_TRUE(driver.tap(first));
    driver.settle();
    auto reserve = topScreen<ShopTestReservePage>();
    ASSERT_TRUE(reserve);
    EXPECT_EQ(reserve->query["sessionId"], 12);
    EXPECT_EQ(reserve->query["shop"]["shopId"], "101");
    EXPECT_EQ(reserve->query["item"]["itemId"], "9001");
    // The item handed over is joined from two places in the answer: inventory 3 comes from the
    // shop's entry and the title from the list's items.
    EXPECT_EQ(reserve->query["item"]["inventory"], 3);
    EXPECT_EQ(reserve->query["item"]["title"], "典藏");
}

// The list's item is the one the day's reservation offers: the reserve
// screen must show the title, picture and price the records and the cashier
// later show and charge, and the one piece a member reserves.
TEST_F(SelectShopTest, TheListedItemIsTheDaysItemAsTheReservationServerOffersIt) {
    // Two items are set so that taking the first one instead of looking up the id would show: 2477
    // differs in title, picture and price.
    KVBrandReservation::setItems(env().server(), nlohmann::json::parse(R"([
        {"itemCode": "2477", "title": "别的酒", "pictureV2": "https://cdn.example/other.jpg", "price": "99.00"},
        {"itemCode": "2478", "title": "典藏酒 500ml", "pictureV2": "https://cdn.example/reservation-1.jpg",
         "price": "1499.00"}])"));
    // Read back from the reservation server, so the comparisons below use what it really offers
    // rather than a second copy of the literals.
    const nlohmann::json day = KVBrandReservation::item(env().server(), "2478");
    ASSERT_TRUE(day.is_object());
    EXPECT_EQ(day["title"], "典藏酒 500ml");
    auto screen = open("?sessionId=12&itemId=2478");
    ASSERT_TRUE(listed(screen));
    std::shared_ptr<UIButton> reserveButton;
    // Stops at the first usable shop. A row without a cell is passed over, so the cell is tested
    // before its button.
    for (long row = 0; row < static_cast<long>(screen->rows().size()) && !reserveButton; ++row) {
        auto cell = std::dynamic_pointer_cast<QVSelectShopInfoCell>(
            screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)));
        // A shop that carries the item and may be reserved at.
        if (cell && cell->infoView()->reserveBtn->isEnabled() && screen->rows()[row]->shopInfoModel->itemWithId("2478"))
            reserveButton = cell->infoView()->reserveBtn;
    }
    ASSERT_TRUE(reserveButton) << "no shop of the list carries the item";
    ASSERT_TRUE(driver.tap(reserveButton));
    driver.settle();
    auto reserve = topScreen<ShopTestReservePage>();
    ASSERT_TRUE(reserve);
    ASSERT_TRUE(reserve->query.contains("item"));
    const auto& item = reserve->query["item"];
    EXPECT_EQ(item["itemId"], "2478");
    EXPECT_EQ(item["title"], day["title"]);
    EXPECT_EQ(item["price"], day["price"]);
    // The picture changes its key on the way, from pictureV2 to picUrl, while the title and price
    // keep theirs.
    EXPECT_EQ(item["picUrl"], day["pictureV2"]);
    EXPECT_EQ(item["count"], 1);
}

TEST_F(SelectShopTest, WithoutAPlaceTheServerNamesTheProvinceAndAFailedQueryFallsBackToTheCachedOne) {
    // A position without a place name: the screen knows where the member is but not the province,
    // so it has to ask the server.
    KVLocationSimulator::setPlacemark(std::nullopt);
    auto screen = open();
    ASSERT_TRUE(listed(screen));
    EXPECT_EQ(screen->selectedProvince, "上海市");
    const auto queries = requestsUnder(KVServerHost::API, "/xhr/front/api/geo/province/query");
    ASSERT_EQ(queries.size(), 1u);
    // The request carries the position itself. A floating value is compared within a tiny
    // tolerance, not for exact equality.
    EXPECT_NEAR(queries[0].json()["lat"].get<double>(), 31.2304, 1e-9);
    JQRouter::instance()->popViewControllerAnimated(false);
    driver.settle();

    // A province answer without a name is not usable: the cached province
    // (this member's, saved above) is taken.
    KVBrandShop::setProvinceAnswer(env().server(), {{"provinceName", 5}});
    screen = open();
    ASSERT_TRUE(listed(screen));
    EXPECT_EQ(screen->selectedProvince, "上海市");
    for (const auto& report : Bugly::recordedReports()) {
        // The member's latitude must not appear in any report, including the one about a failed
        // province query.
        EXPECT_EQ(report.domain.find("31.2304"), std::string::npos) << report.domain;
    }

    // No cached province: the location-failed view.
    QVStorageConfig::sharedInstance()->setPrefixKey(std::string("10009"));
    JQRouter::instance()->popViewControllerAnimated(false);
    driver.settle();
    screen = open();
    EXPECT_TRUE(runUntil([&] { return driver.findByText("获取位置失败") != nullptr; }));
    EXPECT_TRUE(screen->rows().empty());
}

TEST_F(SelectShopTest, EachShopsRowIsRecordedOncePerListAndTheBarAndReserveTapsAreRecorded) {
    // Has to exist before the screen opens, because the bar and the rows record their show events
    // during the first layout.
    shoptest::RecordedShopEvents recorded;
    auto screen = open();
    ASSERT_TRUE(listed(screen));
    EXPECT_EQ(recorded.count("show_selectshop_selectcity"), 1);
    for (const char* id : {"101", "102", "103", "104"})
        EXPECT_EQ(recorded.count(std::string("show_selectshop_reserv ") + id), 1) << id;

    // The same list laid out again records nothing new.
    const size_t before = recorded.events.size();
    screen->tableView()->reloadData();
    screen->tableView()->layoutIfNeeded();
    // Lets work started by the new layout finish, so a late event would still be counted.
    driver.runUntilIdle();
    EXPECT_EQ(recorded.events.size(), before);

    auto cell = std::dynamic_pointer_cast<QVSelectShopInfoCell>(
        screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(cell);
    ASSERT_TRUE(driver.tap(cell->infoView()->reserveBtn));
    driver.settle();
    // Row 0 is the nearest shop, 101, and the event carries that id.
    EXPECT_EQ(recorded.count("click_selectshop_reserv 101"), 1);
    // Closes the reserve page, so the select-shop screen is on top again before its bar is used.
    JQRouter::instance()->popViewControllerAnimated(false);
    driver.settle();

    screen->addressView()->clickAddressView();
    EXPECT_EQ(recorded.count("click_selectshop_selectcity"), 1);
    QVShopRegionPicker::confirm("浙江省", "杭州市");
    // The first list has four rows and Hangzhou's has two, so the count tells the new list from
    // the old one.
    ASSERT_TRUE(runUntil([&] { return screen->rows().size() == 2; }));
    driver.settle();
    EXPECT_EQ(recorded.count("show_selectshop_reserv 201") + recorded.count("show_selectshop_reserv 202"), 2)
        << "a new list records its rows";

}

}  // namespace

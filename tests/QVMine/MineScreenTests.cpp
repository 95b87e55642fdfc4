// The mine tab driven as a person would: what a logged-in member sees from
// the server, the defaults before any answer, the shortcuts, services, coin
// card and header taps, the avatar notification, the per-member cache, and
// answers the tab cannot use.
#include <mutex>

#include "QVUser/QVUserManager.h"
#include "MineTestSupport.h"

#include "Foundation/NSLog.h"
#include "UIKit/KVLayout.h"

#include "QVMine/Classes/Cells/QVMineCardCells.h"
#include "QVMine/Classes/Cells/QVMineInfoCell.h"
#include "QVMine/Classes/Cells/QVMineOrderCell.h"

namespace minetest {
namespace {

// Opens the mine tab through the router against the local server and compares its view models,
// cells, recorded events, opened addresses and stored answers. A test first steers what the server
// will answer, then calls open(), which pushes the screen and lets the fetches land; steering
// later would miss the first fetch. Taps are checked through the router's record, which is cleared
// before each tap so that it holds that tap's result alone. Later fetches are started by
// viewWillAppear or configData and awaited by comparing request counts.
class MineScreenTest : public MineTest {
protected:
    // Opens the tab and waits until the four fetches have answered.
    std::shared_ptr<QVMineController> open() {
        // Taken before the push, because the screen fetches as it appears. Comparing with this
        // number lets open() be called several times in one test, when earlier requests are still
        // in the log.
        const size_t before = calls(KVBrandMine::kServicePath);
        JQRouter::instance()->pushViewControllerByUrl(QVMineController::kURLPath);
        std::shared_ptr<QVMineController> screen;
        // The assignment inside the condition keeps the screen found by the last poll. If the push
        // never lands the result stays null, which is why the callers assert it first.
        waitFor([&] { return (screen = topScreen<QVMineController>()) != nullptr; });
        driver.runUntilIdle();
        // A counted request has only reached the server; the settle() after it gives the answers
        // time to come back and the rows time to be rebuilt.
        waitFor([&] { return calls(KVBrandMine::kServicePath) > before; });
        settle();
        return screen;
    }

    template <class T>
    std::shared_ptr<T> row() const {
        // Gives the first view of the type in the tree, or null when the row is not on the screen.
        return driver.findFirst<T>();
    }
    std::shared_ptr<QVMineOrderItemCell> orderItem(const std::string& title) const {
        return driver.findFirst<QVMineOrderItemCell>([&](const QVMineOrderItemCell& cell) {
            // The search hands out const cells while titleLabel() is not const, hence the cast;
            // nothing is changed through it.
            return const_cast<QVMineOrderItemCell&>(cell).titleLabel()->text() == title;
        });
    }
    std::vector<std::string> orderTitles(const std::shared_ptr<QVMineController>& screen) {
        std::vector<std::string> titles;
        // Read from the view model and not from the cells, so the list does not depend on what is
        // laid out. An entry without a title shows up as an empty string instead of being skipped,
        // which keeps the positions.
        for (const auto& item : screen->viewModel()->mineOrderCellModel()->models) titles.push_back(item->model.title.value_or(""));
        return titles;
    }
    std::vector<std::string> serviceNames(const std::shared_ptr<QVMineController>& screen) {
        std::vector<std::string> names;
        for (const auto& item : screen->viewModel()->mineServiceCellModel()->models) names.push_back(item->model.name.value_or(""));
        return names;
    }
    std::string picture(const std::string& name) const { return (kvtest::pictureDir("QVMine") / name).string(); }
};

TEST_F(MineScreenTest, AMemberSeesTheHeaderCountsCoinsAndServicesFromTheServer) {
    // The keys are order types: "1" is 待付款 and "3" is 待提货. One count of one character and one of
    // two are chosen to get both badge shapes checked below.
    KVBrandMine::setOrderCounts(server(), token(), {{"1", "2"}, {"3", "12"}});
    auto screen = open();
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->viewModel()->cellModels().size(), 4u);

    // Header: the name and status the user information refresh brought.
    auto header = row<QVMineInfoCell>();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->nameLabel()->text(), "澜岫会员");
    EXPECT_EQ(header->authorizationLabel()->attributedText()->string(), "已实名");
    // The width is compared with the cell's own constant, which applies to the verified status
    // alone; the other statuses are sized without a width constraint.
    EXPECT_EQ(header->authorizationLabel()->frame().size.width, QVMineInfoCell::kVerifiedStatusWidth);
    EXPECT_EQ(header->authorizationLabel()->layer()->borderWidth(), 1);
    EXPECT_EQ(header->frame().size.height, 158);

    // Orders: the server's entries with their counts; icons from addresses.
    EXPECT_EQ(orderTitles(screen), (std::vector<std::string>{"待付款", "待提货", "待收货", "待评价", "全部订单"}));
    auto toPay = orderItem("待付款");
    auto toPickUp = orderItem("待提货");
    ASSERT_TRUE(toPay && toPickUp);
    EXPECT_FALSE(toPay->countLabel()->isHidden());
    EXPECT_EQ(toPay->countLabel()->text(), "2");
    EXPECT_EQ(toPay->countLabel()->frame().size.width, 14) << "one character: a circle";
    EXPECT_EQ(toPickUp->countLabel()->text(), "12");
    EXPECT_GT(toPickUp->countLabel()->frame().size.width, 14) << "two characters: a pill";
    EXPECT_TRUE(orderItem("待收货")->countLabel()->isHidden());
    EXPECT_TRUE(orderItem("全部订单")->countLabel()->isHidden());
    EXPECT_FALSE(orderItem("全部订单")->verticalSeperatedLine()->isHidden());
    EXPECT_TRUE(toPay->verticalSeperatedLine()->isHidden());
    // False means that the icon is loaded from the entry's address; the built-in defaults have it
    // set to true and name an asset instead.
    EXPECT_FALSE(toPay->viewModel()->useIconName);
    // Every entry of the server's row recorded its exposure (the defaults
    // may have been shown, and recorded, before the answer landed).
    for (const char* title : {"待付款", "待提货", "待收货", "待评价", "全部订单"})
        EXPECT_NE(std::find(events.begin(), events.end(), std::pair<std::string, nlohmann::json>(
                                                              "show_mine_myorder", {{"name", title}})),
                  events.end())
            << title;
    // At least one, because the header may have been shown both before and after the answers
    // landed. The exact count is checked further down, once the events are cleared.
    EXPECT_GE(countOf("show_mine_set"), 1u);

    // Coins and services.
    EXPECT_TRUE(driver.findByText("128.50"));
    EXPECT_TRUE(driver.findByText("36"));
    EXPECT_EQ(serviceNames(screen), (std::vector<std::string>{"申购单", "在线咨询", "收货地址", "门店文化", "购物车"}));
    auto services = row<QVMineServiceCell>();
    ASSERT_TRUE(services);
    EXPECT_EQ(services->collectionView()->frame().size.height, 107) << "five entries: two lines";

    // The answers are kept for the member.
    EXPECT_TRUE(QVUserStorage::objectForKey(kMineOrderData).has_value());
    EXPECT_TRUE(QVUserStorage::objectForKey(kMineUserCoinData).has_value());
    EXPECT_TRUE(QVUserStorage::objectForKey(kMineServiceData).has_value());

    // The icons come from the server's picture addresses.
    EXPECT_TRUE(waitFor([&] {
        // The item is looked up again in each poll, since a reload while the picture is loading
        // may put another cell in its place.
        auto item = orderItem("待付款");
        return item && item->iconImageView()->image() != nullptr;
    }));
    settle();
    // The picture is written for a person to look at; the test does not compare it with anything.
    driver.renderScreenToPNG(picture("mine-tab.png"));

    // Redisplaying the same rows records nothing; every appearance fetches
    // again, and the new rows record once more.
    events.clear();
    // The cells are filled again from the same row models. An exposure recorded for each filling
    // of a cell, and not once for a row model, would add events here.
    screen->tableView()->reloadData();
    driver.runUntilIdle();
    EXPECT_TRUE(events.empty());
    screen->viewWillAppear(false);
    // These are totals, not differences: the first opening made one request to each path and this
    // appearance makes the second. The coin path is not awaited here, so its count is read after
    // settle().
    waitFor([&] { return calls(KVBrandMine::kOrderPath) == 2 && calls(KVBrandMine::kServicePath) == 2; });
    settle();
    EXPECT_EQ(calls(KVBrandMine::kCoinPath), 2u);
    // One event for each of the five order entries of the new row, and one for the settings
    // button.
    EXPECT_EQ(countOf("show_mine_myorder"), 5u);
    EXPECT_EQ(countOf("show_mine_set"), 1u);
}

// The coin card's figures are laid out without breaking a constraint, each
// time the tab shows (a tab shown again lays its cells out again), and each
// label keeps its text's width inside its figure.
TEST_F(MineScreenTest, ShowingTheTabBreaksNoConstraint) {
    // The sink may be called from whatever thread writes a log line, so the collected lines are
    // guarded.
    std::mutex mutex;
    std::vector<std::string> lines;
    // The sink refers to the two locals above. The earlier sink is kept so that it can be put back
    // before they go out of scope.
    KVLogSink previous = KVSetLogSink([&](const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    });
    auto screen = open();
    ASSERT_TRUE(screen);
    screen->viewWillAppear(false);
    screen->tableView()->reloadData();
    settle();
    // Put back before the lines are read, because the loop below reads them without taking the
    // lock.
    KVSetLogSink(previous);
    for (const auto& line : lines) EXPECT_EQ(line.find(kKVUnsatisfiableConstraintsMessage), std::string::npos) << line;

    for (const char* title : {"小岫运", "耐力值"}) {
        auto figure = driver.findFirst<QVMineUserCoinItemCell>([&](const QVMineUserCoinItemCell& cell) {
            return const_cast<QVMineUserCoinItemCell&>(cell).titleLabel()->text() == title;
        });
        ASSERT_TRUE(figure) << title;
        // The bounds and not the frame, so that the labels are compared with the background's own
        // coordinates, which start at its origin.
        const CGRect area = figure->bgView()->bounds();
        for (const auto& label : {figure->titleLabel(), figure->contentLabel()}) {
            EXPECT_TRUE(CGRectContainsRect(area, label->frame())) << title << ": " << label->text();
            // A label narrower than its intrinsic width would cut its text even though it lies
            // inside the figure.
            EXPECT_GE(label->frame().size.width, label->intrinsicContentSize().width) << title << ": " << label->text();
        }
    }
}

TEST_F(MineScreenTest, WithoutAnyUsableAnswerTheDefaultsFillTheRows) {
    // All three paths are set to fail before the screen opens. If one of them answered, its row
    // would come from the server and hide the default that is checked here.
    for (const char* path : {KVBrandMine::kOrderPath, KVBrandMine::kCoinPath, KVBrandMine::kServicePath})
        KVBrandMine::failNext(server(), path, 5000, "系统繁忙");
    auto screen = open();
    ASSERT_TRUE(screen);
    EXPECT_EQ(orderTitles(screen), (std::vector<std::string>{"待付款", "待提货", "待收货", "待评价", "全部订单"}));
    // A default entry knows no count, so its badge must stay hidden, and its icon is an asset
    // name.
    for (const auto& item : screen->viewModel()->mineOrderCellModel()->models) {
        EXPECT_TRUE(item->useIconName);
        EXPECT_TRUE(item->countIconHidden());
    }
    EXPECT_EQ(serviceNames(screen), (std::vector<std::string>{"申购单", "在线咨询"}));
    EXPECT_TRUE(driver.findByText("0.00"));
    EXPECT_TRUE(orderItem("待付款")->iconImageView()->image()) << "asset icons show at once";
    const auto& h5 = server().baseURL(KVServerHost::H5);
    // Index 1 is 待提货, whose order type is 3; the same number appears as the status in its address.
    EXPECT_EQ(screen->viewModel()->mineOrderCellModel()->models[1]->model.jumpUrl,
              h5 + "/qv/order/list?appConfig=1_0_2&status=3");
    EXPECT_EQ(screen->viewModel()->customerServiceUrl(),
              h5 + "/qv/answer/index?appConfig=2_1_2&robotShuntSwitch=1&entranceType=4");
    EXPECT_FALSE(QVUserStorage::objectForKey(kMineOrderData).has_value()) << "a refusal is never kept";
    driver.renderScreenToPNG(picture("mine-defaults.png"));
}

TEST_F(MineScreenTest, AShortcutOpensTheOrderListAtItsStatus) {
    auto screen = open();
    ASSERT_TRUE(screen);
    struct Case {
        const char* title;
        // The status is the entry's order type, with -1 for the entry that covers all orders. It
        // is handed to the server helper below to build the address that the tap should open.
        int64_t status;
    } cases[] = {{"待提货", 3}, {"全部订单", -1}};
    for (const auto& c : cases) {
        // Both records are cleared for each entry, or the second tap would be counted together
        // with the first.
        router->opened.clear();
        events.clear();
        ASSERT_TRUE(driver.tap(orderItem(c.title))) << c.title;
        settle();
        ASSERT_EQ(router->opened.size(), 1u) << c.title;
        EXPECT_EQ(router->opened[0].first, "webview");
        EXPECT_EQ(router->opened[0].second.value("url", ""), KVBrandMine::orderListURL(server(), c.status)) << c.title;
        ASSERT_EQ(countOf("click_mine_myorder"), 1u);
        // The click has to be the last event recorded, so an exposure recorded after the tap would
        // also fail this line.
        EXPECT_EQ(events.back().second, (nlohmann::json{{"name", c.title}}));
    }
}

TEST_F(MineScreenTest, ServicesCoinsAndHeaderOpenTheirTargets) {
    // Starts from the five standard services and adds two, so the usual entries are tapped in the
    // same grid as those that lead nowhere.
    nlohmann::json services = KVBrandMine::defaultServices(server());
    // Entries the tab has no meaning for are handed to the router, which opens nothing.
    services.push_back({{"name", "未知服务"}, {"jumpUrl", "ftp://127.0.0.1/x"}});
    services.push_back({{"name", "无地址"}});
    KVBrandMine::setServices(server(), token(), services);
    auto screen = open();
    ASSERT_TRUE(screen);
    // The rows mix entries of the grid, the coin card and the header, as each is tapped by its
    // visible text alone. The order matters: the line after the table rewrites the address of
    // cases[5], the 小岫运 figure, so a row put in before it would shift the index.
    struct Case {
        const char* text;
        std::string host;  // "" : nothing opens
        std::string url;   // the web screen's page, when it is one
    } cases[] = {
        {"申购单", "reservationlist", ""},
        {"在线咨询", "webview", server().baseURL(KVServerHost::H5) + "/qv/answer/index?appConfig=2_1_2&robotShuntSwitch=1&entranceType=4"},
        {"未知服务", "", ""},
        {"无地址", "", ""},
        {"获取更多小岫运", "tabgame", ""},
        {"小岫运", "webview", screen->viewModel()->mineUserCoinCellModel()->models[0]->jumpUrl},
        {"耐力值", "", ""},
        {"澜岫会员", "personalinfo", ""},
    };
    // The coin figure's address is the web route itself: compare the page inside it.
    cases[5].url = urlDecode(cases[5].url.substr(std::string("zuderezado://webview?url=").size())).value_or("");
    for (const auto& c : cases) {
        router->opened.clear();
        // The view tree is added to the message because a tap by text fails when the text is not
        // found on the screen.
        ASSERT_TRUE(driver.tapText(c.text)) << c.text << driver.dumpViewTree();
        settle();
        // For these entries the tap itself must succeed and still leave the router's record empty,
        // which tells an entry without a target from one that is missing.
        if (c.host.empty()) {
            EXPECT_TRUE(router->opened.empty()) << c.text;
            continue;
        }
        ASSERT_EQ(router->opened.size(), 1u) << c.text;
        EXPECT_EQ(router->opened[0].first, c.host) << c.text;
        // The page is compared only where the table gives one; for the app's own screens the host
        // is enough.
        if (!c.url.empty()) EXPECT_EQ(router->opened[0].second.value("url", ""), c.url) << c.text;
    }
    // Seven entries still fit in two lines of four: 46 + 61 = 107.
    EXPECT_EQ(screen->viewModel()->mineServiceCellModel()->collectionViewHeight, 107);

    // Settings: the verified member's two parameters.
    router->opened.clear();
    ASSERT_TRUE(driver.tapAccessibilityLabel("mine_setting"));
    settle();
    ASSERT_EQ(router->opened.size(), 1u);
    EXPECT_EQ(router->opened[0].first, "setting");
    // The fallback "?" tells a missing parameter from an empty one: the title must be sent, and be
    // empty for a verified member.
    EXPECT_EQ(router->opened[0].second.value("rightTitleForUserInfo", "?"), "");
    EXPECT_EQ(router->opened[0].second.value("jumpUrlForUserInfo", ""), "zuderezado://personalinfo");
    EXPECT_EQ(countOf("click_mine_set"), 1u);
}

TEST_F(MineScreenTest, AnUnverifiedHeaderSendsToTheCheckOrToCustomerService) {
    struct Case {
        int64_t status;
        const char* text;
        std::string host;
    } cases[] = {{0, "未实名，去认证", "certification"}, {2, "认证中，查看进度", "certification"},
                 {3, "实名制认证失败，咨询客服", "webview"}};
    // Services without an "在线咨询" entry: the failed check opens the built-in page.
    KVBrandMine::setServices(server(), token(), nlohmann::json::array({{{"name", "申购单"}, {"jumpUrl", "zuderezado://reservationlist"}}}));
    for (const auto& c : cases) {
        // The status is set on the server's record before opening, since the refresh made by the
        // tab brings it into the stored user.
        KVBrandAccount::setMember(server(), kMobile, {{"verifyStatus", c.status}});
        auto screen = open();
        ASSERT_TRUE(screen) << c.status;
        auto header = row<QVMineInfoCell>();
        ASSERT_TRUE(header);
        EXPECT_EQ(header->authorizationLabel()->attributedText()->string(), c.text);
        EXPECT_EQ(header->authorizationLabel()->layer()->borderWidth(), 0) << c.status;
        // The fixed width belongs to the verified label. The longer texts here would be cut if it
        // stayed.
        EXPECT_FALSE(header->hasWidthConstraint());
        EXPECT_FALSE(header->authorizationArrowView()->isHidden());
        router->opened.clear();
        // The tap has to land on the avatar, so that the empty record below means that it was
        // ignored and not missed.
        ASSERT_TRUE(driver.tap(header->headImageView()));
        settle();
        EXPECT_TRUE(router->opened.empty()) << "the avatar reacts only when verified";
        ASSERT_TRUE(driver.tapText(c.text));
        settle();
        ASSERT_EQ(router->opened.size(), 1u) << c.status;
        EXPECT_EQ(router->opened[0].first, c.host) << c.status;
        if (c.status == 3)
            EXPECT_EQ(router->opened[0].second.value("url", ""), QVMineViewModel::defaultCustomerServiceUrl());
        router->opened.clear();
        ASSERT_TRUE(driver.tapAccessibilityLabel("mine_setting"));
        settle();
        ASSERT_EQ(router->opened.size(), 1u);
        // Unlike the verified member's empty title, the settings screen here gets the same text
        // and address as the header shows.
        EXPECT_EQ(router->opened[0].second.value("rightTitleForUserInfo", ""), c.text);
        EXPECT_EQ(router->opened[0].second.value("jumpUrlForUserInfo", ""), header->infoModel()->jumpUrl());
        // Back to the root before the next status. With the old screen still on top, open() could
        // take it for the new one.
        nav->popToRootViewControllerAnimated(false);
        settle();
    }
}

TEST_F(MineScreenTest, TheAvatarNotificationReloadsTheHeaderFromTheStoredRecord) {
    auto screen = open();
    ASSERT_TRUE(screen);
    // Remembered to show later that the notification fetched nothing.
    const size_t fetches = calls(KVBrandMine::kOrderPath);
    auto user = QVUserManager::currentUser();
    user->setUserName(std::string("新名字"));
    user->setVerifyStatus(0);
    // Changing the stored user does not touch the label by itself; the screen takes over the new
    // name when the notification arrives.
    EXPECT_FALSE(driver.findByText("新名字"));
    NSNotificationCenter::defaultCenter()->postNotificationName(kUserAvatarUpdatedNotification);
    driver.runUntilIdle();
    // Looked up after the reload, which may have filled another cell.
    auto header = row<QVMineInfoCell>();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->nameLabel()->text(), "新名字");
    // From verified to unverified: the fixed width and the border go.
    EXPECT_FALSE(header->hasWidthConstraint());
    EXPECT_EQ(header->authorizationLabel()->layer()->borderWidth(), 0);
    EXPECT_EQ(calls(KVBrandMine::kOrderPath), fetches) << "a reload, not a fetch";
    // And back: the width is installed again, once.
    user->setVerifyStatus(1);
    NSNotificationCenter::defaultCenter()->postNotificationName(kUserAvatarUpdatedNotification);
    driver.runUntilIdle();
    // The header is not looked up again here, so these two checks rely on the second reload
    // filling the same cell.
    EXPECT_TRUE(header->hasWidthConstraint());
    EXPECT_EQ(header->authorizationLabel()->frame().size.width, QVMineInfoCell::kVerifiedStatusWidth);
}

TEST_F(MineScreenTest, UnusableAnswersLeaveTheRowsAndTheCacheAsTheyWere) {
    auto screen = open();
    ASSERT_TRUE(screen);
    // Copies of what the first, good answers left in the member's storage, to be compared after
    // each bad one. Without a successful first load there would be nothing to read here.
    const nlohmann::json keptOrders = *QVUserStorage::objectForKey(kMineOrderData);
    const nlohmann::json keptServices = *QVUserStorage::objectForKey(kMineServiceData);
    const nlohmann::json keptCoins = *QVUserStorage::objectForKey(kMineUserCoinData);
    // Each way of answering is given to all three paths at once. A list of 1, "x" and null is as
    // good as an empty one, since entries that are not dictionaries are dropped, and the last body
    // breaks off in the middle of its JSON.
    struct Case {
        const char* record;
        std::function<void(const std::string& path)> steer;
    } cases[] = {
        {"refusal", [&](const std::string& path) { KVBrandMine::failNext(server(), path, 5000, "系统繁忙"); }},
        {"empty list", [&](const std::string& path) { KVBrandMine::answerNextWithData(server(), path, nlohmann::json::array()); }},
        {"no data", [&](const std::string& path) { KVBrandMine::answerNextWithData(server(), path, nullptr); }},
        {"a text", [&](const std::string& path) { KVBrandMine::answerNextWithData(server(), path, "rows"); }},
        {"no records", [&](const std::string& path) { KVBrandMine::answerNextWithData(server(), path, nlohmann::json::array({1, "x", nullptr})); }},
        {"not JSON", [&](const std::string& path) { KVBrandMine::answerNextWithBody(server(), path, "{\"code\":2000,\"data\":[{"); }},
    };
    for (const auto& c : cases) {
        // The row models themselves are kept and compared as pointers below. A row rebuilt with
        // equal content would therefore fail too: a bad answer must not replace the row at all.
        const auto orderRow = screen->viewModel()->mineOrderCellModel();
        const auto coinRow = screen->viewModel()->mineUserCoinCellModel();
        const auto serviceRow = screen->viewModel()->mineServiceCellModel();
        for (const char* path : {KVBrandMine::kOrderPath, KVBrandMine::kCoinPath, KVBrandMine::kServicePath}) c.steer(path);
        const size_t before = calls(KVBrandMine::kServicePath);
        // Starts the fetches again on the open screen, without a new push.
        screen->configData();
        waitFor([&] { return calls(KVBrandMine::kServicePath) > before; });
        settle();
        EXPECT_EQ(screen->viewModel()->cellModels().size(), 4u) << c.record;
        EXPECT_EQ(screen->viewModel()->mineOrderCellModel(), orderRow) << c.record;
        EXPECT_EQ(screen->viewModel()->mineServiceCellModel(), serviceRow) << c.record;
        EXPECT_EQ(screen->viewModel()->mineUserCoinCellModel(), coinRow) << c.record;
        EXPECT_EQ(*QVUserStorage::objectForKey(kMineOrderData), keptOrders) << c.record;
        EXPECT_EQ(*QVUserStorage::objectForKey(kMineServiceData), keptServices) << c.record;
        EXPECT_EQ(*QVUserStorage::objectForKey(kMineUserCoinData), keptCoins) << c.record;
        EXPECT_TRUE(orderItem("待付款")) << c.record;
        EXPECT_TRUE(driver.findByText("128.50")) << c.record;
    }

    // Counts the server should never send still show as they come, without harm.
    KVBrandMine::setOrderCounts(server(), token(),
                                {{"1", "-3"}, {"3", "123456789012345678901234567890"}, {"5", 1e30}, {"4", {{"n", 1}}}});
    // The order path is awaited this time, as the counts come with the orders.
    const size_t before = calls(KVBrandMine::kOrderPath);
    screen->configData();
    waitFor([&] { return calls(KVBrandMine::kOrderPath) > before; });
    settle();
    // The count is shown as the text that came, with no check of its sign.
    EXPECT_EQ(orderItem("待付款")->countLabel()->text(), "-3");
    EXPECT_FALSE(orderItem("待提货")->countLabel()->isHidden());
    // A count too long for its item is cut at the item's edge.
    auto longCount = orderItem("待提货");
    EXPECT_LE(longCount->countLabel()->frame().size.width, longCount->bounds().size.width - 24);
    EXPECT_GT(longCount->countLabel()->frame().size.width, 14);
    // A count sent as the number 1e30 still gives a badge; its text is left open here.
    EXPECT_FALSE(orderItem("待收货")->countLabel()->isHidden());
    EXPECT_TRUE(orderItem("待评价")->countLabel()->isHidden()) << "an object is no count";
    driver.renderScreenToPNG(picture("mine-bad-counts.png"));
}

TEST_F(MineScreenTest, EachMemberSeesOnlyHisOwnKeptAnswers) {
    // A service that is not among the defaults, so that it could only reach the second member's
    // screen through the first one's kept answer.
    KVBrandMine::setServices(server(), token(), nlohmann::json::array({{{"name", "甲的服务"}, {"jumpUrl", "zuderezado://a"}}}));
    auto first = open();
    ASSERT_TRUE(first);
    ASSERT_EQ(serviceNames(first), (std::vector<std::string>{"甲的服务"}));
    nav->popToRootViewControllerAnimated(false);
    settle();
    // Gives up the test's own reference, so that the popped screen is not kept alive into the
    // second member's session.
    first.reset();

    // Another member, whose fetches fail: his defaults, never the first member's rows.
    QVUserManager::logout();
    driver.runUntilIdle();
    logIn("13900002222", {{"userName", "乙"}});
    // With the service fetch failing, the row can come only from this member's storage or from the
    // defaults. He has nothing stored yet, so the two default entries must show.
    KVBrandMine::failNext(server(), KVBrandMine::kServicePath, 5000, "系统繁忙");
    auto second = open();
    ASSERT_TRUE(second);
    EXPECT_EQ(serviceNames(second), (std::vector<std::string>{"申购单", "在线咨询"}));
    EXPECT_FALSE(driver.findByText("甲的服务"));
}

TEST_F(MineScreenTest, AnAnswerAfterTheScreenIsGoneIsStillKept) {
    // No screen is involved: the view model stands alone, so that the test can drop it while its
    // request is under way.
    auto model = std::make_shared<QVMineViewModel>();
    bool answered = false, success = false;
    model->requestServiceWithCallBack([&](bool ok, const std::string& message) {
        answered = true;
        success = ok;
        EXPECT_EQ(message, ok ? "成功" : "失败");
    });
    // Drops the test's reference before the answer is awaited. The callback must still run and the
    // answer still be stored, so neither may depend on the caller keeping the model.
    model.reset();
    ASSERT_TRUE(waitFor([&] { return answered; }));
    EXPECT_TRUE(success);
    const auto kept = QVUserStorage::objectForKey(kMineServiceData);
    ASSERT_TRUE(kept);
    // The five standard services of the server, where the defaults would be two.
    EXPECT_EQ(kept->size(), 5u);
    // A view model made now starts from the kept answer, icons from addresses.
    QVMineViewModel again;
    // Read straight after construction with no request made, so the five entries can only come
    // from the storage.
    ASSERT_EQ(again.mineServiceCellModel()->models.size(), 5u);
    EXPECT_FALSE(again.mineServiceCellModel()->models[0]->useIconName);
}

}  // namespace
}  // namespace minetest

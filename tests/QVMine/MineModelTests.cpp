// The mine tab's row models: where taps lead, how the order row shares its
// width, how tall the services grid is, what the header says for each
// real-name status, and how server values of the wrong kind are read.
#include "MineTestSupport.h"

#include <cmath>

namespace minetest {
namespace {

// Feeds the row models with literal records and compares the values the cells would show:
// addresses, widths, badge states, heights and texts. No screen is opened; most models are built
// straight from JSON or from the defaults. The header is the exception, as it takes its values
// from the current user, so its test changes that user and asks the same model again.
class MineModelTest : public MineTest {};

TEST_F(MineModelTest, JumpUrlsOpenWebAddressesInTheWebScreenAndRouteTheRest) {
    // A web address is percent-encoded whole into the url parameter of the webview route, so its
    // own "?" and "&" cannot be taken for the route's. A space becomes "+" and "中" its three UTF-8
    // bytes, %E4%B8%AD.
    struct Case {
        const char* jumpUrl;
        const char* processed;
    } cases[] = {
        {"https://h5.example/qv/a?b=1&c=中", "zuderezado://webview?url=https%3A%2F%2Fh5.example%2Fqv%2Fa%3Fb%3D1%26c%3D%E4%B8%AD"},
        {"http://x/y z", "zuderezado://webview?url=http%3A%2F%2Fx%2Fy+z"},
        {"zuderezado://reservationlist", "zuderezado://reservationlist"},
        // The prefix is case-sensitive: an upper-case scheme goes to the router as it is.
        {"HTTPS://h5.example/x", "HTTPS://h5.example/x"},
        {"", ""},
    };
    for (const auto& c : cases) {
        QVMineItemCellModel item(false, std::string(c.jumpUrl));
        EXPECT_EQ(item.processedJumpUrl(), c.processed) << c.jumpUrl;
    }
    // A missing address gives the same empty text as an empty one, so callers need not tell them
    // apart.
    QVMineItemCellModel none(false, std::nullopt);
    EXPECT_EQ(none.processedJumpUrl(), "");
}

TEST_F(MineModelTest, OrderItemsShareTheRowByTheirKind) {
    // The defaults: four common entries and the wider all-orders entry.
    QVMineOrderCellModel defaults(QVMineOrderModels(QVMineViewModel::placeholderDataForOrder()), true);
    // An assertion that ends the test, since models[4] is read below and a shorter row would be
    // read past its end.
    ASSERT_EQ(defaults.models.size(), 5u);
    EXPECT_EQ(defaults.commonItemsCount, 4u);
    EXPECT_EQ(defaults.specialItemsCount, 1u);
    EXPECT_TRUE(defaults.models[4]->special);
    std::vector<CGFloat> widths;
    for (size_t i = 0; i < 5; ++i) widths.push_back(defaults.itemWidth(i, 375));
    // Four entries of 71 and one of 87 make 371, four points less than the 375 of the row.
    EXPECT_EQ(widths, (std::vector<CGFloat>{71, 71, 71, 71, 87}));

    // Without an all-orders entry the items share the row equally.
    nlohmann::json three = nlohmann::json::array();
    for (int type : {1, 3, 5}) three.push_back({{"title", "t"}, {"type", type}});
    QVMineOrderCellModel equal(QVMineOrderModels(three), false);
    EXPECT_EQ(equal.specialItemsCount, 0u);
    // With no special entry the width is divided by the count: 375 / 3 = 125.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(equal.itemWidth(i, 375), 125);
    EXPECT_EQ(equal.itemWidth(3, 375), 0) << "past the end";

    QVMineOrderCellModel empty({}, false);
    // In an empty row index 0 is already past the end, so the answer is 0 and there is no division
    // by a count of zero.
    EXPECT_EQ(empty.itemWidth(0, 375), 0);
}

TEST_F(MineModelTest, BadgesShowOnlyForACountOtherThanZero) {
    // The count is judged as text: "99+" and "-3" show although they are no plain positive
    // numbers, the number 7 shows like a text, and an array is read as unset.
    struct Case {
        nlohmann::json count;
        bool hidden;
    } cases[] = {{nullptr, true}, {"", true}, {"0", true}, {"5", false}, {"99+", false}, {"-3", false}, {7, false},
                 {nlohmann::json::array(), true}};
    for (const auto& c : cases) {
        nlohmann::json record = {{"title", "待付款"}, {"type", 1}};
        // The null case leaves the key out, so it stands for a record that has no count at all.
        if (!c.count.is_null()) record["count"] = c.count;
        QVMineOrderItemCellModel item(QVMineOrderModel::fromJSON(record), false);
        EXPECT_EQ(item.countIconHidden(), c.hidden) << c.count.dump();
    }
}

TEST_F(MineModelTest, ServiceGridGrowsByLinesOfFour) {
    struct Case {
        size_t entries;
        // The first line takes 46 points and each further one 61, with a started line counted in
        // full: 5 entries need two lines, 46 + 61 = 107, and 9 need three, 168.
        CGFloat height;
    } cases[] = {{0, 0}, {1, 46}, {4, 46}, {5, 107}, {8, 107}, {9, 168}, {12, 168}};
    for (const auto& c : cases) {
        std::vector<QVMineServiceModel> services(c.entries);
        EXPECT_EQ(QVMineServiceCellModel(services, false).collectionViewHeight, c.height) << c.entries;
    }
}

TEST_F(MineModelTest, TheHeaderFollowsTheStoredRecordForEveryStatus) {
    const std::string service = "https://h5.example/qv/answer/index?appConfig=2_1_2";
    struct Case {
        int64_t status;
        // A status outside the known ones, here 7, reads like 0: not verified, with a way to the
        // check.
        const char* description;
        bool authorized;
        std::string jumpUrl;
    } cases[] = {
        {1, "已实名", true, "zuderezado://personalinfo"},
        {2, "认证中，查看进度", false, "zuderezado://certification"},
        {3, "实名制认证失败，咨询客服", false, "zuderezado://webview?url=" + urlEncode(service)},
        {0, "未实名，去认证", false, "zuderezado://certification"},
        {7, "未实名，去认证", false, "zuderezado://certification"},
    };
    QVMineInfoCellModel header;
    header.injectCustomerServiceUrl(service);
    auto user = QVUserManager::currentUser();
    for (const auto& c : cases) {
        // The header is not rebuilt between cases; it must read the status at each call, or the
        // first case's texts would stay.
        user->setVerifyStatus(c.status);
        EXPECT_EQ(header.authorizedDescription(), c.description) << c.status;
        EXPECT_EQ(header.authorizedAttributedDescription().string(), c.description) << c.status;
        EXPECT_EQ(header.isAuthorized(), c.authorized) << c.status;
        // The arrow has an image name exactly when the member is not verified.
        EXPECT_EQ(header.authorizedArrowImageName().empty(), c.authorized) << c.status;
        EXPECT_EQ(header.jumpUrl(), c.jumpUrl) << c.status;
    }
    user->setUserName(std::string("澜岫会员"));
    EXPECT_EQ(header.name(), "澜岫会员");
    user->setUserName(std::string());
    EXPECT_EQ(header.name(), user->userId().value_or("")) << "a record without a name shows the user id";
    // Needed because the line above would also pass if both the name and the user id were empty.
    EXPECT_FALSE(header.name().empty());
}

TEST_F(MineModelTest, RecordsReadValuesOfTheWrongKindAsUnset) {
    // The coin card: two decimals for the balance, a whole number for the stamina.
    struct CoinCase {
        // Numbers may come as numbers or as texts: "12.5" gives "12.50" and 128.456 is rounded to
        // "128.46". A text that is no number, or a null, counts as 0.
        nlohmann::json data;
        const char* balance;
        const char* stamina;
    } coins[] = {
        {{{"xxyNum", 0}, {"energy", 0}}, "0.00", "0"},
        {{{"xxyNum", 128.456}, {"energy", 36}}, "128.46", "36"},
        {{{"xxyNum", "12.5"}, {"energy", "7"}}, "12.50", "7"},
        {{{"xxyNum", -3}, {"energy", -2}}, "-3.00", "-2"},
        {{{"xxyNum", "lots"}, {"energy", nullptr}}, "0.00", "0"},
        // Whole numbers beyond the 64-bit range saturate instead of wrapping.
        {{{"xxyNum", 1}, {"energy", 1e30}}, "1.00", "9223372036854775807"},
    };
    for (const auto& c : coins) {
        auto model = QVMineUserCoinModel::modelWithJSON(c.data);
        ASSERT_TRUE(model) << c.data.dump();
        QVMineUserCoinCellModel row(*model);
        ASSERT_EQ(row.models.size(), 2u);
        EXPECT_EQ(row.models[0]->valueText, c.balance) << c.data.dump();
        EXPECT_EQ(row.models[1]->valueText, c.stamina) << c.data.dump();
        EXPECT_TRUE(row.models[0]->hasRightArrow);
        EXPECT_FALSE(row.models[1]->hasRightArrow);
        EXPECT_TRUE(row.models[1]->jumpUrl.empty());
        // rfind with position 0 looks at the start only, so this is a prefix test.
        EXPECT_EQ(row.models[0]->jumpUrl.rfind("zuderezado://webview?url=", 0), 0u);
    }
    // The coin data must be a dictionary; an array or a text gives no model, where a dictionary
    // with bad fields gives one with zeros.
    EXPECT_FALSE(QVMineUserCoinModel::modelWithJSON(nlohmann::json::array()));
    EXPECT_FALSE(QVMineUserCoinModel::modelWithJSON("x"));

    // Arrays keep only their dictionaries; the all-orders type is every bit set.
    auto orders = QVMineOrderModels(nlohmann::json::array({1, "x", {{"title", 3}, {"type", -1}}, nullptr}));
    ASSERT_EQ(orders.size(), 1u);
    // The number 3 in the title is read as the text "3", not dropped.
    EXPECT_EQ(orders[0].title, "3");
    EXPECT_EQ(orders[0].type, kQVMineAllOrdersType);
    EXPECT_TRUE(QVMineServiceModels(nlohmann::json::object()).empty());
}

}  // namespace
}  // namespace minetest

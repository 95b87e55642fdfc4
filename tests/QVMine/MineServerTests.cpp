// The member centre's counts come from the member's own orders as the order
// list answers them now, and the H5 order list a shortcut opens shows that
// member's orders at the shortcut's status.
#include "MineTestSupport.h"

#include <atomic>
#include <map>

#include "LocalServer/KVBrandOrderServer.h"
#include "LocalServer/KVBrandPayServer.h"
#include "LocalServer/KVBrandTradeServer.h"
#include "Net/NSMutableURLRequest.h"
#include "Net/NSURLSession.h"
#include "QVMine/Classes/Requests/QVMineRequests.h"

namespace minetest {
namespace {

class MineServerTest : public MineTest {
protected:
    void SetUp() override {
        MineTest::SetUp();
        KVBrandPay::install(server());
        KVBrandTrade::install(server());
        KVBrandOrder::install(server());
    }

    // The counts the order call answers the logged-in member, by title.
    std::map<std::string, std::string> counts() {
        std::map<std::string, std::string> out;
        bool done = false;
        auto request = std::make_shared<QVMineOrderRequest>();
        request->startWithSuccess(
            [&](const auto&, const auto&, const std::any& data) {
                if (const nlohmann::json* raw = QVRawData(data))
                    for (const auto& entry : *raw) out[entry.value("title", "")] = entry.value("count", "?");
                done = true;
            },
            [&](const auto&, const auto&) { done = true; });
        EXPECT_TRUE(waitFor([&] { return done; }));
        return out;
    }

    // The H5 order list page at a status, sent with a session cookie or none.
    std::string orderListPage(int64_t status, const std::string& cookie) {
        NSMutableURLRequest request(NSURL::URLWithString(server().baseURL(KVServerHost::H5, false) +
                                                         KVBrandMine::kOrderListPagePath + "?appConfig=1_0_2&status=" +
                                                         std::to_string(status)));
        if (!cookie.empty()) request.setValue("QV-Token-Wap=" + cookie, "Cookie");
        std::string body;
        std::atomic<bool> done = false;
        NSURLSession::sharedSession()
            ->dataTaskWithRequest(request,
                                  [&](const std::optional<NSData>& data, const auto&, const auto&) {
                                      if (data) body.assign(data->begin(), data->end());
                                      done = true;
                                  })
            ->resume();
        EXPECT_TRUE(waitFor([&] { return done.load(); }));
        return body;
    }
};

TEST_F(MineServerTest, CountsAndTheOrderListFollowTheMembersOwnOrders) {
    const std::string unpaid = KVBrandOrder::seedOrder(server(), token());
    KVBrandOrder::seedOrder(server(), token());
    const std::string paid = KVBrandOrder::seedOrder(server(), token());
    KVBrandOrder::markPaid(server(), paid);
    // Another member's order counts for him alone.
    KVBrandOrder::seedOrder(server(), "someone-else");

    auto shown = counts();
    EXPECT_EQ(shown["待付款"], "2");
    EXPECT_EQ(shown["待提货"], "1");
    EXPECT_EQ(shown["待收货"], "0");
    EXPECT_EQ(shown["待评价"], "0");
    EXPECT_EQ(shown["全部订单"], "");

    const std::string cookie = KVBrandAccount::member(server(), kMobile).value("cookie", "");
    ASSERT_FALSE(cookie.empty());
    struct Case {
        int64_t status;
        const char* heading;
        std::vector<std::string> present, absent;
    } cases[] = {{3, "待提货", {paid}, {unpaid}}, {1, "待付款", {unpaid}, {paid}}, {-1, "全部订单", {paid, unpaid}, {}},
                 {5, "待收货", {}, {paid, unpaid}}};
    for (const auto& c : cases) {
        const std::string page = orderListPage(c.status, cookie);
        EXPECT_NE(page.find(std::string("id=\"status\"")), std::string::npos) << c.status;
        EXPECT_NE(page.find(c.heading), std::string::npos) << c.status;
        for (const auto& id : c.present) EXPECT_NE(page.find(id), std::string::npos) << c.status << " " << id;
        for (const auto& id : c.absent) EXPECT_EQ(page.find(id), std::string::npos) << c.status << " " << id;
    }
    // Without the member's session the page names nobody's orders.
    const std::string anonymous = orderListPage(-1, "");
    EXPECT_EQ(anonymous.find(paid), std::string::npos);
    EXPECT_NE(anonymous.find("暂无订单"), std::string::npos);
    EXPECT_EQ(orderListPage(-1, "qv_sid=forged").find(paid), std::string::npos);

    // A call without a session is refused as logged out.
    QVUserManager::clearSessionContext();
    bool refused = false;
    auto request = std::make_shared<QVMineOrderRequest>();
    request->startWithSuccess([&](const auto&, const auto&, const auto&) {},
                              [&](const auto&, const NSErrorPtr& error) { refused = error && error->code == 4011; });
    EXPECT_TRUE(waitFor([&] { return refused; }));
}

}  // namespace
}  // namespace minetest

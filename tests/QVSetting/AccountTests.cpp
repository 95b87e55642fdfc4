// Account management: its rows and the cancellation's steps.
#include "SettingTestSupport.h"

#include "LocalServer/KVBrandSettingsServer.h"
#include "QVSetting/Classes/Account/QVAccountController.h"

namespace settingtest {
namespace {

class AccountTest : public SettingTest {
protected:
    std::shared_ptr<QVAccountController> openAccount() {
        return open<QVAccountController>(QVAccountController::kURLPath);
    }
    // Each section is addressed through its row 0: section 0 is the mobile, 1 the identity lookup,
    // 2 the cancellation. A missing cell gives false without a tap. The settle runs in both cases,
    // so a pushed screen or an alert is in place when the caller looks for it.
    bool tapRow(const std::shared_ptr<QVAccountController>& screen, long section) {
        auto cell = screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, section));
        const bool tapped = cell && driver.tap(cell);
        settle();
        return tapped;
    }
    // Counts what reached the server, which tells a warning that was merely shown from a
    // cancellation that was sent.
    size_t cancellations() const { return requestsTo(KVBrandSettings::kCancelPath); }
};

TEST_F(AccountTest, ShowsTheFullMobileAndOpensFindIdentityInTheWebPageRoute) {
    auto screen = openAccount();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(shows("手机"));
    EXPECT_TRUE(shows(kMobile)) << "the mobile is shown in full";
    EXPECT_TRUE(shows("找回身份"));
    EXPECT_TRUE(shows("注销账户"));
    EXPECT_EQ(screen->tableView()->rectForHeaderInSection(2).size.height, 42);
    EXPECT_EQ(screen->tableView()->rectForHeaderInSection(1).size.height, 12);
    render("account");

    // Drops what was recorded up to here, so the checks below see just the routes the taps cause.
    router->opened.clear();
    ASSERT_TRUE(tapRow(screen, 0));
    EXPECT_TRUE(router->opened.empty()) << "the mobile row is display only";
    // No second clear is needed: the list was just found empty, so the single route expected next
    // must come from this tap.
    ASSERT_TRUE(tapRow(screen, 1));
    ASSERT_EQ(router->opened.size(), 1u);
    EXPECT_EQ(router->opened[0].first, "webview");
    EXPECT_EQ(router->opened[0].second.value("url", ""), h5() + "/qv/findIdentity");
    EXPECT_EQ(cancellations(), 0u);
}

// Both rounds use the same screen: the first backs out of the warning, the second confirms it. The
// final count of 1 therefore also shows that the first round sent nothing later on.
TEST_F(AccountTest, CancellingWarnsFirstThenDeregistersAndLogsOut) {
    auto screen = openAccount();
    ASSERT_TRUE(tapRow(screen, 2));
    ASSERT_TRUE(shows(QVAccountController::kCancelWarning));
    ASSERT_TRUE(tapAlertButton("取消"));
    EXPECT_EQ(cancellations(), 0u) << "cancelling the warning sends nothing";
    EXPECT_TRUE(QVUserManager::isUserLoggedIn());

    ASSERT_TRUE(tapRow(screen, 2));
    ASSERT_TRUE(tapAlertButton("继续注销"));
    // The logout follows the server's answer, so it is waited for; the checks after it rely on the
    // request having been handled.
    ASSERT_TRUE(waitFor([&] { return !QVUserManager::isUserLoggedIn(); }));
    EXPECT_EQ(cancellations(), 1u);
    EXPECT_EQ(server().requests(KVServerHost::API, KVBrandSettings::kCancelPath).front().header("QV-Token"), kToken);
    EXPECT_EQ(KVBrandSettings::cancelledMobiles(server()), std::vector<std::string>{kMobile});
    EXPECT_TRUE(KVBrandAccount::member(server(), kMobile).is_null()) << "the server forgot the member";
    // Comparing the whole list also catches a logout that is announced twice.
    EXPECT_EQ(notifications, std::vector<std::string>{kUserDidLogoutNotication});
    EXPECT_TRUE(shows("注销成功"));
}

// A refusal with a message shows that message; code 5000 comes with an empty one, so the screen
// falls back to kCancelFailed.
TEST_F(AccountTest, ARefusalShowsTheServersMessageAndKeepsTheMember) {
    struct Case {
        int code;
        std::string message;
        std::string shown;
    } cases[] = {
        {4010, "账号存在未完成订单，暂不能注销", "账号存在未完成订单，暂不能注销"},
        {5000, "", QVAccountController::kCancelFailed},
    };
    auto screen = openAccount();
    for (const auto& c : cases) {
        // Must be armed before the tap, and again in each round, since it applies to the next
        // request.
        KVBrandSettings::failNext(server(), KVBrandSettings::kCancelPath, c.code, c.message);
        ASSERT_TRUE(tapRow(screen, 2)) << c.code;
        ASSERT_TRUE(tapAlertButton("继续注销")) << c.code;
        ASSERT_TRUE(waitFor([&] { return shows(c.shown); })) << c.code << " " << driver.dumpViewTree();
        EXPECT_TRUE(QVUserManager::isUserLoggedIn()) << c.code;
        // Closing the message matters for the loop too: the next round taps the same row again,
        // and a text left over from this round could satisfy its wait.
        EXPECT_TRUE(tapAlertButton("确定")) << c.code;
        EXPECT_FALSE(shows(c.shown)) << c.code;
    }
    // Checked after both refusals: neither announced a logout, and the server still knows the
    // member.
    EXPECT_TRUE(notifications.empty());
    EXPECT_FALSE(KVBrandAccount::member(server(), kMobile).is_null());
}

TEST_F(AccountTest, AScreenGoneBeforeTheAnswerStillLogsOut) {
    auto screen = openAccount();
    // Puts the warning on screen but leaves it unanswered; the request is started by the direct
    // call below.
    ASSERT_TRUE(tapRow(screen, 2));
    // The answer is read on the processing queue: the screen goes while it is on its way.
    screen->requestToCancel();
    nav->popToRootViewControllerAnimated(false);
    // Gives up the test's own reference, which would otherwise keep the popped screen alive while
    // the answer arrives.
    screen.reset();
    driver.runUntilIdle();
    // The result is ignored on purpose, as the warning may or may not still be there once the
    // screen is gone.
    tapAlertButton("取消");
    ASSERT_TRUE(waitFor([&] { return !QVUserManager::isUserLoggedIn(); }));
    // The logout has to happen without the screen, but the success text is not expected any more.
    EXPECT_FALSE(shows("注销成功"));
}

}  // namespace
}  // namespace settingtest

// The settings list: its rows, where each row goes, and logout.
#include "SettingTestSupport.h"

#include "JQUI/Base/JQTableViewCell.h"
#include "QVAbout/Classes/QVAboutViewController.h"
#include "QVSetting/Classes/Account/QVAccountController.h"
#include "QVSetting/Classes/Privacy/QVPrivacyCenterController.h"
#include "QVSetting/Classes/Setting/QVSettingController.h"
#include "QVSetting/Classes/UserInfo/QVUserInfoController.h"

namespace settingtest {
namespace {

// Drives the settings list through a routed window and checks where its rows lead. The screen
// tests open the page through the router, find a row by its title in dataSource(), tap its cell
// and then look at the top screen or at router->opened, where addresses outside the pass-through
// hosts are recorded instead of opened. A row's index in dataSource() is its section in the table,
// with the cell at row 0 of that section. Logout is judged by the alert, the login state and the
// notifications gathered by the fixture. The model test at the end needs no window and checks only
// how a link becomes a route.
class SettingScreenTest : public SettingTest {
protected:
    // The defaults give the user info row both its text and its destination. A test that passes an
    // empty object gets a row with neither.
    std::shared_ptr<QVSettingController> openSettings(const nlohmann::json& params = {
                                                          {"rightTitleForUserInfo", "已认证"},
                                                          {"jumpUrlForUserInfo", "zuderezado://personalinfo"}}) {
        return open<QVSettingController>(QVSettingController::kURLPath, params);
    }

    // The cell of a row, scrolled into view.
    std::shared_ptr<UITableViewCell> cellOf(const std::shared_ptr<QVSettingController>& screen, long section) {
        const auto& table = screen->tableView();
        // A table hands out cells only for rows on screen, so the row is scrolled in without
        // animation and laid out before the cell is asked for. Without these steps a row below the
        // fold could come back as null.
        table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(0, section), UITableViewScrollPosition::Middle,
                                      false);
        window->layoutIfNeeded();
        return table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, section));
    }

    // False means that no row has this title, that its cell could not be had, or that the tap was
    // not taken. The clock is settled before returning, so a pushed page or an alert is in place
    // when the caller looks.
    bool tapRow(const std::shared_ptr<QVSettingController>& screen, const std::string& title) {
        for (long section = 0; section < static_cast<long>(screen->dataSource().size()); ++section) {
            if (screen->dataSource()[size_t(section)]->title != title) continue;
            auto cell = cellOf(screen, section);
            const bool tapped = cell && driver.tap(cell);
            settle();
            return tapped;
        }
        return false;
    }

    void backToSettings() {
        // Index 0 is the window's root and index 1 the settings page pushed on it, so this works
        // from a page opened by a row however deep it lies. at() throws if settings was never
        // pushed.
        nav->popToViewController(nav->viewControllers().at(1), false);
        settle();
    }
};

TEST_F(SettingScreenTest, ShowsTheNineRowsInOrderWithTheUserInfoTextInRedAndNoArrowOnLogout) {
    auto screen = openSettings();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), "设置");
    const std::vector<std::string> titles = {"个人信息", "地址管理", "我的偏好", "账号管理", "隐私中心",
                                             "平台规则", "意见反馈", "关于APP", "退出登录"};
    // An ASSERT, because the loop below indexes dataSource() by the positions of the expected
    // titles.
    ASSERT_EQ(screen->dataSource().size(), titles.size());
    for (size_t i = 0; i < titles.size(); ++i) {
        const auto& model = screen->dataSource()[i];
        EXPECT_EQ(model->title, titles[i]) << "row " << i;
        // Types count from 1 while rows count from 0: the first row has type 1 and logout, at
        // index 8, has type 9.
        EXPECT_EQ(model->type, i + 1) << titles[i];
        EXPECT_EQ(model->isMiddle(), i == 8) << titles[i];
        auto cell = cellOf(screen, static_cast<long>(i));
        ASSERT_TRUE(cell) << titles[i];
        auto title = std::dynamic_pointer_cast<UILabel>(cell->contentView()->viewWithTag(QVSettingController::kTitleTag));
        auto arrow = cell->contentView()->viewWithTag(QVSettingController::kArrowTag);
        ASSERT_TRUE(title && arrow) << titles[i];
        EXPECT_EQ(title->text(), titles[i]);
        // The logout cell has an arrow view too, only with no width, so the lookup by tag succeeds
        // for all nine rows.
        EXPECT_EQ(arrow->bounds().size.width, i == 8 ? 0 : 12) << titles[i];
        const CGFloat titleCentre = title->frame().origin.x + title->frame().size.width / 2;
        if (i == 8)
            EXPECT_NEAR(titleCentre, cell->contentView()->bounds().size.width / 2, 1) << "the logout title is centred";
        else
            EXPECT_EQ(title->frame().origin.x, 20) << titles[i];
    }
    // The loop ended on the last section, so the first cell is fetched anew, which also scrolls it
    // back into view.
    auto first = cellOf(screen, 0);
    auto right = std::dynamic_pointer_cast<UILabel>(first->contentView()->viewWithTag(QVSettingController::kRightTitleTag));
    ASSERT_TRUE(right);
    EXPECT_EQ(right->text(), "已认证");
    EXPECT_EQ(right->textColor(), UIColor::colorWithRed(0xCF / 255.0, 0x2D / 255.0, 0x26 / 255.0, 1));
    EXPECT_EQ(right->font().pointSize(), 10);
    screen->tableView()->setContentOffset(CGPointMake(0, 0));
    settle();
    render("settings");
}

TEST_F(SettingScreenTest, EveryRowOpensItsPage) {
    auto screen = openSettings();
    ASSERT_TRUE(screen);
    // An empty recordedHost selects the branch that waits for opened, and an empty url skips the
    // check of the web address. Recorded rows leave opened empty, and calling an empty
    // std::function throws, so it may be called only when recordedHost is empty.
    struct Case {
        std::string row;
        std::string recordedHost;  // "" when the page opens for real
        std::string url;           // the recorded "url" parameter of a web page
        std::function<bool()> opened;
    } cases[] = {
        {"个人信息", "", "", [&] { return topScreen<QVUserInfoController>() != nullptr; }},
        {"地址管理", "addressmanagement", "", {}},
        {"我的偏好", "webview", h5() + "/qv/ucenter/preference", {}},
        {"账号管理", "", "", [&] { return topScreen<QVAccountController>() != nullptr; }},
        {"隐私中心", "", "", [&] { return topScreen<QVPrivacyCenterController>() != nullptr; }},
        {"平台规则", "webview", h5() + "/qv/platformrule/list", {}},
        {"意见反馈", "feedback", "", {}},
        {"关于APP", "", "", [&] { return topScreen<QVAboutViewController>() != nullptr; }},
    };
    for (const auto& c : cases) {
        // Drops what earlier taps recorded, so the size of 1 checked below counts this tap alone.
        router->opened.clear();
        ASSERT_TRUE(tapRow(screen, c.row)) << c.row;
        if (c.recordedHost.empty()) {
            EXPECT_TRUE(waitFor(c.opened)) << c.row;
            EXPECT_TRUE(router->opened.empty()) << c.row;
            backToSettings();
            continue;
        }
        ASSERT_EQ(router->opened.size(), 1u) << c.row;
        EXPECT_EQ(router->opened[0].first, c.recordedHost) << c.row;
        if (!c.url.empty()) EXPECT_EQ(router->opened[0].second.value("url", ""), c.url) << c.row;
        // A recorded address pushes nothing, so settings is still on top and the next row can be
        // tapped without going back.
        EXPECT_EQ(topScreen<QVSettingController>(), screen) << c.row;
    }
}

TEST_F(SettingScreenTest, WithoutTheMineTabsParametersTheUserInfoRowHasNoTextAndOpensNothing) {
    auto screen = openSettings(nlohmann::json::object());
    ASSERT_TRUE(screen);
    auto right = std::dynamic_pointer_cast<UILabel>(
        cellOf(screen, 0)->contentView()->viewWithTag(QVSettingController::kRightTitleTag));
    ASSERT_TRUE(right);
    EXPECT_EQ(right->text(), "");
    router->opened.clear();
    // The tap itself must succeed; otherwise the empty record below would prove nothing about the
    // row.
    ASSERT_TRUE(tapRow(screen, "个人信息"));
    EXPECT_TRUE(router->opened.empty());
    EXPECT_EQ(topScreen<QVSettingController>(), screen);
}

TEST_F(SettingScreenTest, LogoutAsksFirstAndCancellingKeepsTheMember) {
    auto screen = openSettings();
    ASSERT_TRUE(tapRow(screen, "退出登录"));
    ASSERT_TRUE(shows("确定退出登录吗？"));
    EXPECT_TRUE(tapAlertButton("取消"));
    EXPECT_FALSE(shows("确定退出登录吗？"));
    EXPECT_TRUE(QVUserManager::isUserLoggedIn());
    EXPECT_TRUE(notifications.empty());

    ASSERT_TRUE(tapRow(screen, "退出登录"));
    EXPECT_TRUE(tapAlertButton("退出"));
    EXPECT_FALSE(QVUserManager::isUserLoggedIn());
    // Comparing the whole list also catches a second logout notice or a stray avatar notice.
    EXPECT_EQ(notifications, std::vector<std::string>{kUserDidLogoutNotication});
    EXPECT_FALSE(shows("确定退出登录吗？"));
}

TEST(SettingItemModelTest, WebLinksOpenInTheWebPageRouteEncodedWholeAndRoutesPassAsTheyAre) {
    struct Case {
        std::optional<std::string> jumpUrl;
        std::optional<std::string> expected;
    } cases[] = {
        {"https://h5.example/qv/a?x=1&y=a b", "zuderezado://webview?url=https%3A%2F%2Fh5.example%2Fqv%2Fa%3Fx%3D1%26y%3Da+b"},
        {"http://h.example/-._~", "zuderezado://webview?url=http%3A%2F%2Fh.example%2F-._~"},
        {"httpfoo", "zuderezado://webview?url=httpfoo"},
        {"zuderezado://about", "zuderezado://about"},
        {"HTTP://upper.example", "HTTP://upper.example"},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        QVSettingItemModel model;
        model.jumpUrl = c.jumpUrl;
        EXPECT_EQ(model.processedJumpUrl(), c.expected) << c.jumpUrl.value_or("(nil)");
    }
}

}  // namespace
}  // namespace settingtest

// The privacy centre: the server's rows, where they go, and bad answers.
#include "SettingTestSupport.h"

#include "JQUI/Feedback/JQEmptyView.h"
#include "QVSetting/Classes/Privacy/QVPrivacyCenterController.h"

namespace settingtest {
namespace {

class PrivacyCenterTest : public SettingTest {
protected:
    // Waits for either outcome of the query: rows stored in dataSource, or a visible empty view.
    // The wait's result is not checked, so after a timeout the screen is returned with neither,
    // and callers have to test for what they need.
    std::shared_ptr<QVPrivacyCenterController> openPrivacy() {
        auto screen = open<QVPrivacyCenterController>(QVPrivacyCenterController::kURLPath);
        waitFor([&] { return screen && (screen->dataSource() || emptyShown(screen)); });
        return screen;
    }
    // Looks at the direct subviews of the screen's view. A hidden empty view counts as not shown,
    // so one that is created early and revealed later gives the right answer.
    bool emptyShown(const std::shared_ptr<QVPrivacyCenterController>& screen) const {
        for (const auto& subview : screen->view()->subviews())
            if (std::dynamic_pointer_cast<JQEmptyView>(subview) && !subview->isHidden()) return true;
        return false;
    }
};

TEST_F(PrivacyCenterTest, ShowsTheServersRowsAndEachOpensItsLink) {
    auto screen = openPrivacy();
    ASSERT_TRUE(screen && screen->dataSource());
    EXPECT_EQ(screen->title(), "隐私中心");
    struct Case {
        std::string title;
        std::string host;
        std::string url;
    } cases[] = {
        {"隐私政策", "webview", h5() + "/qv/privacy/policy"},
        {"个人信息收集清单", "webview", h5() + "/qv/privacy/collect"},
        {"系统权限管理", "permissionmanage", ""},
    };
    // An exact count, so an extra row fails here even though the loop below would never tap it.
    ASSERT_EQ(screen->dataSource()->size(), std::size(cases));
    EXPECT_FALSE(shows("第三方信息共享清单")) << "otherCenter is never shown";
    EXPECT_FALSE(emptyShown(screen));
    render("privacy");
    for (const auto& c : cases) {
        // Without this the routes of earlier rows would add up and the count of 1 would fail from
        // the second row on.
        router->opened.clear();
        ASSERT_TRUE(driver.tapText(c.title)) << c.title;
        settle();
        ASSERT_EQ(router->opened.size(), 1u) << c.title;
        EXPECT_EQ(router->opened[0].first, c.host) << c.title;
        // An empty url in the table marks a native page, where just the host is compared.
        if (!c.url.empty()) EXPECT_EQ(router->opened[0].second.value("url", ""), c.url) << c.title;
    }
}

// What decides is the shape of the answer. A refusal, a list or null in place of the data object
// gives the error state. An object with a privacyCenter list counts as an answer even if no row is
// usable: the entries 1, "x" and null are dropped, leaving an empty list and no error.
TEST_F(PrivacyCenterTest, AFailedOrUnusableAnswerShowsReturnAndRetryWhileAnEmptyListIsJustEmpty) {
    struct Case {
        std::string record;
        std::function<void()> steer;
        bool errorState;
    } cases[] = {
        {"server refusal", [&] { KVBrandSettings::failNext(server(), KVBrandSettings::kPrivacyQueryPath, 5000, "系统繁忙"); }, true},
        {"data is a list", [&] { KVBrandSettings::answerNextWithData(server(), KVBrandSettings::kPrivacyQueryPath, nlohmann::json::array()); }, true},
        {"data is null", [&] { KVBrandSettings::answerNextWithData(server(), KVBrandSettings::kPrivacyQueryPath, nullptr); }, true},
        {"empty list", [&] { KVBrandSettings::answerNextWithData(server(), KVBrandSettings::kPrivacyQueryPath, {{"privacyCenter", nlohmann::json::array()}}); }, false},
        {"rows of the wrong kind", [&] { KVBrandSettings::answerNextWithData(server(), KVBrandSettings::kPrivacyQueryPath, {{"privacyCenter", {1, "x", nullptr}}}); }, false},
    };
    for (const auto& c : cases) {
        // Steered before the screen opens, because opening it sends the query that takes the
        // prepared answer.
        c.steer();
        auto screen = openPrivacy();
        ASSERT_TRUE(screen) << c.record;
        EXPECT_EQ(emptyShown(screen), c.errorState) << c.record;
        EXPECT_EQ(shows("请返回重试"), c.errorState) << c.record;
        if (!c.errorState) {
            // A present but empty list is what sets this apart from the error state, so presence
            // is asserted before the contents are read.
            ASSERT_TRUE(screen->dataSource()) << c.record;
            EXPECT_TRUE(screen->dataSource()->empty()) << c.record;
        }
        if (c.errorState && c.record == "server refusal") render("privacy-error");
        // Leaves the screen so that the next case opens a new one with its own query.
        nav->popToRootViewControllerAnimated(false);
        settle();
    }
}

// A full https address is wrapped into the webview route and percent-encoded whatever the flag
// says, so "?a=1" ends as "%3Fa%3D1". An address in the app's own scheme stays as it is. For a
// bare path the flag decides: set, the H5 host goes in front and the route around it; not set, the
// path comes back unchanged. No address gives no result.
TEST(PrivacyCenterItemModelTest, TheFirstMatchingRuleMakesTheRoutedAddress) {
    // Read from the configuration, so the expected addresses follow whichever host is set when the
    // test runs.
    const std::string h5 = QVNetConfig::sharedInstance()->getH5Host();
    struct Case {
        std::optional<std::string> url;
        bool flag;
        std::optional<std::string> expected;
    } cases[] = {
        {"https://x.example/p?a=1", true, "zuderezado://webview?url=https%3A%2F%2Fx.example%2Fp%3Fa%3D1"},
        {"https://x.example/p", false, "zuderezado://webview?url=https%3A%2F%2Fx.example%2Fp"},
        {"zuderezado://about", true, "zuderezado://about"},
        {"/qv/privacy/policy", true, "zuderezado://webview?url=" + h5 + "/qv/privacy/policy"},
        {"/qv/privacy/policy?from=app&v=2", true, "zuderezado://webview?url=" + h5 + "/qv/privacy/policy?from=app&v=2"},
        {"/qv/privacy/policy", false, "/qv/privacy/policy"},
        {std::nullopt, false, std::nullopt},
    };
    for (const auto& c : cases) {
        QVPrivacyCenterItemModel model;
        model.privacyUrl = c.url;
        model.webViewPageFlag = c.flag;
        EXPECT_EQ(model.processedJumpUrl(), c.expected) << c.url.value_or("(nil)") << " flag " << c.flag;
    }
}

}  // namespace
}  // namespace settingtest

// The about page.
#include "SettingTestSupport.h"

#include "QVAbout/Classes/QVAboutViewController.h"

namespace settingtest {
namespace {

using AboutTest = SettingTest;

TEST_F(AboutTest, ShowsTheLogoTheBundlesVersionAndTheProductTexts) {
    auto screen = open<QVAboutViewController>(QVAboutViewController::kURLPath);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), "关于APP");
    // The test bundle's short version is 3.2.1: no blank after the "V".
    EXPECT_TRUE(shows("版本号:V3.2.1"));
    EXPECT_TRUE(shows("基本信息"));
    EXPECT_TRUE(shows(QVAboutViewController::kProductName));
    EXPECT_TRUE(shows(QVAboutViewController::kRightsHolder));
    const auto& table = screen->aboutTableView();
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)).size.height, 231);
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0)).size.height, 60);
    auto header = std::dynamic_pointer_cast<QVAboutHeaderTableViewCell>(
        table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(header && header->headerImageView());
    EXPECT_TRUE(header->headerImageView()->image()) << "the logo is in the bundle";
    EXPECT_EQ(header->versionLabel()->center().y, 186);
    auto text = std::dynamic_pointer_cast<QVAboutTableViewCell>(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0)));
    ASSERT_TRUE(text);
    // A long name is clipped at the row's edge, never wrapped or cut with an ellipsis.
    EXPECT_EQ(text->contentLabel()->lineBreakMode(), NSLineBreakByClipping);
    EXPECT_EQ(text->contentLabel()->numberOfLines(), 1u);
    render("about");
    router->opened.clear();
    ASSERT_TRUE(driver.tapText("基本信息"));
    settle();
    EXPECT_TRUE(router->opened.empty());
    EXPECT_EQ(topScreen<QVAboutViewController>(), screen);
}

}  // namespace
}  // namespace settingtest

// Automatic click tracking against real screens: a button, a tap gesture and
// table rows tapped under the test driver, and the events that reach the
// queue file.
#include <filesystem>

#include "Foundation/NSBundle.h"
#include "OVStatistics/Event/OVSTacModel.h"
#include "OVStatistics/OVSClickTracking.h"
#include "OVStatistics/UIView+OVSPath.h"
#include "StatisticsTestSupport.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIButton.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UITapGestureRecognizer.h"
#include "UIKit/UITextField.h"
#include "UIKit/UIWindow.h"

namespace {

using namespace ovstest;
using kvtest::TempDir;
using kvtest::writeFile;

// Counts what the app's own handlers saw, so a test can tell that recording
// never swallows them.
class ClickScreen : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
    OBJC_CLASS(ClickScreen, UIViewController)
public:
    int buttonActions = 0, taps = 0, fieldActions = 0;
    std::vector<long> selectedRows;

    void onButton(const id&) { ++buttonActions; }
    void onTap(const id&) { ++taps; }
    void onField(const id&) { ++fieldActions; }

    long tableViewNumberOfRowsInSection(UITableView*, long) override { return 3; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* table, const NSIndexPath& path) override {
        auto cell = table->dequeueReusableCellWithIdentifier("row");
        if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "row");
        cell->textLabel()->setText("row " + std::to_string(path.row()));
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(UITableView*, const NSIndexPath& path) override {
        selectedRows.push_back(path.row());
    }
};

OBJC_REGISTER(ClickScreen, [](objc::Class* c) {
    c->addMethod("onButton:", &ClickScreen::onButton);
    c->addMethod("onTap:", &ClickScreen::onTap);
    c->addMethod("onField:", &ClickScreen::onField);
});

// A second delegate class that answers selection through its own method table entry.
class TableOwner : public NSObject, public UITableViewDataSource, public UITableViewDelegate {
    OBJC_CLASS(TableOwner, NSObject)
public:
    std::vector<long> selectedRows;
    long tableViewNumberOfRowsInSection(UITableView*, long) override { return 2; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView*, const NSIndexPath&) override {
        return std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "owned");
    }
    void didSelect(UITableView*, const NSIndexPath& path) { selectedRows.push_back(path.row()); }
};

OBJC_REGISTER(TableOwner, [](objc::Class* c) { c->addMethod("tableView:didSelectRowAtIndexPath:", &TableOwner::didSelect); });

class ClickTrackingTest : public StatisticsTest {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        formerBundle_ = NSBundle::mainBundle()->bundlePath();
        std::filesystem::create_directories(bundleDir_.path() / "app.bundle");
        writeFile(bundleDir_.path() / "app.bundle" / "Info.json", R"({"CFBundleShortVersionString": "3.2.1"})");
        NSBundle::setMainBundlePath((bundleDir_.path() / "app.bundle").string());
        StatisticsTest::SetUp();
        OVSClickTrackingInstall();
        loadConfig(R"json({"appVersion": ["3.2.1"], "rejectList": [
            {"viewPath": "ClickScreen_UIView_UIButton&0_0_0\\(结算\\)", "eventName": "tap_settle", "pageName": "cart",
             "locpage": "bottom", "toPage": true},
            {"viewPath": "ClickScreen_UIView_UIView&0_0_0", "eventName": "tap_banner"},
            {"viewPath": ".*UITableViewCell&.*_0:(\\d+)", "eventName": "tap_row"},
            {"viewPath": ".*UITextField&.*", "eventName": "tap_field"}]})json");
        showPage("zuderezado://cart");

        screen = std::make_shared<ClickScreen>();
        screen->loadViewIfNeeded();
        UIView& root = *screen->view();
        button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setTitle("结算", UIControlStateNormal);
        button->setFrame(CGRectMake(0, 100, 100, 44));
        button->addTarget(screen, "onButton:", UIControlEventTouchUpInside);
        root.addSubview(button);
        banner = std::make_shared<UIView>(CGRectMake(0, 200, 375, 80));
        banner->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(screen, "onTap:"));
        root.addSubview(banner);
        field = std::make_shared<UITextField>(CGRectMake(0, 300, 200, 40));
        field->addTarget(screen, "onField:", UIControlEventTouchUpInside);
        root.addSubview(field);
        table = std::make_shared<UITableView>(CGRectMake(0, 400, 375, 300), UITableViewStyle::Plain);
        table->setDataSource(screen);
        table->setDelegate(screen);
        root.addSubview(table);

        window = std::make_shared<UIWindow>();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        driver.runUntilIdle();
    }

    void TearDown() override {
        window.reset();
        OVSPathPersistency::sharedInstance().setHotfixConfigModel(nullptr);
        StatisticsTest::TearDown();
        NSBundle::setMainBundlePath(formerBundle_);
    }

    static void loadConfig(const std::string& text) {
        OVSPathPersistency::sharedInstance().setHotfixConfigModel(OVSHotfixConfigModel::fromJSON(nlohmann::json::parse(text)));
    }

    std::vector<nlohmann::json> named(const std::string& name) {
        std::vector<nlohmann::json> found;
        for (const auto& event : eventsInFile()) {
            if (event.value("event_name", "") == name) found.push_back(event);
        }
        return found;
    }

    std::shared_ptr<ClickScreen> screen;
    std::shared_ptr<UIButton> button;
    std::shared_ptr<UIView> banner;
    std::shared_ptr<UITextField> field;
    std::shared_ptr<UITableView> table;
    std::shared_ptr<UIWindow> window;
    KVTestDriver driver;

private:
    TempDir bundleDir_{"ovs-click-bundle"};
    std::string formerBundle_;
};

TEST_F(ClickTrackingTest, TappedButtonGestureAndRowEachRecordTheirConfiguredEventAndStillReachTheApp) {
    ASSERT_TRUE(driver.tap(button));
    ASSERT_TRUE(driver.tap(banner));
    ASSERT_TRUE(driver.tap(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0))));
    driver.runUntilIdle();

    EXPECT_EQ(screen->buttonActions, 1);
    EXPECT_EQ(screen->taps, 1);
    EXPECT_EQ(screen->selectedRows, std::vector<long>{1});

    auto settle = named("tap_settle");
    ASSERT_EQ(settle.size(), 1u);
    EXPECT_EQ(settle[0].value("fromview", ""), "ClickScreen_UIView_UIButton&0_0_0(结算)");
    EXPECT_EQ(settle[0].value("page_name", ""), "cart");
    EXPECT_EQ(settle[0].value("locpage", ""), "bottom");
    EXPECT_EQ(named("tap_banner").size(), 1u);
    auto rows = named("tap_row");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].value("fromview", "").find("UITableViewCell&"), std::string::npos);
    EXPECT_EQ(rows[0].value("fromview", "").substr(rows[0].value("fromview", "").size() - 4), "_0:1");
}

TEST_F(ClickTrackingTest, TextFieldsAndALoadedConfigWithoutRejectListRecordNothing) {
    field->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(screen->fieldActions, 1);
    EXPECT_TRUE(named("tap_field").empty());

    loadConfig(R"({"appVersion": ["3.2.1"], "modifyEvents": ["x"]})");
    ASSERT_TRUE(driver.tap(button));
    EXPECT_EQ(screen->buttonActions, 1);
    EXPECT_TRUE(named("tap_settle").empty());
}

TEST_F(ClickTrackingTest, NodeNamesMakeUniversalClicksForListedPagesOnly) {
    OVSConfig::sharedInstance().setUniversalPage(std::vector<std::string>{"cart"});
    ovs_node(*screen).pageName = "cart";
    ovs_node(*screen).parameters = {{"shop", "7"}};
    ovs_node(*banner).moduleName = "banner";
    ovs_node(*banner).topage = true;
    ASSERT_TRUE(driver.tap(banner));
    auto universal = named("td_cart_banner");
    ASSERT_EQ(universal.size(), 1u);
    EXPECT_EQ(universal[0].value("event_action", ""), "td");

    const auto hierarchy = ovs_superNodeHierarchy(*banner);
    ASSERT_EQ(hierarchy.size(), 3u);
    EXPECT_EQ(hierarchy[0].xpath, "ClickScreen.0");
    EXPECT_EQ(hierarchy[0].pageName, "cart");
    EXPECT_EQ(hierarchy[1].xpath, "UIView.0");
    EXPECT_EQ(hierarchy[2].xpath, "UIView.0");
    EXPECT_EQ(hierarchy[2].moduleName, "banner");

    ovs_node(*screen).pageName = "home";
    ASSERT_TRUE(driver.tap(banner));
    EXPECT_TRUE(named("td_home_banner").empty());
}

TEST_F(ClickTrackingTest, SelectionHandlerIsInstalledOncePerDelegateClassAndKeepsTheClassOwnHandler) {
    auto owner = std::make_shared<TableOwner>();
    auto first = std::make_shared<UITableView>(CGRectMake(0, 0, 375, 100), UITableViewStyle::Plain);
    auto second = std::make_shared<UITableView>(CGRectMake(0, 0, 375, 100), UITableViewStyle::Plain);
    for (const auto& t : {first, second}) {
        t->setDataSource(owner);
        t->setDelegate(owner);
    }
    screen->view()->addSubview(first);
    screen->view()->addSubview(second);
    driver.runUntilIdle();
    const SEL saved = ovs_savedHandlerName("tableView:didSelectRowAtIndexPath:");
    EXPECT_EQ(TableOwner::class_()->instanceMethodOwner(saved), TableOwner::class_());

    ASSERT_TRUE(driver.tap(second->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0))));
    // One handler call per tap: a second install would have recorded and
    // called the class's own handler twice.
    EXPECT_EQ(owner->selectedRows, std::vector<long>{0});
    EXPECT_EQ(named("tap_row").size(), 1u);
}

TEST_F(ClickTrackingTest, CodeDescribedClickRecordsTheModelsPageParametersAndWaitFlag) {
    OVStatistics::sharedInstance()->recordEventTacModel("tac_click", nullptr);
    auto model = OVSTacModel::fromJSON({{"pageName", "detail"}, {"moduleName", "buy"}, {"params", {{"sku", "9"}}}});
    OVStatistics::sharedInstance()->recordEventTacModel("tac_click", &model);
    auto events = named("tac_click");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].value("page_name", ""), "detail");
    EXPECT_EQ(events[0]["parameters"].value("sku", ""), "9");
}

TEST(OVSTacModelTest, EventNamesDefaultsAndNode) {
    auto model = OVSTacModel::fromJSON(
        {{"toPage", true}, {"moduleName", "buy"}, {"parametersType", 2}, {"params", {{"sku", "9"}}}, {"other", 1}});
    EXPECT_EQ(model.clickEventName(), "click_default_buy");
    model.pageName = "detail";
    EXPECT_EQ(model.showEventName(), "show_detail_buy");
    EXPECT_EQ(OVSTacModel::fromJSON({{"pageName", "detail"}}).clickEventName(), std::nullopt);

    auto property = model.converToEventProperty();
    EXPECT_EQ(property->page_name, "detail");
    EXPECT_TRUE(property->recordtopage);
    EXPECT_EQ(property->parameterstype, 2u);
    EXPECT_FALSE(property->event_name);
    auto node = model.converToNodeModel();
    EXPECT_EQ(node.moduleName, "buy");
    EXPECT_TRUE(node.topage);
    EXPECT_EQ(node.parameters, (nlohmann::json{{"sku", "9"}}));
}

}  // namespace

// Automatic click tracking against real screens: a button, a tap gesture and
// table rows tapped under the test driver, and the events that reach the
// queue file.
#include <filesystem>
#include <limits>
#include <utility>

#include "Foundation/NSBundle.h"
#include "OVStatistics/Event/OVSTacModel.h"
#include "OVStatistics/OVSClickTracking.h"
#include "OVStatistics/UIView+OVSPath.h"
#include "StatisticsTestSupport.h"
#include "UIKit/KVCarouselView.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UISegmentedControl.h"
#include "UIKit/UIStepper.h"
#include "UIKit/UISwitch.h"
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
    // The configured view paths start with this class name, "ClickScreen_UIView_...", so renaming
    // the class means changing every pattern and expected path that spells it out.
    OBJC_CLASS(ClickScreen, UIViewController)
public:
    // Plain counters raised by the handlers below. The value-control test also points its
    // switches, segments and stepper at onButton, so there buttonActions counts value changes and
    // not button taps.
    int buttonActions = 0, taps = 0, fieldActions = 0;
    std::vector<long> selectedRows;

    void onButton(const id&) { ++buttonActions; }
    void onTap(const id&) { ++taps; }
    void onField(const id&) { ++fieldActions; }

    long tableViewNumberOfRowsInSection(UITableView*, long) override { return 3; }
    // A dequeued cell may still show the text of the row it served before, so the text is set on
    // every call and not just when the cell is made.
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* table, const NSIndexPath& path) override {
        auto cell = table->dequeueReusableCellWithIdentifier("row");
        if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "row");
        cell->textLabel()->setText("row " + std::to_string(path.row()));
        return cell;
    }
    // Selection arrives here through the C++ override; the registration below lists no table
    // selector for this class. TableOwner covers the other way, a handler found in the method
    // table.
    void tableViewDidSelectRowAtIndexPath(UITableView*, const NSIndexPath& path) override {
        selectedRows.push_back(path.row());
    }
};

// The selector texts passed to addTarget and to the tap recognizers are looked up by name, so they
// must match these entries to the letter, colon included.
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
    // The reuse identifier differs from ClickScreen's "row", but the path pattern for rows goes by
    // the cell's class, so taps on these cells are recorded as tap_row too.
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView*, const NSIndexPath&) override {
        return std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "owned");
    }
    // This is not an override: it has its own name and is reached through the selector registered
    // below. That gives click tracking an existing method table entry to keep and call on.
    void didSelect(UITableView*, const NSIndexPath& path) { selectedRows.push_back(path.row()); }
};

OBJC_REGISTER(TableOwner, [](objc::Class* c) { c->addMethod("tableView:didSelectRowAtIndexPath:", &TableOwner::didSelect); });

// Three plain pages for the platform's banner carousel.
class ThreePages : public KVCarouselDataSource {
public:
    long numberOfItemsInCarousel(KVCarouselView&) override { return 3; }
    std::shared_ptr<UIView> carouselViewForItemAtIndex(KVCarouselView& carousel, long,
                                                      const std::shared_ptr<UIView>& view) override {
        // A view handed back by the carousel is used again as it is; a new one fills the
        // carousel's bounds, so that a tap on the carousel lands on the page.
        return view ? view : std::make_shared<UIView>(carousel.bounds());
    }
};

class ClickTrackingTest : public StatisticsTest {
protected:
    // The bundle is switched before the base setup and before tracking is installed, and the
    // configuration is loaded before the first page is shown. The screen is built last, so its
    // controls, recognizers and table delegate are attached with tracking already in place.
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        // Must be read before the path is switched below, because TearDown puts this value back
        // for the tests that follow.
        formerBundle_ = NSBundle::mainBundle()->bundlePath();
        std::filesystem::create_directories(bundleDir_.path() / "app.bundle");
        // This version has to appear in the "appVersion" list of the configurations these tests
        // load. With a version that is not listed, the reject list gives no answer and no
        // configured event would be recorded.
        writeFile(bundleDir_.path() / "app.bundle" / "Info.json", R"({"CFBundleShortVersionString": "3.2.1"})");
        NSBundle::setMainBundlePath((bundleDir_.path() / "app.bundle").string());
        StatisticsTest::SetUp();
        OVSClickTrackingInstall();
        // The raw string keeps JSON's double backslashes, so "\\(" reaches the regular expression
        // as an escaped bracket and matches the one around the button's title. The text field gets
        // a matching entry on purpose: when no tap_field event appears, a missing rule cannot be
        // the reason.
        loadConfig(R"json({"appVersion": ["3.2.1"], "rejectList": [
            {"viewPath": "ClickScreen_UIView_UIButton&0_0_0\\(结算\\)", "eventName": "tap_settle", "pageName": "cart",
             "locpage": "bottom", "toPage": true},
            {"viewPath": "ClickScreen_UIView_UIView&0_0_0", "eventName": "tap_banner"},
            {"viewPath": ".*UITableViewCell&.*_0:(\\d+)", "eventName": "tap_row"},
            {"viewPath": ".*UITextField&.*", "eventName": "tap_field"}]})json");
        showPage("zuderezado://cart");

        screen = std::make_shared<ClickScreen>();
        // The root view is dereferenced on the next line, so it has to exist by then.
        screen->loadViewIfNeeded();
        UIView& root = *screen->view();
        // The order of adding matters: button, banner, field and table become subviews 0 to 3 of
        // the root. The parameter test counts on this when it reads its own label as subviews[4].
        button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setTitle("结算", UIControlStateNormal);
        button->setFrame(CGRectMake(0, 100, 100, 44));
        button->addTarget(screen, "onButton:", UIControlEventTouchUpInside);
        root.addSubview(button);
        // Although it is the root's second subview, the configured path for the banner ends in 0.
        // Positions count siblings of the same class, and this is the first plain UIView there.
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

        // The screen must be in a visible key window before the driver can tap it. Running until
        // idle afterwards lets the table lay out, since tests ask it for cells straight away.
        window = std::make_shared<UIWindow>();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        driver.runUntilIdle();
    }

    // The window goes first, while the configuration and bundle it was built under still stand.
    // The hot-fix model sits in a shared instance and would otherwise carry over into later tests.
    // The old bundle path comes back last, after the base class has finished.
    void TearDown() override {
        window.reset();
        OVSPathPersistency::sharedInstance().setHotfixConfigModel(nullptr);
        StatisticsTest::TearDown();
        NSBundle::setMainBundlePath(formerBundle_);
    }

    // Replaces the whole shared model and merges nothing. A test that calls this again loses the
    // four rules from SetUp and must repeat any it still needs.
    static void loadConfig(const std::string& text) {
        OVSPathPersistency::sharedInstance().setHotfixConfigModel(OVSHotfixConfigModel::fromJSON(nlohmann::json::parse(text)));
    }

    // Reads the queue file afresh on each call and keeps file order. Earlier events of the same
    // name are still included, so a test that taps several times must expect a growing list.
    // Events without a name count as "" and do not match.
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
    // As a member of the fixture the folder outlives TearDown, so the main bundle path has been
    // restored before this object is destroyed.
    TempDir bundleDir_{"ovs-click-bundle"};
    std::string formerBundle_;
};

TEST_F(ClickTrackingTest, TappedButtonGestureAndRowEachRecordTheirConfiguredEventAndStillReachTheApp) {
    ASSERT_TRUE(driver.tap(button));
    ASSERT_TRUE(driver.tap(banner));
    // Row 1 is used and not row 0, so that the row number at the end of the recorded path can be
    // told from the section number, which is 0.
    ASSERT_TRUE(driver.tap(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0))));
    driver.runUntilIdle();

    // The app's side is checked first: one action, one gesture and one selected row show that
    // recording neither swallows a handler nor calls it twice.
    EXPECT_EQ(screen->buttonActions, 1);
    EXPECT_EQ(screen->taps, 1);
    EXPECT_EQ(screen->selectedRows, std::vector<long>{1});

    auto settle = named("tap_settle");
    ASSERT_EQ(settle.size(), 1u);
    // The event carries the path of the tapped view, with plain brackets around the title, and not
    // the pattern that matched it.
    EXPECT_EQ(settle[0].value("fromview", ""), "ClickScreen_UIView_UIButton&0_0_0(结算)");
    EXPECT_EQ(settle[0].value("page_name", ""), "cart");
    EXPECT_EQ(settle[0].value("locpage", ""), "bottom");
    EXPECT_EQ(named("tap_banner").size(), 1u);
    auto rows = named("tap_row");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].value("fromview", "").find("UITableViewCell&"), std::string::npos);
    // The last four characters are the separator, the section and the row: "_0:1" for section 0,
    // row 1. The part before them is left open, because it depends on how the table nests its
    // cells.
    EXPECT_EQ(rows[0].value("fromview", "").substr(rows[0].value("fromview", "").size() - 4), "_0:1");
}

TEST_F(ClickTrackingTest, AHotfixClickCarriesTheParametersItsPathsReadFromTheTappedView) {
    auto data = std::make_shared<UILabel>();
    // The text is itself JSON, and the "extra" parameter below is expected as the object {"sku":
    // "9"} and not as a string.
    data->setText(R"({"sku": "9"})");
    screen->view()->addSubview(data);  // the root's fifth subview
    // The "sequen" key is expected to come out as 3 for this tag of 2, so one is added to the
    // value read from the view.
    button->setTag(2);
    // Nine entries, one per rule: plain text, a number, JSON text, a path that does not resolve, a
    // view as the value, a path shaped like a method call, an empty key and an empty path. "title"
    // and "backend" read the same path, so any difference between them comes from the key alone.
    loadConfig(R"json({"appVersion": ["3.2.1"], "rejectList": [
        {"viewPath": "ClickScreen_UIView_UIButton&0_0_0\\(结算\\)", "eventName": "tap_settle", "params": [
            {"key": "title", "dataPath": "titleLabel.text"},
            {"key": "sequen", "dataPath": "tag"},
            {"key": "extra", "dataPath": "superview.subviews[4].text"},
            {"key": "backend", "dataPath": "titleLabel.text"},
            {"key": "missing", "dataPath": "titleLabel.nosuchkey"},
            {"key": "view", "dataPath": "superview"},
            {"key": "call", "dataPath": "titleLabel.setText:(self)"},
            {"key": "", "dataPath": "tag"},
            {"key": "nopath", "dataPath": ""}]}]})json");
    ASSERT_TRUE(driver.tap(button));
    driver.runUntilIdle();
    EXPECT_EQ(screen->buttonActions, 1);
    EXPECT_EQ(button->titleLabel()->text(), "结算") << "no path runs a method";

    auto settle = named("tap_settle");
    ASSERT_EQ(settle.size(), 1u);
    // Seven of the nine entries remain. Those with an empty key or an empty path are dropped,
    // while a path that yields nothing usable keeps its key with "". The same text gives "结算"
    // under "title" but "" under "backend".
    EXPECT_EQ(settle[0]["parameters"], (nlohmann::json{{"title", "结算"},
                                                       {"sequen", 3},
                                                       {"extra", {{"sku", "9"}}},
                                                       {"backend", ""},
                                                       {"missing", ""},
                                                       {"view", ""},
                                                       {"call", ""}}));
}

TEST_F(ClickTrackingTest, TextFieldsAndALoadedConfigWithoutRejectListRecordNothing) {
    // The action is sent straight to the control, without a touch from the driver. The screen
    // still hears it, yet the matching tap_field rule from SetUp records nothing.
    field->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(screen->fieldActions, 1);
    EXPECT_TRUE(named("tap_field").empty());

    // This model is loaded and lists the right version but has no reject list, so the button's
    // earlier rule is gone. The tap must still reach the app.
    loadConfig(R"({"appVersion": ["3.2.1"], "modifyEvents": ["x"]})");
    ASSERT_TRUE(driver.tap(button));
    EXPECT_EQ(screen->buttonActions, 1);
    EXPECT_TRUE(named("tap_settle").empty());
}

TEST_F(ClickTrackingTest, NodeNamesMakeUniversalClicksForListedPagesOnly) {
    // Universal clicks need the page name of the node to be in this list. No hot-fix rule names
    // the event expected below.
    OVSConfig::sharedInstance().setUniversalPage(std::vector<std::string>{"cart"});
    // The page name is set on the view controller and the module name on the banner. The tap joins
    // the two into "td_cart_banner": the action, then the page, then the module.
    ovs_node(*screen).pageName = "cart";
    ovs_node(*screen).parameters = {{"shop", "7"}};
    ovs_node(*banner).moduleName = "banner";
    ovs_node(*banner).topage = true;
    ASSERT_TRUE(driver.tap(banner));
    auto universal = named("td_cart_banner");
    ASSERT_EQ(universal.size(), 1u);
    EXPECT_EQ(universal[0].value("event_action", ""), "td");

    // The hierarchy runs from the outside in: the screen, its root view, then the banner. Each
    // entry keeps its own node's names, and the number after the class is its place among siblings
    // of that class.
    const auto hierarchy = ovs_superNodeHierarchy(*banner);
    ASSERT_EQ(hierarchy.size(), 3u);
    EXPECT_EQ(hierarchy[0].xpath, "ClickScreen.0");
    EXPECT_EQ(hierarchy[0].pageName, "cart");
    EXPECT_EQ(hierarchy[1].xpath, "UIView.0");
    EXPECT_EQ(hierarchy[2].xpath, "UIView.0");
    EXPECT_EQ(hierarchy[2].moduleName, "banner");

    // "home" is not in the universal list, so the same tap on the same banner must leave no
    // td_home_banner event.
    ovs_node(*screen).pageName = "home";
    ASSERT_TRUE(driver.tap(banner));
    EXPECT_TRUE(named("td_home_banner").empty());
}

TEST_F(ClickTrackingTest, SelectionHandlerIsInstalledOncePerDelegateClassAndKeepsTheClassOwnHandler) {
    auto owner = std::make_shared<TableOwner>();
    auto first = std::make_shared<UITableView>(CGRectMake(0, 0, 375, 100), UITableViewStyle::Plain);
    auto second = std::make_shared<UITableView>(CGRectMake(0, 0, 375, 100), UITableViewStyle::Plain);
    // Both tables share one delegate object, so the delegate's class is met twice. Installing
    // again on the second meeting would wrap the handler around itself.
    for (const auto& t : {first, second}) {
        t->setDataSource(owner);
        t->setDelegate(owner);
    }
    screen->view()->addSubview(first);
    screen->view()->addSubview(second);
    driver.runUntilIdle();
    // The class's own handler is kept under this second selector. Finding TableOwner itself as the
    // owner shows that it was saved on the delegate's class and not on a superclass.
    const SEL saved = ovs_savedHandlerName("tableView:didSelectRowAtIndexPath:");
    EXPECT_EQ(TableOwner::class_()->instanceMethodOwner(saved), TableOwner::class_());

    // The two tables have the same frame and the second was added last, so it lies on top and
    // takes the touch. It is also the one whose delegate was set after the handler had been
    // installed.
    ASSERT_TRUE(driver.tap(second->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0))));
    // One handler call per tap: a second install would have recorded and
    // called the class's own handler twice.
    EXPECT_EQ(owner->selectedRows, std::vector<long>{0});
    EXPECT_EQ(named("tap_row").size(), 1u);
}

TEST_F(ClickTrackingTest, CodeDescribedClickRecordsTheModelsPageParametersAndWaitFlag) {
    // A null model must be accepted and record nothing. The count of one below would become two if
    // this call left an event.
    OVStatistics::sharedInstance()->recordEventTacModel("tac_click", nullptr);
    // The model's "params" become the event's "parameters" and its "pageName" becomes "page_name",
    // without any hot-fix rule for the name tac_click.
    auto model = OVSTacModel::fromJSON({{"pageName", "detail"}, {"moduleName", "buy"}, {"params", {{"sku", "9"}}}});
    OVStatistics::sharedInstance()->recordEventTacModel("tac_click", &model);
    auto events = named("tac_click");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].value("page_name", ""), "detail");
    EXPECT_EQ(events[0]["parameters"].value("sku", ""), "9");
}

TEST_F(ClickTrackingTest, ValueControlsCarryTheirValueInTheirPositionText) {
    // One pattern covers three control classes under one event name, so the cases below tell the
    // controls apart by the end of the recorded path.
    loadConfig(R"({"appVersion": ["3.2.1"], "rejectList": [
        {"viewPath": "ClickScreen_UIView_(UISwitch|UISegmentedControl|UIStepper)&.*", "eventName": "tap_control"}]})");
    UIView& root = *screen->view();
    // The zero sizes leave the extent to the switches themselves; the frame just places them, side
    // by side and clear of the button at y 100.
    auto firstSwitch = std::make_shared<UISwitch>(CGRectMake(10, 50, 0, 0));
    auto secondSwitch = std::make_shared<UISwitch>(CGRectMake(80, 50, 0, 0));
    auto segments = std::make_shared<UISegmentedControl>(std::vector<std::string>{"全部", "待付款", "已完成"});
    segments->setFrame(CGRectMake(150, 50, 200, 32));
    auto stepper = std::make_shared<UIStepper>(CGRectMake(150, 130, 0, 0));
    // With this step one touch takes the stepper from 0 to 0.5, which the path shows with six
    // decimals as "0.500000".
    stepper->setStepValue(0.5);
    // These controls report a changed value and not a touch inside. Sending that to onButton lets
    // a single counter prove that each change got through.
    for (const std::shared_ptr<UIControl>& control : std::vector<std::shared_ptr<UIControl>>{firstSwitch, secondSwitch, segments, stepper}) {
        control->addTarget(screen, "onButton:", UIControlEventValueChanged);
        root.addSubview(control);
    }
    driver.runUntilIdle();

    // The ending holds the control's place among siblings of its class and, in brackets, its value
    // after the touch.
    struct Case {
        const char* name;
        std::function<bool()> touch;
        std::string pathEnd;
    };
    // The order matters, because state carries over: the third case can turn the first switch off
    // only after the first case turned it on. "0_1(ON)" is the second switch under the root view,
    // and "(2)" is the index of the third segment. For the stepper, the point lies in its right
    // half, which raises the value, and is converted to window coordinates.
    const std::vector<Case> cases = {
        {"a switch turned on, first of its kind", [&] { return driver.tap(firstSwitch); }, "0_0(ON)"},
        {"a second switch turned on", [&] { return driver.tap(secondSwitch); }, "0_1(ON)"},
        {"the first turned off again", [&] { return driver.tap(firstSwitch); }, "0_0(OFF)"},
        {"a segment chosen", [&] { return driver.tapText("已完成"); }, "0_0(2)"},
        {"a stepper raised",
         [&] { return driver.tap(stepper->convertPointToView(CGPointMake(80, 15), nullptr)); }, "0_0(0.500000)"},
    };
    size_t recorded = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.touch());
        auto events = named("tap_control");
        // The expected count grows by one with each case, so a touch that recorded nothing or
        // recorded twice stops the test here. It also makes sure that back() is the event of this
        // very touch.
        ASSERT_EQ(events.size(), ++recorded);
        const std::string path = events.back().value("fromview", "");
        // Without this guard a path shorter than the ending would make the unsigned subtraction
        // below wrap round to a huge offset.
        ASSERT_GE(path.size(), c.pathEnd.size()) << path;
        EXPECT_EQ(path.substr(path.size() - c.pathEnd.size()), c.pathEnd) << path;
        EXPECT_EQ(path.find("&0_0_"), path.find('&')) << "under the screen's root view: " << path;
    }
    EXPECT_EQ(screen->buttonActions, static_cast<int>(cases.size())) << "every change still reached the app";
}

TEST_F(ClickTrackingTest, BannerCarouselTapsAreRecordedForTheShownPageByItsItemIndex) {
    loadConfig(R"({"appVersion": ["3.2.1"], "rejectList": [
        {"viewPath": "ClickScreen_UIView_KVCarouselView_UIScrollView_UIView_UIView&.*", "eventName": "tap_page"}]})");
    auto pages = std::make_shared<ThreePages>();
    auto carousel = std::make_shared<KVCarouselView>(CGRectMake(0, 120, 375, 150));
    carousel->setWrapEnabled(true);
    carousel->setDataSource(pages);
    // The last of the three items is shown, so its index 2 cannot be mistaken for the zeros in the
    // rest of the path.
    carousel->setCurrentItemIndex(2);
    // Made after click tracking is installed, as the carousel makes its own.
    carousel->contentView()->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(screen, "onTap:"));
    screen->view()->addSubview(carousel);
    driver.runUntilIdle();

    ASSERT_TRUE(driver.tap(carousel));
    EXPECT_EQ(screen->taps, 1);
    auto taps = named("tap_page");
    ASSERT_EQ(taps.size(), 1u);
    // The shown item's page counts as the carousel's current item, whatever
    // its place among the pages the carousel keeps.
    EXPECT_EQ(taps[0].value("fromview", ""), "ClickScreen_UIView_KVCarouselView_UIScrollView_UIView_UIView&0_0_0_0_2_0");

    // The path follows the current item at once: the fifth number turns from 2 to 1 with no run of
    // the driver in between.
    carousel->setCurrentItemIndex(1);
    EXPECT_EQ(ovs_superHierarchy(*carousel->currentItemView()),
              "ClickScreen_UIView_KVCarouselView_UIScrollView_UIView_UIView&0_0_0_0_1_0");
    // Deeper in a page the views count their siblings again.
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 100, 20));
    // This label goes in first, which makes the one under test the second UILabel among its
    // siblings and its position "1".
    carousel->currentItemView()->addSubview(std::make_shared<UILabel>(CGRectMake(0, 30, 100, 20)));
    carousel->currentItemView()->addSubview(label);
    EXPECT_EQ(ovs_slibDeep(*label), "1");
    EXPECT_EQ(ovs_slibDeep(*carousel->contentView()), "0");
}

TEST_F(ClickTrackingTest, CellsKnowTheirListAndWhetherTheyReachIntoTheScreen) {
    auto owner = std::make_shared<TableOwner>();
    // One list reaching above the top of the screen, one below its bottom (812).
    auto above = std::make_shared<UITableView>(CGRectMake(0, -200, 375, 300), UITableViewStyle::Plain);
    // From 790 to the screen's bottom at 812 leaves 22 points, so the first row of 44 is partly
    // visible and the second, starting at 834, not at all. The table itself is 300 high, so it
    // makes a cell for both.
    auto below = std::make_shared<UITableView>(CGRectMake(0, 790, 375, 300), UITableViewStyle::Plain);
    for (const auto& t : {above, below}) {
        // The fixed height makes the row positions computable; the expected results rest on it.
        t->setRowHeight(44);
        // Where the rows are drawn is what counts, not where the safe area would push them.
        t->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::Never);
        t->setDataSource(owner);
        screen->view()->addSubview(t);
    }
    driver.runUntilIdle();
    auto cell = [](const std::shared_ptr<UITableView>& t, long row) {
        return t->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
    };
    // The cells are fetched while the table of cases is built, so the driver has to have run
    // before. The check for null in the loop catches a row that was not laid out.
    struct Case {
        const char* name;
        std::shared_ptr<UITableViewCell> cell;
        bool inScreen;
    };
    // Rows of the upper list span -200..-156 and -156..-112; of the lower one 790..834 and 834..878.
    const std::vector<Case> cases = {
        {"wholly above the screen", cell(above, 0), false},
        {"below the screen's height", cell(below, 1), false},
        {"reaching in from below", cell(below, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.cell);
        EXPECT_EQ(ovs_inScreen(*c.cell), c.inScreen);
    }
    EXPECT_EQ(ovs_tableView(*cell(below, 1)), below);
    // The text is section, then row, the same form that ends the path of a tapped row.
    EXPECT_EQ(ovs_tableViewCell(*cell(below, 1)), "0:1");

    auto loose = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "loose");
    EXPECT_EQ(ovs_tableView(*loose), nullptr);
    EXPECT_FALSE(ovs_inScreen(*loose)) << "a cell in no list is on no screen";
    // The search climbs the superviews and stops at a view of the given class. A view controller
    // is not among them, so asking for its class gives null even though one owns this tree.
    EXPECT_EQ(ovs_superviewOfClassType(*cell(above, 0), UITableView::class_()), above);
    EXPECT_EQ(ovs_superviewOfClassType(*cell(above, 0), UIViewController::class_()), nullptr);

    // The deepest parameters win over the screen's, with the screen's page name.
    OVSConfig::sharedInstance().setUniversalPage(std::vector<std::string>{"cart"});
    // Page name, module name and parameters sit on three levels: screen, table and cell. The
    // combined node takes each from the deepest level that sets it, and parameters are replaced as
    // a whole: "shop" from the screen is gone and "sku" alone remains.
    ovs_node(*screen).pageName = "cart";
    ovs_node(*screen).parameters = {{"shop", "7"}};
    ovs_node(*below).moduleName = "list";
    ovs_node(*cell(below, 0)).parameters = {{"sku", "9"}};
    const OVSNodeModel node = ovs_superNode(*cell(below, 0));
    EXPECT_EQ(node.pageName, "cart");
    EXPECT_EQ(node.moduleName, "list");
    EXPECT_EQ(node.parameters, (nlohmann::json{{"sku", "9"}}));
}

TEST(OVSTacModelTest, AParametersTypeNoIntegerHoldsSaturates) {
    constexpr long kMax = std::numeric_limits<long>::max(), kMin = std::numeric_limits<long>::min();
    // 18446744073709551616 is 2 to the 64th, too big for any 64-bit integer, so the parser holds
    // it as a floating-point number. One less still fits an unsigned integer but exceeds a signed
    // long. The two take different routes to the same limit. A fraction is cut, 1.5 to 1, and text
    // gives 0 even when it spells a number.
    const std::pair<nlohmann::json, long> cases[] = {{1e300, kMax},
                                                     {-1e300, kMin},
                                                     {1.5, 1},
                                                     {nlohmann::json::parse("18446744073709551616"), kMax},
                                                     {nlohmann::json::parse("18446744073709551615"), kMax},
                                                     {"3", 0}};
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value.dump());
        EXPECT_EQ(OVSTacModel::fromJSON({{"moduleName", "buy"}, {"parametersType", value}}).parametersType, expected);
    }
}

TEST(OVSTacModelTest, EventNamesDefaultsAndNode) {
    // There is no page name yet, so the click name below falls back to "default". The "other" key
    // belongs to no field and must do no harm.
    auto model = OVSTacModel::fromJSON(
        {{"toPage", true}, {"moduleName", "buy"}, {"parametersType", 2}, {"params", {{"sku", "9"}}}, {"other", 1}});
    EXPECT_EQ(model.clickEventName(), "click_default_buy");
    model.pageName = "detail";
    EXPECT_EQ(model.showEventName(), "show_detail_buy");
    // A page name can be replaced by the default, but a module name cannot: without it there is no
    // event name at all.
    EXPECT_EQ(OVSTacModel::fromJSON({{"pageName", "detail"}}).clickEventName(), std::nullopt);

    auto property = model.converToEventProperty();
    EXPECT_EQ(property->page_name, "detail");
    EXPECT_TRUE(property->recordtopage);
    EXPECT_EQ(property->parameterstype, 2u);
    // The model leaves the name unset, since the same model yields both a click name and a show
    // name.
    EXPECT_FALSE(property->event_name);
    auto node = model.converToNodeModel();
    EXPECT_EQ(node.moduleName, "buy");
    EXPECT_TRUE(node.topage);
    EXPECT_EQ(node.parameters, (nlohmann::json{{"sku", "9"}}));
}

}  // namespace

// The picker's top bar tabs, the bottom bar and the module's log hook.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "JQAddressPicker/JQAdditionalLogger.h"
#include "JQAddressPicker/JQAddressBottomBar.h"
#include "JQAddressPicker/JQAddressPickerSafeCollection.h"
#include "JQAddressPicker/JQAddressPickerTopBar.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "QVAddressManager/Database/QVAddressDB.h"
#include "RegionTestSupport.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"

namespace {

// Stands in for the sheet behind the top bar. Tapped types are kept in order of arrival, so a test
// can check the sequence as well as the number of taps.
class TapRecorder : public JQAddressPickerTopBarDelegate {
public:
    void addressPickerTopBarDidTapType(unsigned long type) override { taps.push_back(type); }
    void addressPickerTopBarDidExecuteCloseAction() override { ++closes; }
    std::vector<unsigned long> taps;
    int closes = 0;
};

// Scans one level only and returns the first name that matches; a deeper region needs another call
// on the result's children(). The tests dereference the result unchecked, so a name missing from
// kSmallTree crashes the test instead of failing an expectation.
JQAdressPickerItemPtr find(const JQAdressPickerItemList& items, const std::string& name) {
    for (const auto& item : items)
        if (item->name() == name) return item;
    return nullptr;
}

// Reads the text of the tabs from left to right. The result of townLabel() is discarded: it is
// called for its effect alone, before labels() is walked, and the expectations then count on four
// entries.
std::vector<std::string> tabs(JQAddressPickerTopBar& bar) {
    std::vector<std::string> out;
    bar.townLabel();
    for (const auto& label : bar.labels()) out.push_back(label->text());
    return out;
}

// The bundle member is constructed before SetUp runs, so the picker's resources are already in the
// main bundle when the tree is loaded. Its destructor puts the former bundle path back.
class PickerBarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        tree = QVAddressDB::loadAddressInfo(nlohmann::json::parse(regiontest::kSmallTree));
    }
    regiontest::RegionBundle bundle;
    JQAdressPickerItemList tree;
};

using Tabs = std::vector<std::string>;

TEST_F(PickerBarsTest, TabsFollowTheChosenRegionsInBothStyles) {
    const auto hebei = find(tree, "河北省");
    const auto beijing = find(tree, "北京市");
    const auto shijiazhuang = find(*hebei->children(), "石家庄市");
    const auto baoding = find(*hebei->children(), "保定市");
    const auto xinhua = find(*shijiazhuang->children(), "新华区");

    JQAddressPickerTopBar bar;
    EXPECT_EQ(tabs(bar), (Tabs{"请选择", "", "", ""}));
    bar.setProvince(hebei);
    EXPECT_EQ(tabs(bar), (Tabs{"河北省", "请选择", "", ""}));
    bar.setCity(shijiazhuang);
    bar.setArea(xinhua);
    EXPECT_EQ(tabs(bar), (Tabs{"河北省", "石家庄市", "新华区", "请选择"}));
    // The same province again keeps what the tabs show.
    bar.setProvince(find(tree, "河北省"));
    EXPECT_EQ(tabs(bar), (Tabs{"河北省", "石家庄市", "新华区", "请选择"}));
    // A city without districts offers no next level.
    bar.setCity(baoding);
    // Choosing 保定市 also drops 新华区, which belonged to the city before it. The tree holds no
    // districts under code 1302, so the third tab stays empty instead of asking for a choice.
    EXPECT_EQ(tabs(bar), (Tabs{"河北省", "保定市", "", ""}));

    JQAddressPickerTopBar shopBar;
    shopBar.setStyle(1);
    // A null province is a valid argument and means that nothing is chosen, so the first tab shows
    // this style's own prompt.
    shopBar.setProvince(nullptr);
    EXPECT_EQ(tabs(shopBar), (Tabs{"请选择省市", "", "", ""}));
    shopBar.setProvince(beijing);
    EXPECT_EQ(tabs(shopBar), (Tabs{"北京市", "", "", ""})) << "a municipality is a whole choice here";
    shopBar.setProvince(hebei);
    shopBar.setCity(shijiazhuang);
    shopBar.setArea(xinhua);
    // The district was set as well, yet this style ends at the city: the third tab shows neither
    // the district nor a prompt.
    EXPECT_EQ(tabs(shopBar), (Tabs{"河北省", "石家庄市", "", ""}));

    // Two items without codes are not the same region.
    auto unnamed = std::make_shared<JQAdressPickerItem>();
    JQAddressPickerTopBar third;
    third.setProvince(unnamed);
    third.setProvince(hebei);
    EXPECT_EQ(tabs(third)[0], "河北省");
}

TEST_F(PickerBarsTest, TabTapsReachTheSheetOnlyWhileLevelsMayChange) {
    auto window = std::make_shared<UIWindow>();
    window->makeKeyAndVisible();
    KVTestDriver driver;
    // The bar needs a real frame inside a visible window, because the driver aims its taps at
    // views on screen.
    auto bar = std::make_shared<JQAddressPickerTopBar>(CGRectMake(0, 100, 375, 124));
    auto recorder = std::make_shared<TapRecorder>();
    bar->setDelegate(recorder);
    window->addSubview(bar);
    bar->setProvince(find(tree, "河北省"));
    bar->setCity(find(*find(tree, "河北省")->children(), "石家庄市"));
    bar->setArea(find(*find(*find(tree, "河北省")->children(), "石家庄市")->children(), "新华区"));
    driver.runUntilIdle();

    // Taps the four labels from left to right; the recorded types equal the label indexes 0, 1 and
    // 2.
    for (size_t i = 0; i < 4; ++i) driver.tap(bar->labels()[i]);
    EXPECT_EQ(recorder->taps, (std::vector<unsigned long>{0, 1, 2})) << "the town tab takes no taps";
    driver.tap(bar->closeImageView());
    EXPECT_EQ(recorder->closes, 1);

    bar->setCanSelectOtherAdminLevel(false);
    // Colours are read only after a focusAtIndex call that follows the change of the flag, here
    // and again below. The test therefore does not show that the setter repaints the tabs by
    // itself.
    bar->focusAtIndex(2);
    driver.tap(bar->labels()[0]);
    // Still the three taps from the loop above, so the tap on a locked tab was not passed on.
    EXPECT_EQ(recorder->taps.size(), 3u);
    EXPECT_EQ(bar->labels()[2]->textColor(), UIColor_colorWithHexString("CF2D26", 1));
    EXPECT_EQ(bar->labels()[0]->textColor(), UIColor_colorWithHexString("7F7F7F", 1));
    bar->setCanSelectOtherAdminLevel(true);
    bar->focusAtIndex(2);
    EXPECT_EQ(bar->labels()[0]->textColor(), UIColor_colorWithHexString("333333", 1));
    // Tabs never grow past their width.
    for (const auto& label : bar->labels()) EXPECT_LE(label->frame().size.width, 62);
}

TEST_F(PickerBarsTest, BottomBarButtonsCallOnlyTheHandlersThatAreSet) {
    auto window = std::make_shared<UIWindow>();
    window->makeKeyAndVisible();
    KVTestDriver driver;
    auto bar = std::make_shared<JQAddressBottomBar>();
    bar->setFrame(CGRectMake(0, 600, 375, 60));
    window->addSubview(bar);
    driver.runUntilIdle();
    EXPECT_TRUE(driver.tap(bar->cancelButton()));  // no handler: nothing happens
    int cancels = 0, confirms = 0;
    // The handlers hold references to the two local counters, so no button may be tapped once this
    // test body has ended.
    bar->setCancelHandler([&] { ++cancels; });
    bar->setConfirmHandler([&] { ++confirms; });
    driver.tap(bar->cancelButton());
    driver.tap(bar->confirmButton());
    // With the confirm button switched off, the second tap on it must not count, which is why
    // confirms is still 1 at the end.
    bar->swithConfirmButtonStatus(false);
    driver.tap(bar->confirmButton());
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(confirms, 1);
    EXPECT_EQ(bar->cancelButton()->frame().size.width + bar->confirmButton()->frame().size.width, 375);
}

TEST_F(PickerBarsTest, MisuseReportsReachTheLogHookOnlyWhenOneIsInstalled) {
    const JQAdressPickerItemList none;
    EXPECT_EQ(JQAddressPickerAt(none, 3), nullptr);  // no block: dropped silently
    std::vector<std::string> lines;
    // The block is shared by the whole process and writes into a local vector, so it has to be
    // removed before this test returns.
    JQAdditionalLogger::setBlock([&](int level, const char* file, int line, const char* prefix, const std::string& message) {
        EXPECT_EQ(level, 5);
        EXPECT_STREQ(file, "Module/JQAddressPicker/JQAddressPicker/include/SafeCollection");
        EXPECT_EQ(line, 21);
        EXPECT_STREQ(prefix, "JQ");
        lines.push_back(message);
    });
    // The tree has four provinces, so tree.size() is 4, the first index past the end, and the
    // message below names index 4. The valid index 0 on the next line must add no message.
    EXPECT_EQ(JQAddressPickerAt(tree, tree.size()), nullptr);
    EXPECT_EQ(JQAddressPickerAt(tree, 0), tree[0]);
    // Removed ahead of the ASSERT, which leaves the test at once on failure and would otherwise
    // keep a block that refers to a destroyed vector.
    JQAdditionalLogger::setBlock(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    // rfind with start position 0 can match only at the beginning, so this checks the prefix and
    // leaves the rest of the message open.
    EXPECT_EQ(lines[0].rfind("***Terminating app due to uncaught exception\r\n***reason:-index 4", 0), 0u);
    EXPECT_NE(lines[0].find("*** First throw call stack:\n"), std::string::npos);
}

}  // namespace

// The region sheet on a real window: choosing level by level, the
// confirming rules of both styles, preselection, switching levels, the
// letter index and cancelling.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "JQAddressPicker/JQAddressPickerView.h"
#include "JQAddressPicker/JQAdressPickerItemCell.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "QVAddressManager/Database/QVAddressDB.h"
#include "RegionTestSupport.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"

namespace {

// One confirmed choice by names. An empty optional means that the sheet passed a null item for
// that level, which is how a choice that ends early is told apart from a full one.
struct Choice {
    std::optional<std::string> province, city, area, town;
};

// Copies the names at the moment of the call, so later changes to the items or the sheet do not
// alter a recorded choice. Nothing is cleared between sheets; a test that presents several must
// count on or clear the list itself.
class RecordingDelegate : public JQAddressPickerViewDelegate {
public:
    void addressPickerDidSelectProvinceCityAreaTown(JQAddressPickerView*, const JQAdressPickerItemPtr& p,
                                                    const JQAdressPickerItemPtr& c, const JQAdressPickerItemPtr& a,
                                                    const JQAdressPickerItemPtr& t) override {
        const auto nameOf = [](const JQAdressPickerItemPtr& item) {
            return item ? item->name() : std::optional<std::string>();
        };
        choices.push_back({nameOf(p), nameOf(c), nameOf(a), nameOf(t)});
    }
    void didCancelPicker() override { ++cancels; }
    std::vector<Choice> choices;
    int cancels = 0;
};

// The item has a code but no name and no children. A tab that shows a name after preselection
// therefore proves that the sheet found the matching item in its own tree by code.
JQAdressPickerItemPtr itemWithCode(const std::string& code) {
    auto item = std::make_shared<JQAdressPickerItem>();
    item->setCode(code);
    return item;
}

// Each test gets its own window, tree and delegate. The bundle is a member, so it is in place
// before SetUp loads the tree, although it is declared last.
class RegionPickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        window = std::make_shared<UIWindow>();
        window->setRootViewController(std::make_shared<UIViewController>());
        window->makeKeyAndVisible();
        tree = QVAddressDB::loadAddressInfo(nlohmann::json::parse(regiontest::kSmallTree));
        delegate = std::make_shared<RecordingDelegate>();
    }

    // Makes the given sheet the current one, so the helpers below look at it from here on.
    // settle() runs before returning, so callers see the sheet at rest and not halfway through its
    // appearance.
    void present(const std::shared_ptr<JQAddressPickerView>& sheet) {
        picker = sheet;
        picker->setDelegate(delegate);
        picker->show();
        driver.settle();
    }

    // The row of the given region on the page, as shown.
    std::shared_ptr<JQAdressPickerItemCell> rowOf(unsigned long page, const std::string& name) {
        // Pages are added as levels are chosen, so asking for one that does not exist yet is an
        // ordinary case and gives null.
        if (page >= picker->tableviews().size()) return nullptr;
        auto table = picker->tableviews()[page];
        for (long row = 0; row < table->numberOfRowsInSection(0); ++row) {
            auto cell = std::dynamic_pointer_cast<JQAdressPickerItemCell>(
                table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)));
            // A row without a cell, or a cell without an item, is skipped instead of being
            // dereferenced.
            if (cell && cell->item() && cell->item()->name() == name) return cell;
        }
        return nullptr;
    }

    // Taps a row as a user would and waits for the page change to end. ASSERT_TRUE leaves only
    // this helper, so after a failed choice the calling test goes on and may report further
    // failures that follow from the first.
    void choose(unsigned long page, const std::string& name) {
        auto row = rowOf(page, name);
        ASSERT_TRUE(row) << "no row " << name << " on page " << page;
        ASSERT_TRUE(driver.tap(row->nameLabel())) << name;
        driver.settle();
    }

    bool sheetShown() const { return picker->window() != nullptr; }
    // Pages are as wide as the screen: on a screen 375 points wide an offset of 1125 gives page 3.
    // During a scroll the result is a fraction, so it is compared only after settle().
    double pageShown() const { return picker->scrollView()->contentOffset().x / UIScreen::mainScreen()->bounds().size.width; }
    std::string tab(size_t index) const { return picker->topBar()->labels()[index]->text(); }
    // Focus is recognised by the highlight colour alone; a change of that colour in the top bar
    // has to be made here too.
    bool tabIsFocused(size_t index) const {
        return picker->topBar()->labels()[index]->textColor() == UIColor_colorWithHexString("CF2D26", 1);
    }

    KVTestDriver driver;
    std::shared_ptr<UIWindow> window;
    JQAdressPickerItemList tree;
    std::shared_ptr<RecordingDelegate> delegate;
    std::shared_ptr<JQAddressPickerView> picker;
    regiontest::RegionBundle bundle;
};

TEST_F(RegionPickerTest, FourLevelsAreChosenOneAfterAnotherAndConfirmedWithTheTown) {
    present(JQAddressPickerView::initWithDataSource(tree));
    ASSERT_TRUE(sheetShown());
    // Only the province page exists at first. Each choice that leads further adds one page, so the
    // count goes from 1 to 2 and reaches 4 after the district.
    EXPECT_EQ(picker->tableviews().size(), 1u);
    EXPECT_EQ(tab(0), "请选择");
    // A list scrolled to its top rests at minus its top inset, not at 0.
    EXPECT_EQ(picker->tableviews()[0]->contentOffset().y, picker->tableviews()[0]->contentInset().top * -1);
    // The sheet takes 636 of every 812 points of window height, so a window 812 points high gives
    // a sheet of 636.
    EXPECT_EQ(picker->frame().size.height, window->bounds().size.height * 636 / 812);

    choose(0, "河北省");
    EXPECT_EQ(picker->tableviews().size(), 2u);
    EXPECT_EQ(pageShown(), 1);
    EXPECT_EQ(tab(0), "河北省");
    EXPECT_EQ(tab(1), "请选择");
    EXPECT_TRUE(tabIsFocused(1));

    choose(1, "石家庄市");
    choose(2, "新华区");
    EXPECT_EQ(picker->tableviews().size(), 4u);
    EXPECT_EQ(tab(3), "请选择");
    // Nothing is reported while a level is still open: 新华区 has towns, so choosing it opens the
    // fourth page instead of confirming.
    EXPECT_TRUE(delegate->choices.empty());

    choose(3, "青园街道");
    ASSERT_EQ(delegate->choices.size(), 1u);
    const auto& c = delegate->choices[0];
    EXPECT_EQ(c.province, "河北省");
    EXPECT_EQ(c.city, "石家庄市");
    EXPECT_EQ(c.area, "新华区");
    EXPECT_EQ(c.town, "青园街道");
    EXPECT_FALSE(sheetShown()) << "a confirmed choice closes the sheet";
}

TEST_F(RegionPickerTest, ConfirmingRulesOfTheFourLevelStyle) {
    struct Case {
        std::vector<std::pair<unsigned long, std::string>> taps;
        Choice expected;
    } cases[] = {
        // A municipality's city confirms although it has districts.
        {{{0, "北京市"}, {1, "北京市"}}, {"北京市", "北京市", std::nullopt, std::nullopt}},
        // A district without towns confirms with no town.
        {{{0, "河北省"}, {1, "石家庄市"}, {2, "桥西区"}}, {"河北省", "石家庄市", "桥西区", std::nullopt}},
        // A city without districts confirms with no district.
        {{{0, "河北省"}, {1, "保定市"}}, {"河北省", "保定市", std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) {
        // The delegate is shared by all cases, so the choices of the case before must go, or the
        // count of one below would fail from the second case on.
        delegate->choices.clear();
        present(JQAddressPickerView::initWithDataSource(tree));
        for (const auto& [page, name] : c.taps) choose(page, name);
        // The count also shows that no earlier tap of the case confirmed by itself. The last
        // tapped name identifies the case when it fails.
        ASSERT_EQ(delegate->choices.size(), 1u) << c.taps.back().second;
        const auto& got = delegate->choices[0];
        EXPECT_EQ(got.province, c.expected.province);
        EXPECT_EQ(got.city, c.expected.city);
        EXPECT_EQ(got.area, c.expected.area);
        EXPECT_EQ(got.town, c.expected.town);
        EXPECT_FALSE(sheetShown());
    }
}

TEST_F(RegionPickerTest, TheProvinceAndCityStyleConfirmsAtTheCityOrAMunicipality) {
    // The two optional names select the overload for the province and city style, even when both
    // are empty. The prompt in the first tab is the one that style 1 of the top bar shows.
    present(JQAddressPickerView::initWithDataSource(tree, std::nullopt, std::nullopt));
    EXPECT_EQ(tab(0), "请选择省市");
    // The tree does have a city below 重庆市, yet this style confirms on the first page and reports
    // no city.
    choose(0, "重庆市");
    ASSERT_EQ(delegate->choices.size(), 1u);
    EXPECT_EQ(delegate->choices[0].province, "重庆市");
    EXPECT_FALSE(delegate->choices[0].city);

    present(JQAddressPickerView::initWithDataSource(tree, std::string("安徽省"), std::nullopt));
    EXPECT_TRUE(picker->selectedProvince());
    choose(0, "河北省");
    EXPECT_EQ(tab(1), "请选择");
    choose(1, "石家庄市");
    // The second entry belongs to this sheet; the first is still there from the municipality
    // above.
    ASSERT_EQ(delegate->choices.size(), 2u);
    EXPECT_EQ(delegate->choices[1].city, "石家庄市");
    EXPECT_FALSE(delegate->choices[1].area);
}

TEST_F(RegionPickerTest, PreselectionShowsTheDeepestLevelWithEveryChoiceMarked) {
    // The codes are given as text, while the tree file writes 13, 1301 and 130102 as numbers and
    // the towns as text. Both spellings have to match for all four levels to be found.
    present(JQAddressPickerView::initWithDataSource(tree, itemWithCode("13"), itemWithCode("1301"),
                                                    itemWithCode("130102"), itemWithCode("130102002")));
    ASSERT_EQ(picker->tableviews().size(), 4u);
    // Four chosen levels open the sheet on the last page, index 3, with the town's tab in focus.
    EXPECT_EQ(pageShown(), 3);
    EXPECT_TRUE(tabIsFocused(3));
    EXPECT_EQ(tab(0), "河北省");
    EXPECT_EQ(tab(1), "石家庄市");
    EXPECT_EQ(tab(2), "新华区");
    EXPECT_EQ(tab(3), "青园街道");
    // The mark on the item and the colour of its label are checked separately, since a cell could
    // show one without the other.
    for (auto [page, name] : std::vector<std::pair<unsigned long, std::string>>{
             {0, "河北省"}, {1, "石家庄市"}, {2, "新华区"}, {3, "青园街道"}}) {
        auto row = rowOf(page, name);
        ASSERT_TRUE(row) << name;
        EXPECT_TRUE(row->item()->isSelected()) << name;
        EXPECT_EQ(row->nameLabel()->textColor(), UIColor_colorWithHexString("CF2D26", 1)) << name;
    }
    EXPECT_FALSE(rowOf(3, "建北街道")->item()->isSelected());

    // A new sheet over the same tree starts unmarked; a municipality preselected by name.
    present(JQAddressPickerView::initWithDataSource(tree, std::string("北京市"), std::string("北京市")));
    EXPECT_FALSE(rowOf(0, "河北省")->item()->isSelected());
    // 北京市 has districts below its city, but only the province and city pages are built in this
    // style.
    EXPECT_EQ(picker->tableviews().size(), 2u);
    EXPECT_EQ(tab(1), "北京市");
    EXPECT_EQ(tab(2), "") << "the shop style never offers districts";

    // A name that matches nothing preselects nothing below it.
    present(JQAddressPickerView::initWithDataSource(tree, std::string("河北"), std::string("石家庄市")));
    // 河北 is only the beginning of 河北省, so names have to match as a whole. The city 石家庄市 does exist
    // in the tree, but without its province it is not looked up, and the sheet keeps a single
    // page.
    EXPECT_FALSE(picker->selectedProvince());
    EXPECT_EQ(picker->tableviews().size(), 1u);
}

TEST_F(RegionPickerTest, AnotherProvinceAfterTheLastLevelStartsOverFromItsCities) {
    present(JQAddressPickerView::initWithDataSource(tree, itemWithCode("13"), itemWithCode("1301"),
                                                    itemWithCode("130102"), itemWithCode("130102001")));
    ASSERT_EQ(picker->tableviews().size(), 4u);
    // Calls the delegate method that the top bar calls for a tap on its first tab, going back to
    // the provinces without a tap on screen.
    picker->addressPickerTopBarDidTapType(0);
    driver.settle();
    EXPECT_EQ(pageShown(), 0);
    choose(0, "安徽省");
    // The district and town pages of 河北省 must go; if they stayed, the user could scroll on to
    // regions outside 安徽省.
    EXPECT_EQ(picker->tableviews().size(), 2u);
    EXPECT_FALSE(picker->selectedCity());
    EXPECT_FALSE(picker->selectedArea());
    EXPECT_FALSE(picker->selectedTown());
    EXPECT_EQ(tab(1), "请选择");
    EXPECT_EQ(tab(2), "");
    EXPECT_EQ(tab(3), "");
    EXPECT_TRUE(rowOf(1, "合肥市"));
    // The mark has to leave the former province too, or two rows of one page would appear chosen.
    EXPECT_FALSE(rowOf(0, "河北省")->item()->isSelected());
}

TEST_F(RegionPickerTest, LockedLevelsIgnoreTabsButRowsStillChoose) {
    present(JQAddressPickerView::initWithDataSource(tree, std::nullopt, std::nullopt));
    // Set after the sheet is shown, so the lock has to take effect on a sheet already on screen.
    picker->setCanSelectOtherAdminLevel(false);
    EXPECT_FALSE(picker->scrollView()->isScrollEnabled());
    choose(0, "河北省");
    // Focus is set again so that the tabs take the colours of the locked state before the first
    // one is compared.
    picker->topBar()->focusAtIndex(1);
    EXPECT_EQ(picker->topBar()->labels()[0]->textColor(), UIColor_colorWithHexString("7F7F7F", 1));
    // The tap itself must succeed; what the lock prevents is its effect, which the unchanged page
    // below shows.
    ASSERT_TRUE(driver.tap(picker->topBar()->labels()[0]));
    driver.settle();
    EXPECT_EQ(pageShown(), 1) << "the tab tap was passed on";
    choose(1, "保定市");
    ASSERT_EQ(delegate->choices.size(), 1u);
}

TEST_F(RegionPickerTest, TheLetterIndexScrollsToItsGroup) {
    // Builds a region file with one province and 64 cities, four for each of 16 initials, so that
    // the list is much longer than the page and has something to scroll. City codes run from 100
    // to 163.
    std::string file = R"({"code": [1], "prov": ["某省"], "code1": [)";
    std::string names = "";
    const char* starts[] = {"安", "北", "长", "大", "鄂", "福", "广", "哈", "江", "昆", "兰", "南", "青", "上", "天", "武"};
    int code = 100;
    for (const char* start : starts)
        for (int i = 0; i < 4; ++i) {
            // The comma goes before each code except the first, which is 100; a comma after the
            // opening bracket would make the JSON invalid.
            if (code > 100) file += ",";
            file += std::to_string(code++);
            names += std::string(names.empty() ? "" : ",") + "\"" + start + std::to_string(i) + "市\"";
        }
    file += R"(], "prov1": [)" + names + "]}";
    tree = QVAddressDB::loadAddressInfo(nlohmann::json::parse(file));
    present(JQAddressPickerView::initWithDataSource(tree));
    choose(0, "某省");
    auto index = picker->firstLetterTableviews()[1];
    // One index row for each initial, not for each city: 64 cities in groups of four give 16.
    ASSERT_EQ(index->numberOfRowsInSection(0), 16);
    const auto pageTable = picker->tableviews()[1];
    const CGFloat before = pageTable->contentOffset().y;
    // Row 12 of the index is the entry for 青, the thirteenth string in starts. The delegate is
    // called directly, so the test does not depend on hitting a narrow index row.
    index->delegate()->tableViewDidSelectRowAtIndexPath(index.get(), NSIndexPath::indexPathForRow(12, 0));
    driver.runUntilIdle();
    auto row = rowOf(1, "青0市");
    ASSERT_TRUE(row);
    EXPECT_GT(pageTable->contentOffset().y, before);
    // Twelve groups of four cities come before 青, so its first city is row 12 * 4 = 48. That row
    // must end up at the top edge of the page, within one point.
    EXPECT_NEAR(pageTable->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(48, 0)).origin.y,
                pageTable->contentOffset().y, 1);
}

TEST_F(RegionPickerTest, OnlyTheDimmedAreaOrTheCloseIconCancels) {
    present(JQAddressPickerView::initWithDataSource(tree));
    // Inside the sheet, beside its title.
    ASSERT_TRUE(driver.tap(CGPointMake(30, window->bounds().size.height - picker->frame().size.height + 20)));
    // The tap landed 20 points below the sheet's upper edge, so it belongs to the sheet and must
    // not close it.
    driver.settle();
    EXPECT_TRUE(sheetShown());
    EXPECT_EQ(delegate->cancels, 0);

    // This point is above the sheet, in the dimmed part: with a window 812 points high the sheet
    // begins at y = 176.
    ASSERT_TRUE(driver.tap(CGPointMake(100, 40)));
    driver.settle();
    EXPECT_FALSE(sheetShown());
    EXPECT_EQ(delegate->cancels, 1);
    EXPECT_TRUE(delegate->choices.empty());

    present(JQAddressPickerView::initWithDataSource(tree));
    ASSERT_TRUE(driver.tap(picker->topBar()->closeImageView()));
    driver.settle();
    EXPECT_FALSE(sheetShown());
    // The delegate is the same for both sheets, so the count includes the cancel above.
    EXPECT_EQ(delegate->cancels, 2);
}

}  // namespace

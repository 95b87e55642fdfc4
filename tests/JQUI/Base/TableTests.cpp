/*
 * Checks the table screen, table view and cells of the base UI. A routed sample screen describes
 * its rows as records holding a cell class, a height, a corner position and two selector names;
 * its data source builds cells from them and sends those selectors back to itself, so the runtime
 * registrations further down must use the same names. Opening the screen goes through the router,
 * after which the tests tap or drag rows by text or position. The remaining tests build tables,
 * corner cells and a default record directly and check their initial values and layout.
 */
#include "BaseTestSupport.h"
#include "JQUI/Base/JQCornerBaseCell.h"
#include "JQUI/Base/JQStaticTableViewCellData.h"
#include "JQUI/Base/JQTableController.h"
#include "JQUI/Base/JQTableView.h"
#include "JQUI/Base/JQTableViewCell.h"
#include "QVStaticTableCellData/QVStaticTableCellData.h"
#include "JQFoundation/UIColor+JQHex.h"

using base_test::BaseTest;

namespace {

// Travels from row() to the cell configuration as the record's model, which is why it is an
// NSObject and not a plain struct.
class RowModel : public NSObject {
    OBJC_CLASS(RowModel, NSObject)
public:
    std::string title;
};

// Adds nothing to its base but a class of its own. The records never set a reuse identifier, and
// the test expects \"TitleCell\", so the identifier follows from the cell class.
class TitleCell : public JQTableViewCell {
    OBJC_CLASS(TitleCell, JQTableViewCell)
};

// A routed screen describing its rows as static row records.
class StaticRowsPage : public JQTableController, public UITableViewDataSource, public UITableViewDelegate {
    OBJC_CLASS(StaticRowsPage, JQTableController)
public:
    static std::shared_ptr<LWControllerRouterConfig> configureRouter() {
        return LWControllerRouterConfig::initWithUrlPath(urlPath());
    }
    static std::string urlPath() { return "zuderezado://staticrows"; }

    void setupNavigationItems() override { setTitle("静态列表"); }
    void initSubviews() override {
        // Filled before the table gets this screen as its data source, because the callbacks index
        // the sections without a range check. Corner values 1 and 3 go to the first and last row
        // of a pair, 4 to a row that is alone in its section.
        sections = {{row("第一行", 1, 1), row("第二行", 2, 3)}, {row("第三行", 3, 4)}};
        // A section's header height is read from its first record, so setting it here covers
        // section 0, while section 1 keeps the record's default.
        sections[0][0]->setSectionHeaderHeight(20);
        table = std::make_shared<JQTableView>(view()->bounds());
        auto self = self_as<StaticRowsPage>();
        table->setDataSource(self);
        table->setDelegate(self);
        view()->addSubview(table);
    }

    long numberOfSectionsInTableView(UITableView*) override { return static_cast<long>(sections.size()); }
    long tableViewNumberOfRowsInSection(UITableView*, long section) override {
        return static_cast<long>(sections[section].size());
    }
    // Takes a waiting cell with the record's identifier or creates one from the record's class.
    // New and reused cells then pass through the same configuration, so a reused cell loses the
    // text and corners of its earlier row.
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView, const NSIndexPath& path) override {
        const auto& data = sections[path.section()][path.row()];
        auto cell = tableView->dequeueReusableCellWithIdentifier(data->cellReuseIdentifier());
        if (!cell) {
            cell = std::dynamic_pointer_cast<UITableViewCell>(data->cellClass()->createInstance());
            // A created cell must carry the identifier, otherwise the dequeue above could not find
            // it again later.
            cell->kvSetReuseIdentifier(data->cellReuseIdentifier());
        }
        // Sent to the screen, not to the cell. A record with no selector skips the step.
        if (!data->cellCustomSEL().empty()) objc::send<LWStaticTableCellSig>(this, data->cellCustomSEL(), id(cell), id(data));
        if (auto jq = std::dynamic_pointer_cast<JQTableViewCell>(cell)) jq->setCornerType(data->cornerType());
        return cell;
    }
    CGFloat tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath& path) override {
        return sections[path.section()][path.row()]->cellHeight();
    }
    // front() requires every section to hold at least one record.
    CGFloat tableViewHeightForHeaderInSection(UITableView*, long section) override {
        return sections[section].front()->sectionHeaderHeight();
    }
    CGFloat tableViewHeightForFooterInSection(UITableView*, long section) override {
        return sections[section].front()->sectionFooterHeight();
    }
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& path) override {
        // Deselecting comes first so that the row is no longer selected when the callback runs.
        tableView->deselectRowAtIndexPath(path, true);
        const auto& data = sections[path.section()][path.row()];
        if (!data->cellSelectSEL().empty())
            objc::send<LWStaticTableCellSig>(this, data->cellSelectSEL(), id(tableView->cellForRowAtIndexPath(path)), id(data));
    }

    // Makes one record with a fixed height of 50. The tag is what selection reports later, and the
    // two selector names must match the methods registered for StaticRowsPage.
    std::shared_ptr<QVStaticTableCellData> row(const std::string& title, long long tag, unsigned long long corner) {
        auto model = std::make_shared<RowModel>();
        model->title = title;
        auto data = std::make_shared<QVStaticTableCellData>();
        data->setCellClass(TitleCell::class_());
        data->setCellHeight(50);
        data->setCellCustomSEL("configTitleCell:data:");
        data->setCellSelectSEL("didSelectRow:data:");
        data->setModel(model);
        data->setTag(tag);
        data->setCornerType(corner);
        return data;
    }

    std::vector<std::vector<std::shared_ptr<QVStaticTableCellData>>> sections;
    std::shared_ptr<JQTableView> table;
    // Tags of the chosen rows in the order of the taps; a scroll that cancels a touch must leave
    // it empty.
    std::vector<long long> selected;
};

}  // namespace

OBJC_REGISTER(RowModel);
OBJC_REGISTER(TitleCell);
// Supplies the two methods that the records name. They are found by string at run time, so
// renaming one here without changing row() is not caught by the compiler.
OBJC_REGISTER(StaticRowsPage, [](objc::Class* cls) {
    cls->addInstanceMethod("configTitleCell:data:",
                           objc::IMP::of<LWStaticTableCellSig>([](NSObject*, const id& cell, const id& data) {
                               auto model = std::dynamic_pointer_cast<RowModel>(
                                   std::static_pointer_cast<LWStaticTableViewCellData>(data)->model());
                               std::static_pointer_cast<UITableViewCell>(cell)->textLabel()->setText(model->title);
                           }));
    cls->addInstanceMethod("didSelectRow:data:", objc::IMP::of<LWStaticTableCellSig>([](NSObject* self, const id&, const id& data) {
                               // The cast holds because this method is added to StaticRowsPage's
                               // own class. Storing the tag lets the test tell which record came
                               // back.
                               static_cast<StaticRowsPage*>(self)->selected.push_back(
                                   std::static_pointer_cast<QVStaticTableCellData>(data)->tag());
                           }));
});
LW_EXPORT_ROUTE(StaticRowsPage);
JQ_EXPORT_URL_PATH(StaticRowsPage);

namespace {

class TableTest : public BaseTest {
protected:
    // Settles so the push is finished and rows can be tapped. The result is null when the top
    // screen is of another type, so callers assert it first.
    std::shared_ptr<StaticRowsPage> openStaticRows() {
        JQRouter::instance()->pushViewControllerByUrl("zuderezado://staticrows");
        driver.settle();
        return topScreen<StaticRowsPage>();
    }
};

// A missing colour matches nothing. The tolerance of 0.01 per component absorbs rounding, as one
// step of an 8-bit component is about 0.004.
bool sameColor(const std::optional<UIColor>& a, const UIColor& b) {
    if (!a) return false;
    CGFloat r1, g1, b1, a1, r2, g2, b2, a2;
    a->getRed(&r1, &g1, &b1, &a1);
    b.getRed(&r2, &g2, &b2, &a2);
    return std::abs(r1 - r2) < 0.01 && std::abs(g1 - g2) < 0.01 && std::abs(b1 - b2) < 0.01 && std::abs(a1 - a2) < 0.01;
}

}  // namespace

TEST_F(TableTest, StaticRowsShowTheirModelsAndCallBackOnSelection) {
    auto page = openStaticRows();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), "静态列表");
    for (const char* text : {"第一行", "第二行", "第三行"}) EXPECT_NE(driver.findByText(text), nullptr) << text;

    // Row 0 of section 1, that is the third record, created with corner value 4.
    auto cell = std::dynamic_pointer_cast<TitleCell>(page->table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1)));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->reuseIdentifier(), "TitleCell");
    EXPECT_EQ(cell->cornerType(), 4u) << "the row's corner position goes to its cell";

    EXPECT_EQ(page->table->rectForHeaderInSection(0).size.height, 20);
    // The default height is positive but far too small to see. The next check keeps it from
    // becoming a plain zero.
    EXPECT_LT(page->table->rectForHeaderInSection(1).size.height, 1e-6) << "the tiny default shows no header";
    EXPECT_GT(page->table->rectForHeaderInSection(1).size.height, 0);

    ASSERT_TRUE(driver.tapText("第二行"));
    driver.settle();
    EXPECT_EQ(page->selected, std::vector<long long>{2});
    EXPECT_FALSE(page->table->indexPathForSelectedRow().has_value()) << "deselected before the callback";
    ASSERT_TRUE(driver.tapText("第三行"));
    EXPECT_EQ(page->selected, (std::vector<long long>{2, 3}));
}

TEST_F(TableTest, TouchHighlightAndAScrollThatCancelsIt) {
    auto page = openStaticRows();
    ASSERT_NE(page, nullptr);
    // The last row: the first ones lie under the bar.
    auto cell = std::dynamic_pointer_cast<JQTableViewCell>(page->table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1)));
    ASSERT_NE(cell, nullptr);
    // A content colour unlike the highlight is set before the touch, so the restored colour can be
    // told from both the highlight and a default.
    cell->contentView()->setBackgroundColor(UIColor::yellowColor());
    EXPECT_EQ(cell->selectedBackgroundView()->frame(), cell->bounds());

    const CGRect frame = cell->convertRectToView(cell->bounds(), nullptr);
    const CGPoint start = CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame));
    driver.touchDown(start);
    driver.advance(0.2);  // the table hands a resting touch to the cell after a moment
    EXPECT_TRUE(sameColor(cell->selectedBackgroundView()->backgroundColor(), UIColor_colorWithHexString("F9F9F9", 1)));
    // Five moves of 12 points add up to 60, enough for the table to take the touch over as a
    // scroll. The cell then ends its highlight without a selection.
    for (int step = 1; step <= 5; ++step) driver.touchMove(CGPointMake(start.x, start.y + 12 * step));  // a scroll
    driver.touchUp();
    EXPECT_TRUE(sameColor(cell->selectedBackgroundView()->backgroundColor(), UIColor::yellowColor()))
        << "back to the content colour of the moment the touch began";
    EXPECT_TRUE(page->selected.empty());
}

TEST_F(TableTest, TablesHaveThePlainLookWithAnyInitialiser) {
    for (auto table : {std::make_shared<JQTableView>(), std::make_shared<JQTableView>(CGRectMake(0, 0, 375, 400)),
                       std::make_shared<JQTableView>(CGRectMake(0, 0, 375, 400), UITableViewStyle::Grouped)}) {
        EXPECT_EQ(table->separatorStyle(), UITableViewCellSeparatorStyle::None);
        EXPECT_FALSE(table->showsVerticalScrollIndicator());
        EXPECT_FALSE(table->showsHorizontalScrollIndicator());
        EXPECT_EQ(table->estimatedRowHeight(), 0);
        EXPECT_EQ(table->estimatedSectionHeaderHeight(), 0);
        EXPECT_EQ(table->sectionHeaderTopPadding(), 0);
        EXPECT_EQ(table->contentInsetAdjustmentBehavior(), UIScrollViewContentInsetAdjustmentBehavior::Never);
    }
}

TEST_F(TableTest, CornerCellsInsetAndRoundByPosition) {
    struct Case {
        unsigned long long corner;
        CGFloat x, width;
        bool masked;
    };
    // Positions 1 to 4 are inset by 10 points on both sides, 375 - 20 = 355. Position 2 is inset
    // but has no rounding mask, while 0 and the unknown value 9 keep the full width.
    for (const Case& c : {Case{0, 0, 375, false}, Case{1, 10, 355, true}, Case{2, 10, 355, false}, Case{3, 10, 355, true},
                          Case{4, 10, 355, true}, Case{9, 0, 375, false}}) {
        auto cell = std::make_shared<JQCornerBaseCell>();
        cell->setFrame(CGRectMake(0, 50, 375, 60));
        cell->setCornerType(c.corner);
        cell->layoutIfNeeded();
        // The inset changes x and width; y = 50 and height = 60 must come through untouched.
        EXPECT_EQ(cell->frame(), CGRectMake(c.x, 50, c.width, 60)) << c.corner;
        EXPECT_EQ(cell->layer()->mask() != nullptr, c.masked) << c.corner;
        EXPECT_TRUE(cell->clipsToBounds());
    }
}

TEST_F(TableTest, TheTemplateScreenNeverOpensItself) {
    EXPECT_EQ(JQClassUrlPath(JQTableController::class_()), std::optional<std::string>("brisval://<#string#>"));
    // The template's address still has its placeholder and does not use the app's scheme, so the
    // push must leave the first screen alone on the stack.
    JQRouter::instance()->pushViewControllerByUrl(JQTableController::urlPath());
    driver.settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);

    JQStaticTableViewCellData row;
    // This is the smallest normal positive double, the default that the header check above sees as
    // almost zero.
    EXPECT_EQ(row.sectionHeaderHeight(), 2.2250738585072014e-308);
    EXPECT_EQ(row.sectionFooterHeight(), 2.2250738585072014e-308);
    EXPECT_EQ(row.cellClass(), nullptr);
    EXPECT_EQ(row.cellHeight(), 0);
}

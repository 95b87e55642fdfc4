// The line cell and the group headers on their own: what each tap asks of
// the screen, with a delegate that records the asks.
#include "CartTestSupport.h"

#include "JQUI/Popup/JQAlertView.h"
#include "QVCart/QVCartYoulikeHeaderView.h"
#include "UIKit/KVViewRenderer.h"
#include "QVCart/QVCartGroupHeaderView.h"
#include "QVCart/QVCartItemCell.h"
#include "support/ShownLines.h"

#include <array>

namespace carttest {
namespace {

// Keeps the asks in order of arrival, one list per kind. An entry in counts holds the new count,
// the line's id and the operation, in that order.
class RecordingCartDelegate : public QVCartCellDelegate {
public:
    void updateByIds(const std::vector<int64_t>& ids, bool checked) override { checks.push_back({ids, checked}); }
    void deleteByIds(const std::vector<int64_t>& ids) override { deletes.push_back(ids); }
    void updateCount(int64_t count, int64_t id, int64_t operation) override { counts.push_back({count, id, operation}); }
    std::vector<std::pair<std::vector<int64_t>, bool>> checks;
    std::vector<std::vector<int64_t>> deletes;
    std::vector<std::array<int64_t, 3>> counts;
};

// Makes a line with a count of 2 that may be checked. Its checked state is left at the model's
// default, from which the first tap on the check asks for true.
QVCartItemModelPtr line(int64_t id, bool canPlus, bool canMinus, bool invalid = false) {
    auto m = std::make_shared<QVCartItemModel>();
    m->id = id;
    m->cnt = 2;
    m->canCheck = true;
    m->canPlus = canPlus;
    m->canMinus = canMinus;
    m->invalid = invalid;
    return m;
}

using CartCellTest = CartTest;

TEST_F(CartCellTest, LineFlagsPickTheEditorTypeAndTapsAskTheScreen) {
    struct Case {
        bool plus, minus, invalid;
        int64_t type;
    };
    // The two flags give four editor types: both 4, plus alone 2, minus alone 3, neither 1. An
    // invalid line gets 0 even when both flags are set.
    for (const auto& c : {Case{true, true, false, 4}, Case{true, false, false, 2}, Case{false, true, false, 3},
                          Case{false, false, false, 1}, Case{true, true, true, 0}}) {
        auto cell = std::make_shared<QVCartItemCell>();
        cell->setModel(line(5, c.plus, c.minus, c.invalid));
        EXPECT_EQ(cell->quantityEditorView()->viewType(), c.type);
    }
    auto delegate = std::make_shared<RecordingCartDelegate>();
    auto cell = std::make_shared<QVCartItemCell>();
    cell->setFrame(CGRectMake(0, 0, 355, QVCartItemCell::kHeight));
    cell->setDelegate(delegate);
    cell->setModel(line(5, true, true));
    cell->checkClicked();
    // From a count of 2 the plus asks for 3, which is recorded below as {3, 5, 2}: new count, line
    // id, operation.
    cell->quantityEditorView()->plusViewTapped();
    // Open the line, then delete: it closes first and asks at once.
    cell->scrollView()->setContentOffset(CGPointMake(QVCartItemCell::kDeleteWidth, 0), false);
    cell->deleteClicked();
    // The offset is read with no time passing, so the line has to close without an animation still
    // under way.
    EXPECT_EQ(cell->scrollView()->contentOffset().x, 0);
    ASSERT_EQ(delegate->checks.size(), 1u);
    EXPECT_EQ(delegate->checks[0], (std::pair<std::vector<int64_t>, bool>{{5}, true}));
    EXPECT_EQ(delegate->counts[0], (std::array<int64_t, 3>{3, 5, 2}));
    EXPECT_EQ(delegate->deletes[0], std::vector<int64_t>{5});
    // A tap on a half-open line only closes it: no event, no page opened.
    cell->scrollView()->setContentOffset(CGPointMake(30, 0), false);
    // Earlier taps may have left events behind, so the number before the tap is compared and not
    // zero.
    const size_t recorded = events.size();
    cell->cellTaped();
    EXPECT_EQ(events.size(), recorded);
    EXPECT_TRUE(router->opened.empty());
    // A line whose check is off asks nothing; a new model closes the line.
    auto locked = line(6, false, false);
    locked->canCheck = false;
    locked->slideDisable = true;
    // The line is opened before the new model is set; otherwise an offset of 0 would prove
    // nothing.
    cell->scrollView()->setContentOffset(CGPointMake(QVCartItemCell::kDeleteWidth, 0), false);
    cell->setModel(locked);
    EXPECT_EQ(cell->scrollView()->contentOffset().x, 0);
    EXPECT_FALSE(cell->scrollView()->isScrollEnabled());
    cell->checkClicked();
    // The one check recorded is still that of the first line, so the locked line added none.
    EXPECT_EQ(delegate->checks.size(), 1u);
}

// A line whose goods name is 100,000 characters without a space: the cell
// shows it in no more lines than its title has room for, the last one cut.
TEST_F(CartCellTest, AHugeUnbrokenNameShowsNoMoreLinesThanTheTitleHolds) {
    auto cell = std::make_shared<QVCartItemCell>();
    cell->setFrame(CGRectMake(0, 0, 355, QVCartItemCell::kHeight));
    auto model = line(5, true, true);
    model->itemName = std::string(100000, 'W');
    cell->setModel(model);
    // The title's bounds are compared with the text further down, so the layout must have been
    // done by then.
    cell->layoutIfNeeded();
    const auto& title = cell->title();
    const KVTextLayout shown = kvtest::shownLines(*title);
    // Has to stop the test when there are no lines, since back() below needs at least one.
    ASSERT_GE(shown.numberOfLines(), 1u);
    EXPECT_LE(shown.numberOfLines(), 2u);
    // The 0.01 allows for rounding in the measured height.
    EXPECT_LE(shown.usedSize().height, title->bounds().size.height + 0.01);
    EXPECT_TRUE(shown.lines().back().truncated);
}

TEST_F(CartCellTest, GroupHeadersAskForEveryLineAndDeleteAllAsksFirst) {
    auto group = std::make_shared<QVCartGroupModel>();
    group->canAllCheck = true;
    group->allChecked = true;
    group->groupDesc = "";
    // The group is fully checked, so a tap asks for the opposite, false, with the ids of all three
    // lines in list order.
    group->cartItemList = {line(1, true, true), line(2, true, true), line(3, true, true)};
    auto delegate = std::make_shared<RecordingCartDelegate>();
    auto header = std::make_shared<QVCartGroupHeaderView>();
    header->setDelegate(delegate);
    header->setModel(group);
    // An empty description hides its label.
    EXPECT_TRUE(header->detailLabel()->isHidden());
    header->checkClicked();
    ASSERT_EQ(delegate->checks.size(), 1u);
    EXPECT_EQ(delegate->checks[0], (std::pair<std::vector<int64_t>, bool>{{1, 2, 3}, false}));

    auto invalid = std::make_shared<QVCartInvalidatedHeaderView>();
    invalid->setDelegate(delegate);
    invalid->setModel(group);
    root->view()->addSubview(invalid);
    invalid->deleteAllClicked();
    auto alert = driver.findFirst<JQAlertView>();
    ASSERT_TRUE(alert);
    driver.advance(0.4);
    EXPECT_TRUE(driver.findByTextContaining("确定删除所有失效商品吗"));
    // Cancelling must delete nothing. The time that follows lets this alert go, so that the next
    // search finds the new one.
    alert->cancelButtonClicked();
    driver.advance(0.5);
    EXPECT_TRUE(delegate->deletes.empty());
    invalid->deleteAllClicked();
    alert = driver.findFirst<JQAlertView>();
    ASSERT_TRUE(alert);
    alert->enterButtonClicked();
    // The list was empty after the cancelled round, so this single entry comes from the confirmed
    // one.
    ASSERT_EQ(delegate->deletes.size(), 1u);
    EXPECT_EQ(delegate->deletes[0], (std::vector<int64_t>{1, 2, 3}));
}

}  // namespace
}  // namespace carttest

// The recommendations header: its title centred on white, at any width.
TEST(CartYoulikeHeaderTest, TheTitleIsCentredOnWhite) {
    for (const CGFloat width : {375.0, 200.0}) {
        auto header = std::make_shared<QVCartYoulikeHeaderView>(CGRectMake(0, 0, width, 44));
        header->layoutIfNeeded();
        const CGRect title = header->titleLabel()->frame();
        EXPECT_EQ(header->titleLabel()->text(), "为您推荐");
        // The label spans the whole width, so its frame says nothing about where the text sits
        // across; the pixels below have to show that. Down the header, the middle of 44 is 22.
        EXPECT_EQ(title.size.width, width);
        EXPECT_NEAR(title.origin.y + title.size.height / 2, 22, 0.5) << width;
        // At scale 1 a pixel has the same coordinates as a point, so the positions below can be
        // read as layout positions.
        const auto picture = KVRenderView(header, 1);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->pixelAt(2, 2), (KVRGBA{255, 255, 255, 255})) << width;
        // Some ink in the middle column band, none at the far left.
        int ink = 0;
        // Counts dark pixels in a band 60 wide and 20 high around the middle: for a width of 200
        // these are columns 70 to 129 and rows 12 to 31.
        for (size_t x = static_cast<size_t>(width / 2 - 30); x < static_cast<size_t>(width / 2 + 30); ++x)
            for (size_t y = 12; y < 32; ++y) ink += picture->pixelAt(x, y).r < 128;
        EXPECT_GT(ink, 20) << width;
        // A title set to the left would leave ink near this column.
        for (size_t y = 12; y < 32; ++y) EXPECT_EQ(picture->pixelAt(5, y).r, 255) << width;
    }
}

/*
 * Checks table cells whose height follows from constraints and their model. A comment cell sets
 * its label's text from the model, and the label's margins inside the container turn the wrapped
 * text into a cell size. Sizes are asked for by cell class, which measures with one prototype kept
 * for that class, or from a single cell directly. The table at the end takes its row heights from
 * the prototype but shows newly made cells, so both must come to the same layout.
 */
#include <gtest/gtest.h>

#include <string>

#include "LWUI/Cells/LWConstraintTableViewCell.h"
#include "UIKit/KVLayout.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"
#include "support/TestSupport.h"

namespace {

// A comment row: a wrapping text 12 points from every edge of the container.
class CommentCell : public LWConstraintTableViewCell {
    OBJC_CLASS(CommentCell, LWConstraintTableViewCell)
public:
    using LWConstraintTableViewCell::LWConstraintTableViewCell;
    // Counts the cells whose subviews were loaded. It is static and never set back, so a test
    // compares it with the value it read before. The subclass inherits loadSubViews and raises the
    // same counter.
    static inline int made = 0;
    std::shared_ptr<UILabel> label;

protected:
    void loadSubViews() override {
        ++made;
        label = std::make_shared<UILabel>();
        label->setNumberOfLines(0);
        layoutContainerView()->addSubview(label);
    }
    void doUpdateConstraints() override {
        // The label is tied to all four edges, so its wrapped height plus 12 + 12 points gives the
        // container's height. The right and bottom offsets are negative because they must point
        // inwards. Remaking replaces the label's earlier constraints, so running this again does
        // not pile them up.
        KVLayout::remake(label, [](KVConstraintMaker& m) {
            m.left.top().equalTo(0).offset(12);
            m.right.bottom().equalTo(0).offset(-12);
        });
    }
    // The model must hold exactly a std::string. Any other type, a plain character pointer
    // included, makes the cast throw.
    void updateContents() override { label->setText(std::any_cast<std::string>(model())); }
};
OBJC_REGISTER(CommentCell);

// Its subclass with roomier margins.
class RoomyCommentCell : public CommentCell {
    OBJC_CLASS(RoomyCommentCell, CommentCell)
public:
    using CommentCell::CommentCell;

protected:
    // Changes the margins alone: the label still comes from the base class, which must have loaded
    // it before this runs.
    void doUpdateConstraints() override {
        KVLayout::remake(label, [](KVConstraintMaker& m) {
            m.left.top().equalTo(0).offset(20);
            m.right.bottom().equalTo(0).offset(-20);
        });
    }
};
OBJC_REGISTER(RoomyCommentCell);

class ConstraintTableViewCellTest : public ::testing::Test {
protected:
    void SetUp() override { KVTestDriver::prepareEnvironment(); }
    void TearDown() override { KVTestDriver::resetUIState(); }
};

// A comment list whose row heights come from the measuring prototype.
class Comments : public UITableViewDataSource, public UITableViewDelegate {
public:
    std::vector<std::string> texts;
    long tableViewNumberOfRowsInSection(UITableView*, long) override { return static_cast<long>(texts.size()); }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView*, const NSIndexPath& ip) override {
        // Makes a new cell for each request, so no row can carry over the text or size of another.
        auto cell = LWConstraintTableViewCell::create<CommentCell>();
        cell->setModel(texts[static_cast<size_t>(ip.row())]);
        return cell;
    }
    // Measures at the table's own width, because another width would wrap the text differently and
    // give a wrong height. The height of 0 is no limit; the text decides it.
    CGFloat tableViewHeightForRowAtIndexPath(UITableView* table, const NSIndexPath& ip) override {
        return LWConstraintTableViewCell::layoutSizeInSizeWithModel<CommentCell>(
                   CGSizeMake(table->bounds().size.width, 0), texts[static_cast<size_t>(ip.row())])
            .height;
    }
};

}  // namespace

TEST_F(ConstraintTableViewCellTest, HeightsFollowTheModelWithOnePrototypePerClass) {
    const std::string shortText = "好";
    std::string longText;
    for (int i = 0; i < 40; ++i) longText += "很长的评论内容";
    const int before = CommentCell::made;
    const CGSize small = LWConstraintTableViewCell::layoutSizeInSizeWithModel<CommentCell>(CGSizeMake(375, 0), shortText);
    const CGSize large = LWConstraintTableViewCell::layoutSizeInSizeWithModel<CommentCell>(CGSizeMake(375, 999), longText);
    EXPECT_EQ(CommentCell::made, before + 1) << "one prototype for both";
    EXPECT_EQ(small.width, 375);
    EXPECT_EQ(large.width, 375);
    // More than the two 12-point margins, so the line of text itself was measured too.
    EXPECT_GT(small.height, 24);
    EXPECT_GT(large.height, small.height + 40);

    // The subclass has its own prototype, with its own margins.
    const CGSize roomy = LWConstraintTableViewCell::layoutSizeInSizeWithModel<RoomyCommentCell>(CGSizeMake(375, 0), shortText);
    EXPECT_EQ(CommentCell::made, before + 2);
    // Same text, margins of 20 in place of 12 above and below: 2 × 8 = 16 points more.
    EXPECT_NEAR(roomy.height, small.height + 16, 0.05);
    // Measuring both classes once more, in turn, must build no further cell. A single prototype
    // shared by all classes would be rebuilt at each change.
    LWConstraintTableViewCell::layoutSizeInSizeWithModel<RoomyCommentCell>(CGSizeMake(375, 0), longText);
    LWConstraintTableViewCell::layoutSizeInSizeWithModel<CommentCell>(CGSizeMake(375, 0), longText);
    EXPECT_EQ(CommentCell::made, before + 2) << "each class keeps its prototype";
}

TEST_F(ConstraintTableViewCellTest, TheTemporaryWidthGoesSoAPrototypeMeasuresAtAnyWidth) {
    auto cell = LWConstraintTableViewCell::create<CommentCell>();
    std::string text;
    for (int i = 0; i < 20; ++i) text += "评论";
    cell->setModel(text);
    // Measuring fixes the width for a moment. The count must be the same afterwards, since a
    // leftover width of 600 would clash with the 120 asked for next.
    const size_t constraints = KVLayout::constraints(cell->layoutContainerView().get()).size();
    const CGSize wide = cell->layoutSizeInSize(CGSizeMake(600, 0));
    EXPECT_EQ(KVLayout::constraints(cell->layoutContainerView().get()).size(), constraints);
    const CGSize narrow = cell->layoutSizeInSize(CGSizeMake(120, 0));
    EXPECT_EQ(narrow.width, 120);
    EXPECT_GT(narrow.height, wide.height) << "a narrower cell wraps into more lines";
    // Back at the first width the size is the same again, so the narrow measurement left nothing
    // behind.
    EXPECT_EQ(cell->layoutSizeInSize(CGSizeMake(600, 0)), wide);
}

TEST_F(ConstraintTableViewCellTest, RowsMeasuredByThePrototypeShowTheirWholeText) {
    auto window = std::make_shared<UIWindow>();
    window->makeKeyAndVisible();
    auto comments = std::make_shared<Comments>();
    // Covers a short text, an empty one and one with a few sentences. The longest, added below,
    // has to wrap over many lines.
    comments->texts = {"好评", "", "包装很好，物流也快，和描述的一样。第二次购买了，下次还来。"};
    std::string longest;
    for (int i = 0; i < 6; ++i) longest += "尺码偏小一号，建议买大一码；颜色和图片一致，面料摸起来舒服。";
    comments->texts.push_back(longest);
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 375, 812));
    table->setDataSource(comments);
    table->setDelegate(comments);
    window->addSubview(table);
    table->reloadData();
    table->layoutIfNeeded();
    KVTestDriver driver;
    driver.runUntilIdle();

    for (size_t row = 0; row < comments->texts.size(); ++row) {
        auto cell = std::dynamic_pointer_cast<CommentCell>(
            table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(static_cast<long>(row), 0)));
        ASSERT_TRUE(cell) << row;
        cell->layoutIfNeeded();
        // The label lies inside the container, so its box is turned into the cell's coordinates
        // before it is compared with the row's height.
        const CGRect text = cell->label->convertRectToView(cell->label->bounds(), cell.get());
        // The text's box keeps its 12-point margins inside the row and is
        // tall enough for all its lines.
        EXPECT_NEAR(CGRectGetMaxY(text) + 12, cell->bounds().size.height, 0.5) << row;
        // Asks the label how tall its text is at the width it really has. A smaller box would cut
        // off lines; the half point allows for rounding.
        EXPECT_GE(text.size.height + 0.5, cell->label->sizeThatFits(CGSizeMake(text.size.width, 0)).height) << row;
    }
    ASSERT_TRUE(driver.renderToPNG((kvtest::pictureDir("LWUI") / "constraint-cells.png").string()));
}

#include <gtest/gtest.h>

#include <string>

#include "LWUI/Cells/LWConstraintTableViewCell.h"
#include "UIKit/KVLayout.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"

namespace {

// A comment row: a wrapping text 12 points from every edge of the container.
class CommentCell : public LWConstraintTableViewCell {
    OBJC_CLASS(CommentCell, LWConstraintTableViewCell)
public:
    using LWConstraintTableViewCell::LWConstraintTableViewCell;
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
        KVLayout::remake(label, [](KVConstraintMaker& m) {
            m.left.top().equalTo(0).offset(12);
            m.right.bottom().equalTo(0).offset(-12);
        });
    }
    void updateContents() override { label->setText(std::any_cast<std::string>(model())); }
};
OBJC_REGISTER(CommentCell);

// Its subclass with roomier margins.
class RoomyCommentCell : public CommentCell {
    OBJC_CLASS(RoomyCommentCell, CommentCell)
public:
    using CommentCell::CommentCell;

protected:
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
    EXPECT_GT(small.height, 24);
    EXPECT_GT(large.height, small.height + 40);

    // The subclass has its own prototype, with its own margins.
    const CGSize roomy = LWConstraintTableViewCell::layoutSizeInSizeWithModel<RoomyCommentCell>(CGSizeMake(375, 0), shortText);
    EXPECT_EQ(CommentCell::made, before + 2);
    EXPECT_NEAR(roomy.height, small.height + 16, 0.05);
    LWConstraintTableViewCell::layoutSizeInSizeWithModel<RoomyCommentCell>(CGSizeMake(375, 0), longText);
    LWConstraintTableViewCell::layoutSizeInSizeWithModel<CommentCell>(CGSizeMake(375, 0), longText);
    EXPECT_EQ(CommentCell::made, before + 2) << "each class keeps its prototype";
}

TEST_F(ConstraintTableViewCellTest, TheTemporaryWidthGoesSoAPrototypeMeasuresAtAnyWidth) {
    auto cell = LWConstraintTableViewCell::create<CommentCell>();
    std::string text;
    for (int i = 0; i < 20; ++i) text += "评论";
    cell->setModel(text);
    const size_t constraints = KVLayout::constraints(cell->layoutContainerView().get()).size();
    const CGSize wide = cell->layoutSizeInSize(CGSizeMake(600, 0));
    EXPECT_EQ(KVLayout::constraints(cell->layoutContainerView().get()).size(), constraints);
    const CGSize narrow = cell->layoutSizeInSize(CGSizeMake(120, 0));
    EXPECT_EQ(narrow.width, 120);
    EXPECT_GT(narrow.height, wide.height) << "a narrower cell wraps into more lines";
    EXPECT_EQ(cell->layoutSizeInSize(CGSizeMake(600, 0)), wide);
}

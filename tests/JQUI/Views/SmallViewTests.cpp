/*
 * Drives small views through touches, simulated time and notifications, and checks the state they
 * settle in: frames, images, paths, sizes and callback counts. The fixture supplies the registered
 * images, the root view that receives touches, and a driver whose clock moves only when a test
 * advances it, so an animation can be inspected just before and just after it ends. Several checks
 * call the base class by qualified name to compare the platform's own answer with that of the
 * derived view.
 */
#include <cmath>

#include "JQUI/Views/JQAnimatedImageView.h"
#include "JQUI/Views/JQCheckButton.h"
#include "JQUI/Views/JQDashedLineView.h"
#include "JQUI/Views/JQDialogueView.h"
#include "JQUI/Views/JQDragableView.h"
#include "JQUI/Views/JQExtraPaddingLabel.h"
#include "JQUI/Support/JQUIAdditionalLogger.h"
#include "Foundation/NSNotificationCenter.h"
#include "support/ViewsTestSupport.h"

namespace {
using SmallViewTest = views_test::ViewsTest;
}

TEST_F(SmallViewTest, FrameAnimationLoadsNumberedFramesAndSkipsMissingOnes) {
    auto f1 = addImage("frame_1", CGSizeMake(10, 10));
    auto f3 = addImage("frame_3", CGSizeMake(10, 10));  // frame_2 is missing
    auto view = std::make_shared<JQAnimatedImageView>(CGRectMake(0, 0, 10, 10));
    root->addSubview(view);
    bool finished = false;

    view->jq_StartAnimatingWithNameTemplate("frame_%d", 3, false, false, 0.2f, [&](bool done) { finished = done; });
    EXPECT_TRUE(view->isAnimating());
    EXPECT_EQ(view->animationImages(), (std::vector<std::shared_ptr<UIImage>>{f1, f3}));
    EXPECT_EQ(view->image(), f3) << "the last frame is the still image";
    EXPECT_NEAR(view->animationDuration(), 0.6, 1e-6) << "missing frames still count";
    driver.advance(0.5);
    EXPECT_FALSE(finished);
    driver.advance(0.2);
    EXPECT_TRUE(finished);

    // With both flags on, the frames run backwards, so frame_1 comes last and becomes the still
    // image. A repeat count of 0 is the image view's way of saying endless.
    view->jq_StartAnimatingWithNameTemplate("frame_%d", 3, true, true, 0.2f);
    EXPECT_EQ(view->animationImages(), (std::vector<std::shared_ptr<UIImage>>{f3, f1}));
    EXPECT_EQ(view->image(), f1);
    EXPECT_EQ(view->animationRepeatCount(), 0u) << "endless";
}

// The view keeps its own record of whether it should be animating, apart from the base class's
// state. The qualified stop changes only the base state, so the notification finds an animation to
// resume; jq_StopAnimating clears the record too, and the same notification then starts nothing.
TEST_F(SmallViewTest, ForegroundRestartsOnlyARunningAnimation) {
    addImage("dot_1", CGSizeMake(4, 4));
    auto view = std::make_shared<JQAnimatedImageView>();
    view->jq_StartAnimatingWithNameTemplate("dot_%d", 1, false, true, 0.4f);
    view->UIImageView::stopAnimating();  // the platform stopped it while in the background
    NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationWillEnterForegroundNotification);
    EXPECT_TRUE(view->UIImageView::isAnimating());

    view->jq_StopAnimating();
    NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationWillEnterForegroundNotification);
    EXPECT_FALSE(view->UIImageView::isAnimating());
    EXPECT_FALSE(view->isAnimating());
}

// Only the number placeholder is replaced, with its zero padding honoured, and %% shrinks to one
// percent sign. %s and %n stay as text: handed to a printf-style call they would read or write
// arguments that were never passed.
TEST_F(SmallViewTest, FrameNameTemplateIsNotAFormatString) {
    EXPECT_EQ(JQAnimatedImageView::jq_AnimationImageNameFromNameTemplate("commodityorder_loading_00%d", 3),
              "commodityorder_loading_003");
    EXPECT_EQ(JQAnimatedImageView::jq_AnimationImageNameFromNameTemplate("f_%02d", 7), "f_07");
    EXPECT_EQ(JQAnimatedImageView::jq_AnimationImageNameFromNameTemplate("%s_%d_%n%%", 2), "%s_2_%n%");
}

namespace {
// Counts the callbacks and can be switched between leaving the docking choice to the view and
// answering it. While answerMode is false the mode value is not offered, so the view docks by its
// own rule.
class DockDelegate : public JQDragableViewDelegate {
public:
    bool respondsToDidClickAt() const override { return true; }
    void dragableViewDidClickAt(JQDragableView&, CGPoint) override { ++clicks; }
    bool respondsToShouldAllowLocationAutomaticallyOptimizationAt() const override { return answerMode; }
    JQDragableDockMode dragableViewShouldAllowLocationAutomaticallyOptimizationAt(JQDragableView&, CGPoint) override {
        return mode;
    }
    bool respondsToDidMoveEndAt() const override { return true; }
    void dragableViewDidMoveEndAt(JQDragableView&, CGPoint) override { ++ends; }
    int clicks = 0, ends = 0;
    bool answerMode = false;
    JQDragableDockMode mode = 1;
};
}  // namespace

TEST_F(SmallViewTest, DraggedViewGlidesToTheNearerEdge) {
    auto view = std::make_shared<JQDragableView>(CGRectMake(10, 100, 60, 60));
    root->addSubview(view);
    auto delegate = std::make_shared<DockDelegate>();
    view->setDelegate(delegate);

    // Dropped right of the middle and above the top: right edge, y = top.
    driver.touchDown(CGPointMake(40, 130));
    // The finger holds the view 30 points in from its left and top, so the last move to (300, 10)
    // asks for origin (270, -20), and the y is held at 0.
    driver.touchMove(CGPointMake(200, 60));
    driver.touchMove(CGPointMake(300, 10));
    EXPECT_EQ(view->frame().origin, CGPointMake(270, 0)) << "the drag keeps the view in the area";
    driver.touchUp();
    // The view's centre was at x 300, past the middle at 187.5, hence the right edge. The frame
    // already holds the final place while the animation is still pending.
    EXPECT_EQ(view->frame().origin, CGPointMake(375 - 60, 0));
    EXPECT_EQ(UIView::kvPendingAnimationCount(), 1u);
    driver.advance(0.3);
    EXPECT_EQ(UIView::kvPendingAnimationCount(), 0u);
    EXPECT_EQ(delegate->ends, 1);

    // Mode 0 from the delegate: it stays where it was let go.
    delegate->answerMode = true;
    delegate->mode = 0;
    driver.touchDown(CGPointMake(340, 30));
    driver.touchMove(CGPointMake(200, 300));
    driver.touchUp();
    // The finger moved by (-140, +270) from where the view was docked at (315, 0), which gives
    // (175, 270) with no glide to an edge.
    EXPECT_EQ(view->frame().origin, CGPointMake(375 - 60 - 140, 270));
    EXPECT_EQ(delegate->ends, 2);

    // A touch that ends 0.5 pt away is a click, also when not dragable.
    view->setDragable(false);
    // The view now covers x 175 to 235 and y 270 to 330, so this touch lands on it. The end count
    // must stay at 2, since a click is not a finished drag.
    driver.touchDown(CGPointMake(200, 300));
    driver.touchMove(CGPointMake(200.5, 300));
    driver.touchUp();
    EXPECT_EQ(delegate->clicks, 1);
    EXPECT_EQ(delegate->ends, 2);
}

// The 44 points of height are a body of 40 plus an arrow of 4 centred at x 50. Each probe point
// sits close to an edge of the outline, so a small shift of the arrow, body or corner flips an
// answer.
TEST_F(SmallViewTest, DialogueBubbleOutline) {
    auto bubble = std::make_shared<JQDialogueView>(CGRectMake(0, 0, 100, 44));
    const CGPath path = bubble->bubblePath();
    EXPECT_TRUE(CGPathContainsPoint(path, nullptr, CGPointMake(50, 43.5), false)) << "arrow tip at (50, 44)";
    EXPECT_FALSE(CGPathContainsPoint(path, nullptr, CGPointMake(45, 42), false)) << "beside the arrow is outside";
    EXPECT_TRUE(CGPathContainsPoint(path, nullptr, CGPointMake(10, 39.5), false)) << "the body is 40 high";
    EXPECT_FALSE(CGPathContainsPoint(path, nullptr, CGPointMake(0.3, 0.3), false)) << "rounded corner";
    EXPECT_NEAR(CGPathGetBoundingBox(path).size.height, 44, 1e-9);
}

TEST_F(SmallViewTest, DashedLinesAreOnePixelWide) {
    auto line = JQDashedLineView::jq_dashedLine();
    // A third of a point is one pixel on a 3x screen.
    EXPECT_NEAR(line->frame().size.width, 1.0 / 3, 1e-9);
    line->setFrame(CGRectMake(0, 0, 1.0 / 3, 30));
    line->layoutIfNeeded();
    EXPECT_EQ(line->dashedLineLayer()->lineDashPattern, (std::vector<CGFloat>{2.5, 1.5}));
    EXPECT_FALSE(line->dashedLineLayer()->fillColor.has_value());
    // The path is a single vertical stroke, so its box has the view's height and no width; the
    // visible thickness is not part of the path.
    EXPECT_EQ(CGPathGetBoundingBox(*line->dashedLineLayer()->path), CGRectMake(0, 0, 0, 30));
    EXPECT_EQ(JQDashedLineView::jq_whiteDashedLine()->segmentLength(), 4);
}

TEST_F(SmallViewTest, LabelsAndCheckBox) {
    auto label = std::make_shared<JQExtraPaddingLabel>();
    label->setText("库存");
    // The qualified call measures the text without the padding, which gives a baseline that does
    // not depend on the font.
    const CGSize plain = label->UILabel::sizeThatFits(CGSizeZero);
    label->setExtraPaddingWidth(12);
    EXPECT_EQ(label->sizeThatFits(CGSizeZero).width, plain.width + 12);
    EXPECT_EQ(label->intrinsicContentSize().width, plain.width + 12);

    addImage("address_default_nor", CGSizeMake(18, 18));
    auto check = std::make_shared<JQCheckButton>();
    check->setTitle("默认地址", UIControlStateNormal);
    const CGSize size = check->sizeThatFits(CGSizeZero);
    EXPECT_EQ(size.height, 18);
    EXPECT_EQ(size.width, check->titleLabel()->sizeThatFits(UIScreen::mainScreen()->bounds().size).width + 18 + 15);
    // The title starts after the 18-point picture and the 15-point gap: 18 + 15 = 33.
    EXPECT_EQ(check->titleRectForContentRect(CGRectMake(0, 0, size.width, 30)).origin.x, 33);
}

TEST_F(SmallViewTest, LoggerFormatsOnlyWithABlock) {
    JQUIAdditionalLogger::setBlock(nullptr);
    JQUIAdditionalLogger::logWithLevel(3, __FILE__, __LINE__, "JQUI", "%s", "dropped");
    std::string seen;
    JQUIAdditionalLogger::setBlock([&](int level, const char*, int, const char* prefix, const std::string& message) {
        seen = std::to_string(level) + prefix + message;
    });
    JQUIAdditionalLogger::logWithLevel(4, __FILE__, __LINE__, "JQUI", "rows %d", 3);
    EXPECT_EQ(seen, "4JQUIrows 3");
    // The block is shared by the whole process and captures the local string by reference, so it
    // has to be cleared before this test returns.
    JQUIAdditionalLogger::setBlock(nullptr);
}

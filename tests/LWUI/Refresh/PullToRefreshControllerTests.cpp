// The pull-to-refresh engine on a real scroll view: offsets set by code or
// by a finger, the manual clock for the 0.25 s inset animations.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "LWUI/Refresh/MSPullToRefreshController.h"
#include "support/RefreshTestSupport.h"
#include "LWUI/Refresh/UIScrollView+MSPullToRefresh.h"

namespace {

using refresh_test::RefreshTest;

// Plays the delegate of one edge. It answers the controller's questions from plain fields a test
// can change at any time, and logs each notice as a short word in call order, so a test can
// compare whole sequences. The direction argument is dropped, so a test that watches two edges
// needs one object for each.
class RecordingEdge : public MSPullToRefreshDelegate {
public:
    // The threshold of 60 and the refreshing inset of 50 differ on purpose of the checks: an inset
    // of 50 after a release shows that the refreshing value was applied, not the pull threshold.
    CGFloat refreshable = 60;
    CGFloat refreshing = 50;
    CGFloat prompting = 0;
    bool canRefresh = true;
    std::vector<std::string> events;
    std::vector<double> percents;

    long count(const std::string& event) const { return std::count(events.begin(), events.end(), event); }

    bool pullToRefreshControllerCanRefreshInDirection(MSPullToRefreshController*, long) override { return canRefresh; }
    CGFloat pullToRefreshControllerRefreshableInsetForDirection(MSPullToRefreshController*, long) override {
        return refreshable;
    }
    CGFloat pullToRefreshControllerRefreshingInsetForDirection(MSPullToRefreshController*, long) override {
        return refreshing;
    }
    CGFloat pullToRefreshControllerPromptingInsetForDirection(MSPullToRefreshController*, long) override {
        return prompting;
    }
    void pullToRefreshControllerCanEngageRefreshDirection(MSPullToRefreshController*, long) override {
        events.push_back("arm");
    }
    void pullToRefreshControllerDidDisengageRefreshDirection(MSPullToRefreshController*, long) override {
        events.push_back("disarm");
    }
    void pullToRefreshControllerDidEngageRefreshDirection(MSPullToRefreshController*, long) override {
        events.push_back("engage");
    }
    void pullToRefreshControllerWillEndRefreshDirection(MSPullToRefreshController*, long) override {
        events.push_back("will-end");
    }
    void pullToRefreshControllerDidEndRefreshDirection(MSPullToRefreshController*, long) override {
        events.push_back("did-end");
    }
    void pullToRefreshControllerDidReachEdgeDirection(MSPullToRefreshController*, long) override {
        events.push_back("edge");
    }
    // Progress goes into its own list because it can arrive on many offset changes; mixed into the
    // events it would break the exact sequence comparisons.
    void pullToRefreshControllerRefreshPercentChangedOffsetDirection(MSPullToRefreshController*, double percent,
                                                                    CGFloat, long) override {
        percents.push_back(percent);
    }
};

class PullToRefreshControllerTest : public RefreshTest {
protected:
    // Moves the content without a touch. A negative y pulls the content down past its top edge, so
    // -61 is a pull of 61 points.
    void setOffsetY(CGFloat y) { scrollView->setContentOffset(CGPointMake(0, y)); }
    // The fixture is the owner that keeps this delegate alive for the whole test; the controller
    // does not, as the test that resets its bottom delegate shows.
    std::shared_ptr<RecordingEdge> top = std::make_shared<RecordingEdge>();
};

TEST_F(PullToRefreshControllerTest, PullingDownArmsOnceAndDisarmsOnceWithTheProgress) {
    auto controller = MSPullToRefreshController::create(scrollView, top, MSRefreshDirectionTop);
    ASSERT_NE(controller, nullptr);

    // Just short of the threshold of 60: progress is 59.9 / 60, about 0.998, and nothing is armed
    // yet.
    setOffsetY(-59.9);
    EXPECT_NEAR(top->percents.back(), 59.9 / 60, 1e-9);
    EXPECT_TRUE(top->events.empty());
    // 61 points cross the threshold and arm the edge. The moves to 70 and 65 stay beyond it, so
    // they must not add a second notice.
    setOffsetY(-61);
    setOffsetY(-70);
    setOffsetY(-65);
    EXPECT_EQ(top->events, (std::vector<std::string>{"arm"}));
    EXPECT_GT(top->percents.back(), 1.0);  // not clamped
    EXPECT_EQ(controller->refreshableDirections(), MSRefreshDirectionMask(MSRefreshDirectionTop));
    // 30 points are below the threshold again, which disarms the edge; 20 points are still below
    // it and add nothing.
    setOffsetY(-30);
    setOffsetY(-20);
    EXPECT_EQ(top->events, (std::vector<std::string>{"arm", "disarm"}));
    // Scrolled into the content there is no pull at all, and the progress is reported as 0 instead
    // of a negative share.
    setOffsetY(100);
    EXPECT_EQ(top->percents.back(), 0.0);
    // Offsets set by code never engage: nobody let go of anything.
    EXPECT_EQ(controller->refreshingDirections(), 0u);
}

TEST_F(PullToRefreshControllerTest, LettingGoPastTheThresholdStartsTheRefreshAndGrowsTheInset) {
    auto controller = MSPullToRefreshController::create(scrollView, top, MSRefreshDirectionTop);
    dragContentUntil(-80);  // far enough to stay past the threshold on the first frame of the spring-back
    EXPECT_EQ(top->count("arm"), 1);
    EXPECT_EQ(top->count("engage"), 0);  // still held
    lift();
    // A short step lets the spring-back begin while the 0.25 s inset animation is still under way,
    // so the state between start and end can be checked.
    driver.advance(0.02);
    EXPECT_EQ(top->events, (std::vector<std::string>{"arm", "engage"}));
    EXPECT_EQ(controller->refreshingDirections(), MSRefreshDirectionMask(MSRefreshDirectionTop));
    EXPECT_EQ(controller->refreshableDirections(), 0u);
    // The inset already reads its final value although the animation is not finished, so the inset
    // alone cannot tell whether the start is over.
    EXPECT_EQ(scrollView->contentInset().top, 50);
    // The insets from before the refresh are kept apart from the live ones; they stay zero while
    // the top inset reads 50.
    EXPECT_EQ(controller->originalContentInsets(MSRefreshDirectionTop), UIEdgeInsetsZero);
    EXPECT_FALSE(controller->insetAnimationFinished(MSRefreshDirectionTop));
    // Together with the earlier step this makes 0.27 s, past the 0.25 s of the animation.
    driver.advance(0.25);
    EXPECT_TRUE(controller->insetAnimationFinished(MSRefreshDirectionTop));

    // While refreshing, the edge gets no progress or arming notices.
    driver.settle();
    // Counted only after everything has settled, so that late spring-back frames cannot change the
    // number. The pull of 120 points that follows is twice the threshold and would otherwise
    // report 2.0.
    const size_t percents = top->percents.size();
    setOffsetY(-120);
    EXPECT_EQ(top->percents.size(), percents);
    setOffsetY(0);

    // The clock does not move between this call and the checks: with the start animation over and
    // no finger on the content, the end comes at once.
    controller->finishRefreshingDirection(MSRefreshDirectionTop, true);
    EXPECT_EQ(top->count("did-end"), 1);
    EXPECT_EQ(scrollView->contentInset().top, 0);
    EXPECT_EQ(controller->refreshingDirections(), 0u);
}

TEST_F(PullToRefreshControllerTest, AFinishDuringTheStartAnimationWaitsForIt) {
    auto controller = MSPullToRefreshController::create(scrollView, top, MSRefreshDirectionTop);
    // A start from code goes straight to "engage" without "arm", as no pull took place. Inset and
    // offset take their values in the same call: 50 points of inset, and an offset of -50 that
    // shows them.
    controller->startRefreshingDirection(MSRefreshDirectionTop, top, false);
    EXPECT_EQ(top->events, (std::vector<std::string>{"engage"}));
    EXPECT_EQ(scrollView->contentInset().top, 50);
    EXPECT_EQ(scrollView->contentOffset().y, -50);

    // The clock has not moved since the start, so the start animation is still running and the
    // finish can only be noted.
    controller->finishRefreshingDirection(MSRefreshDirectionTop, false);
    EXPECT_EQ(top->count("did-end"), 0);
    // Two stages are kept apart here: the refresh counts as logically finished, yet the inset
    // stays and "did-end" is held back until the animation is over.
    EXPECT_TRUE(controller->logicRefreshFinished(MSRefreshDirectionTop));
    EXPECT_EQ(scrollView->contentInset().top, 50);

    // Just past the 0.25 s of the start animation; the noted finish is now carried out without a
    // second call.
    driver.advance(0.26);
    EXPECT_EQ(top->count("did-end"), 1);
    EXPECT_EQ(top->events.front(), "engage");
    EXPECT_EQ(top->events.back(), "did-end");
    EXPECT_EQ(scrollView->contentInset().top, 0);
    EXPECT_EQ(controller->refreshingDirections(), 0u);
}

TEST_F(PullToRefreshControllerTest, AFinishWaitsWhileTheUserHoldsTheContentBeyondTheRefreshArea) {
    auto controller = MSPullToRefreshController::create(scrollView, top, MSRefreshDirectionTop);
    controller->startRefreshingDirection(MSRefreshDirectionTop, top, true);
    // Lets the start animation run out first, so that the finger is the one thing left that can
    // delay the finish.
    driver.settle();

    dragContentUntil(-60.5);  // 10 points beyond the refresh area
    controller->finishRefreshingDirection(MSRefreshDirectionTop, true);
    // The two end notices split here: "will-end" is sent at once, "did-end" waits for the finger.
    EXPECT_EQ(top->count("will-end"), 1);
    EXPECT_EQ(top->count("did-end"), 0);
    EXPECT_FALSE(controller->canFinish(MSRefreshDirectionTop));
    // Four times the length of the inset animation: time alone must not complete the finish while
    // the content is held.
    driver.advance(1);
    EXPECT_EQ(top->count("did-end"), 0);

    // Letting go completes the waiting finish; the test does not ask for it again.
    lift();
    driver.settle();
    EXPECT_EQ(top->count("did-end"), 1);
    EXPECT_EQ(scrollView->contentInset().top, 0);
    EXPECT_EQ(controller->refreshingDirections(), 0u);
}

TEST_F(PullToRefreshControllerTest, FinishingTheBottomKeepsARunningTopRefreshInset) {
    auto bottom = std::make_shared<RecordingEdge>();
    // Differs from the 50 of the top edge, so a swapped inset would show up.
    bottom->refreshing = 40;
    auto controller = MSPullToRefreshController::create(scrollView, top, MSRefreshDirectionTop);
    controller->setBottomDelegate(bottom);
    controller->startRefreshingDirection(MSRefreshDirectionTop, top);
    controller->startRefreshingDirection(MSRefreshDirectionBottom, bottom);
    EXPECT_EQ(scrollView->contentInset(), UIEdgeInsetsMake(50, 0, 40, 0));
    // The bottom edge was started last and moves the content to its end: 2000 of content less 600
    // of view gives 1400, and 40 more shows the bottom inset.
    EXPECT_EQ(scrollView->contentOffset().y, 40 + 2000 - 600);
    // Without this the bottom finish would fall into the start animation and be put off, and the
    // checks right after it would fail.
    driver.settle();

    controller->finishRefreshingDirection(MSRefreshDirectionBottom, false);
    EXPECT_EQ(bottom->count("did-end"), 1);
    // Only the bottom part goes back to zero. Restoring all four insets at once would take away
    // the 50 points the running top refresh still needs.
    EXPECT_EQ(scrollView->contentInset(), UIEdgeInsetsMake(50, 0, 0, 0));
    EXPECT_EQ(controller->refreshingDirections(), MSRefreshDirectionMask(MSRefreshDirectionTop));
    EXPECT_EQ(top->count("will-end"), 0);
}

TEST_F(PullToRefreshControllerTest, EdgeModeNoticesEveryChangeNearTheEndAndIgnoresStartAndFinish) {
    auto bottom = std::make_shared<RecordingEdge>();
    // The content ends at offset 2000 - 600 = 1400, so a distance of 49 puts the border for edge
    // notices at 1351.
    bottom->refreshable = 49;
    bottom->prompting = 49;
    auto controller = MSPullToRefreshController::create(scrollView, bottom, MSRefreshDirectionBottom);
    controller->setRefreshModeDirection(0, MSRefreshDirectionBottom);

    // Exactly on the border gives no notice; half a point further does. From there on the three
    // moves give three notices, with no once-only rule as there is for arming.
    setOffsetY(1351);
    EXPECT_EQ(bottom->count("edge"), 0);
    setOffsetY(1351.5);
    setOffsetY(1360);
    setOffsetY(1500);  // past the end: pulled, yet edge mode never arms
    EXPECT_EQ(bottom->events, (std::vector<std::string>{"edge", "edge", "edge"}));

    // In edge mode there is no refreshing state: start and finish leave the insets alone and send
    // neither "engage" nor "will-end".
    controller->startRefreshingDirection(MSRefreshDirectionBottom, bottom, true);
    controller->finishRefreshingDirection(MSRefreshDirectionBottom, true);
    EXPECT_EQ(bottom->count("engage") + bottom->count("will-end"), 0);
    EXPECT_EQ(controller->refreshingDirections(), 0u);
    EXPECT_EQ(scrollView->contentInset(), UIEdgeInsetsZero);
}

TEST_F(PullToRefreshControllerTest, RefreshModesTranslateTriggerModes) {
    auto controller = MSPullToRefreshController::create(scrollView, top, MSRefreshDirectionTop);
    struct Case {
        long mode;
        long stored;
    };
    // Only 2 selects release mode; the other values, even -1, end up as edge mode. The second 2
    // matters because release is also the start value: it shows that the mode can be switched back
    // from edge.
    for (const Case c : {Case{2, MSRefreshModeRelease}, Case{0, MSRefreshModeEdge}, Case{3, MSRefreshModeEdge},
                         Case{2, MSRefreshModeRelease}, Case{1, MSRefreshModeEdge}, Case{-1, MSRefreshModeEdge}}) {
        controller->setRefreshModeDirection(c.mode, MSRefreshDirectionLeft);
        EXPECT_EQ(controller->refreshMode(MSRefreshDirectionLeft), c.stored) << "mode " << c.mode;
    }
    EXPECT_EQ(controller->refreshMode(MSRefreshDirectionRight), MSRefreshModeRelease);  // the start value

    // 4 and -1 name no edge. Setting a delegate there is ignored, reading gives null, and the top
    // delegate stays as it was.
    controller->setDelegateWithDirection(top, 4);
    EXPECT_EQ(controller->delegateWithDirection(4), nullptr);
    EXPECT_EQ(controller->delegateWithDirection(-1), nullptr);
    EXPECT_EQ(controller->topDelegate(), top);
}

TEST_F(PullToRefreshControllerTest, EdgesThatCannotRefreshOrHaveGoneAreSkipped) {
    auto bottom = std::make_shared<RecordingEdge>();
    auto controller = MSPullToRefreshController::create(scrollView, top, MSRefreshDirectionTop);
    controller->setBottomDelegate(bottom);
    // Changed after the controller was made and still obeyed, so the answer is asked for at the
    // time of the offset change and not stored at creation.
    top->canRefresh = false;
    setOffsetY(-100);
    EXPECT_TRUE(top->percents.empty());
    EXPECT_FALSE(bottom->percents.empty());

    // Drops the last strong reference. The controller holds its delegates weakly and must pass
    // over an edge whose delegate is gone.
    bottom.reset();
    top->canRefresh = true;
    // 1800 lies 400 points past the end of the content, where the bottom edge would have had a
    // pull to report.
    setOffsetY(1800);
    EXPECT_EQ(controller->bottomDelegate(), nullptr);
    EXPECT_FALSE(top->percents.empty());
}

TEST_F(PullToRefreshControllerTest, AZeroThresholdGivesNoProgress) {
    // As a divisor this would make the progress infinite, so a zero threshold has to be handled
    // apart.
    top->refreshable = 0;
    auto left = std::make_shared<RecordingEdge>();
    // Not zero, but so small that a pull of 20 points would give a progress of 40 million; it is
    // treated like zero.
    left->refreshable = 0.0000005;
    auto controller = MSPullToRefreshController::create(scrollView, top, MSRefreshDirectionTop);
    controller->setLeftDelegate(left);
    // One diagonal move pulls the top and the left edge by 20 points each, so both cases run in
    // the same offset change.
    scrollView->setContentOffset(CGPointMake(-20, -20));
    EXPECT_EQ(top->percents.back(), 0.0);
    EXPECT_EQ(left->percents.back(), 0.0);
}

TEST_F(PullToRefreshControllerTest, TheScrollViewKeepsItsFirstEngineWeakly) {
    auto first = MSPullToRefreshController::create(scrollView, top, MSRefreshDirectionTop);
    auto second = MSPullToRefreshController::create(scrollView, top, MSRefreshDirectionTop);
    // Making a controller does not attach it to the scroll view; that takes the separate setter
    // call.
    EXPECT_EQ(lw_getMSPullToRefreshController(*scrollView), nullptr);
    lw_setMSPullToRefreshController(*scrollView, first);
    // Ignored, because the first controller is still alive: the slot is not overwritten.
    lw_setMSPullToRefreshController(*scrollView, second);
    EXPECT_EQ(lw_getMSPullToRefreshController(*scrollView), first);

    // Both controllers observe the offset, whether or not the scroll view keeps them.
    EXPECT_EQ(scrollView->observerCount("contentOffset"), 2u);
    // The test held the only strong reference, so the controller is destroyed here and the weak
    // slot reads null.
    first.reset();
    EXPECT_EQ(lw_getMSPullToRefreshController(*scrollView), nullptr);
    EXPECT_EQ(scrollView->observerCount("contentOffset"), 1u);  // the observation ended with the engine
    // Once the first is gone, a new engine can be kept again.
    lw_setMSPullToRefreshController(*scrollView, second);
    EXPECT_EQ(lw_getMSPullToRefreshController(*scrollView), second);
}

TEST_F(PullToRefreshControllerTest, MissingPartsAreRefusedWithALog) {
    // A missing scroll view and a missing delegate are refused the same way, with null and one log
    // line each, which is why the count is 2.
    EXPECT_EQ(MSPullToRefreshController::create(nullptr, top, MSRefreshDirectionTop), nullptr);
    EXPECT_EQ(MSPullToRefreshController::create(scrollView, nullptr, MSRefreshDirectionTop), nullptr);
    EXPECT_EQ(std::count_if(logs.begin(), logs.end(),
                            [](const auto& l) { return l.message == "MSpullToRefreshController: Invalid parameters!"; }),
              2);
    EXPECT_TRUE(logged("MSpullToRefreshController: Invalid parameters!"));

    // No controller was attached to this scroll view, so there is nothing to take the inset and
    // the call only logs.
    lw_setOriginalContentInset(*scrollView, UIEdgeInsetsZero);
    EXPECT_TRUE(logged("MSPullToRefreshController does not exists."));
}

}  // namespace

// The load-more view on a 375 x 600 scroll view: edge loading, pull and
// release, hiding while the content is short, and refused arguments.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "LWUI/Refresh/LWBottomRightRefreshView.h"
#include "support/RefreshTestSupport.h"
#include "LWUI/Refresh/UIScrollView+MSPullToRefresh.h"

namespace {

using refresh_test::RefreshTest;

// A look that records what the view tells it; it keeps a 49-point
// prompting inset even when hidden.
class RecordingFooter : public LWBottomRightRefreshView {
public:
    // Tests compare this whole list, so a missing, repeated or reordered notification fails them,
    // not just a wrong last state.
    std::vector<long> states;
    std::vector<double> percents;
    // Left empty, the two optionals below hand the choice back to the view, which is different
    // from answering 0: an empty refreshable inset is reported as 600, while 0 is reported as
    // 0.001.
    std::optional<CGFloat> ownRefreshable;
    std::optional<CGFloat> ownRefreshing;

    void refreshStateChanged(long state) override { states.push_back(state); }
    void refreshPercentChanged(double percent, CGFloat, long) override { percents.push_back(percent); }
    std::optional<CGFloat> refreshableInset() const override { return ownRefreshable; }
    std::optional<CGFloat> refreshingInset() const override { return ownRefreshing; }
    // The answer ignores both the frame and the hidden state, so the tests can tell an inset the
    // look asked for from one taken from the view's size.
    std::optional<CGFloat> promptingInfoInset() const override { return 49; }
};

using States = std::vector<long>;

class BottomRightRefreshViewTest : public RefreshTest {
protected:
    // Gives the footer a frame as high as its prompting inset, 49, and records each handler call
    // in `handled`. The base inset is deliberately not set here: no load can start until a test
    // calls lw_setOriginalContentInset.
    std::shared_ptr<RecordingFooter> makeFooter(long direction = MSRefreshDirectionBottom) {
        auto view = LWBottomRightRefreshView::create<RecordingFooter>(scrollView, direction, true, 0);
        if (view) {
            view->setFrame(CGRectMake(0, 0, 375, 49));
            // The handler captures the fixture, and `handled` holds strong references, so a view
            // that has loaded stays alive until the list is cleared or the fixture goes.
            view->addRefreshingHandler([this](const std::shared_ptr<LWRefreshView>& v) { handled.push_back(v); });
        }
        driver.runUntilIdle();
        return view;
    }
    // Six steps of 300 ask for 1800 points, more than the 1449 (2000 + 49 - 600) between the top
    // and the resting end of 2000-point content.
    void scrollToTheEnd() {
        for (int i = 0; i < 6; ++i) driver.scroll(scrollView, CGPointMake(0, 300));
    }
    CGFloat bottomInset() const { return scrollView->contentInset().bottom; }

    std::vector<std::shared_ptr<LWRefreshView>> handled;
};

// Covers the automatic mode: crossing the end starts one load, further crossings are ignored while
// it runs, and only endRefresh makes the next crossing count.
TEST_F(BottomRightRefreshViewTest, ReachingTheEndLoadsOnceUntilTheOwnerEndsTheLoad) {
    auto footer = makeFooter();
    ASSERT_NE(footer, nullptr);
    lw_setOriginalContentInset(*scrollView, UIEdgeInsetsZero);
    driver.settle();
    EXPECT_EQ(bottomInset(), 49);
    EXPECT_EQ(footer->frame(), CGRectMake(0, 2000, 375, 49));
    EXPECT_FALSE(footer->isHidden());
    EXPECT_TRUE(footer->refreshEnabled());

    // The load starts as the footer begins to show: the visible bottom
    // passes the end of the content.
    scrollView->setContentOffset(CGPointMake(0, 1400));
    // At offset 1400 the visible bottom is 1400 + 600 = 2000, exactly the end of the content.
    // Touching the end is not passing it, so nothing has been reported.
    EXPECT_TRUE(footer->states.empty());
    scrollToTheEnd();
    EXPECT_EQ(footer->states, (States{0, 2}));
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0], footer);
    EXPECT_TRUE(footer->isRefreshing());

    // Leaves the end and comes back while the load is still running; the handler must not be
    // called a second time.
    driver.scroll(scrollView, CGPointMake(0, -200));
    driver.scroll(scrollView, CGPointMake(0, 300));
    EXPECT_EQ(handled.size(), 1u);

    footer->endRefresh(true);
    EXPECT_EQ(footer->states, (States{0, 2, 4}));
    EXPECT_FALSE(footer->isRefreshing());
    // The list has to move away first, so that the scroll back crosses the end afresh and adds a
    // second 0, 2 pair.
    driver.scroll(scrollView, CGPointMake(0, -200));
    scrollToTheEnd();
    EXPECT_EQ(footer->states, (States{0, 2, 4, 0, 2}));
    EXPECT_EQ(handled.size(), 2u);
}

TEST_F(BottomRightRefreshViewTest, NothingLoadsBeforeTheScreenGivesTheBaseInset) {
    auto footer = makeFooter();
    scrollToTheEnd();
    EXPECT_TRUE(footer->states.empty());
    EXPECT_TRUE(handled.empty());

    lw_setOriginalContentInset(*scrollView, UIEdgeInsetsZero);
    // The list already rests at the end from the earlier scrolling, so it backs off by 100 to make
    // a new crossing once the base inset is known.
    driver.scroll(scrollView, CGPointMake(0, -100));
    scrollToTheEnd();
    EXPECT_EQ(footer->states, (States{0, 2}));
    EXPECT_EQ(handled.size(), 1u);
}

TEST_F(BottomRightRefreshViewTest, AShortListHidesTheViewAndGivesTheInsetBack) {
    auto footer = makeFooter();
    // The footer's 49 is added on top of the owner's base inset and does not replace it: 10 + 49 =
    // 59.
    lw_setOriginalContentInset(*scrollView, UIEdgeInsetsMake(0, 0, 10, 0));
    EXPECT_EQ(bottomInset(), 10 + 49);

    scrollView->setContentSize(CGSizeMake(375, 300));
    driver.settle();
    EXPECT_TRUE(footer->isHidden());
    EXPECT_FALSE(footer->refreshEnabled());
    // Only the owner's 10 remains although promptingInset() still answers 49: for short content
    // the view drops its share whatever the look asks for.
    EXPECT_EQ(bottomInset(), 10);
    // The content is stretched to the visible area and the view sits after it.
    EXPECT_EQ(scrollView->contentSize(), CGSizeMake(375, 590));
    // The stretched height is the 600-point view less the base bottom inset of 10, and the footer
    // follows that height, not the 300 that was set.
    EXPECT_EQ(footer->frame().origin.y, 590);
    for (int i = 0; i < 3; ++i) driver.scroll(scrollView, CGPointMake(0, 400));
    EXPECT_TRUE(footer->states.empty());
    EXPECT_TRUE(handled.empty());

    scrollView->setContentSize(CGSizeMake(375, 1200));
    driver.settle();
    EXPECT_FALSE(footer->isHidden());
    EXPECT_TRUE(footer->refreshEnabled());
    EXPECT_EQ(bottomInset(), 10 + 49);
    EXPECT_EQ(footer->frame().origin.y, 1200);

    // This flag overrides the hiding for short content. The checks below run without settling the
    // driver, so the change has to take effect within the setters themselves.
    footer->setAlwaysShowRefreshView(true);
    scrollView->setContentSize(CGSizeMake(375, 300));
    EXPECT_FALSE(footer->isHidden());
    EXPECT_TRUE(footer->refreshEnabled());
    EXPECT_EQ(bottomInset(), 10 + 49);
}

TEST_F(BottomRightRefreshViewTest, HiddenRefreshStopsLoadingButThisLookKeepsItsSpace) {
    auto footer = makeFooter();
    lw_setOriginalContentInset(*scrollView, UIEdgeInsetsZero);
    footer->setHiddenRefresh(true);
    EXPECT_TRUE(footer->isHidden());
    EXPECT_FALSE(footer->refreshEnabled());
    scrollToTheEnd();
    EXPECT_TRUE(handled.empty());
    // Unlike hiding for short content, setHiddenRefresh leaves the space to the look, and this one
    // keeps answering 49.
    EXPECT_EQ(bottomInset(), 49);

    footer->setHiddenRefresh(false);
    EXPECT_FALSE(footer->isHidden());
    driver.scroll(scrollView, CGPointMake(0, -100));
    scrollToTheEnd();
    EXPECT_EQ(handled.size(), 1u);
}

TEST_F(BottomRightRefreshViewTest, PullAndReleaseLoadsOnReleasePastTheThreshold) {
    auto footer = makeFooter();
    // With a threshold of 60 and a resting end at 1449, the pull counts once the offset passes
    // 1509.
    footer->ownRefreshable = 60;
    footer->setTriggerLoadMoreMode(LWTriggerLoadMoreModePullAndRelease);
    lw_setOriginalContentInset(*scrollView, UIEdgeInsetsZero);
    scrollView->setContentOffset(CGPointMake(0, 2000 + 49 - 600));  // resting at the end
    EXPECT_TRUE(footer->states.empty());  // reaching the end alone starts nothing here

    // Past the end by more than the threshold: content bottom + inset + 60.
    dragContentUntil(1449 + 61);
    // 1510 is one point past the threshold. The finger is still down, so only 0 is recorded and no
    // load has begun.
    EXPECT_EQ(footer->states, (States{0}));
    // The reported percentage is not capped at 1, so a look that draws progress must cope with
    // larger values.
    EXPECT_GT(footer->percents.back(), 1.0);
    // Back at 1489, below 1509, in the same drag: state 1 is recorded, and the next pull past the
    // threshold records 0 again. The 2 comes only after the lift.
    dragContentUntil(1449 + 40);
    EXPECT_EQ(footer->states, (States{0, 1}));
    dragContentUntil(1449 + 90);
    lift();
    driver.settle();
    EXPECT_EQ(footer->states, (States{0, 1, 0, 2}));
    EXPECT_EQ(handled.size(), 1u);
    EXPECT_TRUE(footer->isRefreshing());
    EXPECT_NEAR(bottomInset(), 49.001, 1e-9);  // a zero refreshing inset is nudged

    footer->endRefresh(true);
    // A load begun by releasing a pull ends with 3 and then 4, where one begun by reaching the end
    // records 4 alone.
    EXPECT_EQ(footer->states, (States{0, 1, 0, 2, 3, 4}));
    EXPECT_FALSE(footer->isRefreshing());
    EXPECT_EQ(bottomInset(), 49);
}

TEST_F(BottomRightRefreshViewTest, StartRefreshOnlyMarksTheViewAsLoading) {
    auto footer = makeFooter();
    footer->setTriggerLoadMoreMode(LWTriggerLoadMoreModeManual);
    lw_setOriginalContentInset(*scrollView, UIEdgeInsetsZero);
    scrollToTheEnd();
    dragContentUntil(1449 + 100);
    lift();
    driver.settle();
    EXPECT_TRUE(footer->states.empty());

    // Sets the loading flag without telling the look or calling the handlers, so a caller that
    // uses it has to start its own work. endRefresh still reports 4.
    footer->startRefresh(false);
    EXPECT_TRUE(footer->isRefreshing());
    EXPECT_TRUE(footer->states.empty());
    EXPECT_TRUE(handled.empty());
    footer->endRefresh(false);
    EXPECT_EQ(footer->states, (States{4}));
    EXPECT_FALSE(footer->isRefreshing());

    // Disabled views do not start; disabling ends a load's flag.
    footer->startRefresh(false);
    footer->setRefreshEnabled(false);
    EXPECT_FALSE(footer->isRefreshing());
    footer->startRefresh(false);
    EXPECT_FALSE(footer->isRefreshing());
}

TEST_F(BottomRightRefreshViewTest, TheDistancesGivenToTheEngine) {
    auto footer = makeFooter();
    auto* engine = footer->msRefreshController().get();
    const long bottom = MSRefreshDirectionBottom;
    struct Case {
        std::optional<CGFloat> own;
        CGFloat reported;
    };
    // Zero becomes 0.001, a positive value passes unchanged, and no answer gives 600, which equals
    // the scroll view's height. The look is asked again on each call, so one footer serves every
    // case.
    for (const Case& c : {Case{0, 0.001}, Case{49, 49}, Case{std::nullopt, 600}}) {
        footer->ownRefreshable = c.own;
        EXPECT_NEAR(footer->pullToRefreshControllerRefreshableInsetForDirection(engine, bottom), c.reported, 1e-12);
    }
    // Here the look gives no refreshing inset, and the result is the same small nudge as for zero,
    // not the large fallback used for the refreshable inset.
    EXPECT_NEAR(footer->pullToRefreshControllerRefreshingInsetForDirection(engine, bottom), 0.001, 1e-12);
    footer->ownRefreshing = 30;
    EXPECT_EQ(footer->pullToRefreshControllerRefreshingInsetForDirection(engine, bottom), 30);
    EXPECT_EQ(footer->pullToRefreshControllerPromptingInsetForDirection(engine, bottom), 49);
}

TEST_F(BottomRightRefreshViewTest, OtherEdgesAreRefusedWithALog) {
    for (long direction : {0L, 1L, 4L, -1L}) {
        // Cleared for each direction, so that a message logged for an earlier one cannot satisfy
        // the check.
        logs.clear();
        EXPECT_EQ(LWBottomRightRefreshView::create(scrollView, direction, true), nullptr) << direction;
        EXPECT_TRUE(logged("LWBottomRightRefreshView:Invalid Direction")) << direction;
    }
    // A refused create leaves nothing behind: no engine was attached to the scroll view.
    EXPECT_EQ(lw_getMSPullToRefreshController(*scrollView), nullptr);
}

TEST_F(BottomRightRefreshViewTest, CallsForAnotherEngineOrEdgeAreIgnored) {
    auto footer = makeFooter();
    lw_setOriginalContentInset(*scrollView, UIEdgeInsetsZero);
    auto* own = footer->msRefreshController().get();
    auto otherScrollView = std::make_shared<UIScrollView>(CGRectMake(0, 0, 100, 100));
    // This second engine has the footer as its delegate, yet it is not the one the footer holds,
    // so the footer must compare engines as well as edges.
    auto other = MSPullToRefreshController::create(otherScrollView, footer, MSRefreshDirectionBottom);
    const std::string wrong = "LWBottomRightRefreshView: Wrong parameters in delegate methods.";

    EXPECT_FALSE(footer->pullToRefreshControllerCanRefreshInDirection(other.get(), MSRefreshDirectionBottom));
    EXPECT_TRUE(logged(wrong));
    logs.clear();
    // Refused inset queries answer -1, which cannot be mistaken for a real distance of zero.
    EXPECT_EQ(footer->pullToRefreshControllerRefreshableInsetForDirection(own, MSRefreshDirectionRight), -1);
    EXPECT_EQ(footer->pullToRefreshControllerRefreshingInsetForDirection(other.get(), MSRefreshDirectionBottom), -1);
    EXPECT_EQ(footer->pullToRefreshControllerPromptingInsetForDirection(own, MSRefreshDirectionTop), -1);
    footer->pullToRefreshControllerDidReachEdgeDirection(other.get(), MSRefreshDirectionBottom);
    footer->pullToRefreshControllerDidReachEdgeDirection(own, MSRefreshDirectionRight);
    EXPECT_TRUE(logged(wrong));
    EXPECT_TRUE(footer->states.empty());
    EXPECT_TRUE(handled.empty());

    // The right call goes through.
    EXPECT_TRUE(footer->pullToRefreshControllerCanRefreshInDirection(own, MSRefreshDirectionBottom));
    // Called directly, with no scrolling, this records 0, 2. That shows the refused calls above
    // were stopped by their arguments and not by the footer's state.
    footer->pullToRefreshControllerDidReachEdgeDirection(own, MSRefreshDirectionBottom);
    EXPECT_EQ(footer->states, (States{0, 2}));
}

TEST_F(BottomRightRefreshViewTest, ARightPanelSharesTheEngineAndFollowsTheContentWidth) {
    auto footer = makeFooter();
    scrollView->setContentSize(CGSizeMake(1000, 600));
    // The last argument is the gap after the content: the panel lands at x = 1000 + 5 = 1005. The
    // right inset is the look's 49, not the panel's width of 60.
    auto panel = LWBottomRightRefreshView::create<RecordingFooter>(scrollView, MSRefreshDirectionRight, true, 5);
    ASSERT_NE(panel, nullptr);
    panel->setFrame(CGRectMake(0, 0, 60, 600));
    EXPECT_EQ(panel->msRefreshController(), footer->msRefreshController());
    EXPECT_EQ(lw_getMSPullToRefreshController(*scrollView), footer->msRefreshController());
    EXPECT_EQ(footer->msRefreshController()->rightDelegate(), panel);

    lw_setOriginalContentInset(*scrollView, UIEdgeInsetsZero);
    driver.settle();
    EXPECT_EQ(scrollView->contentInset().right, 49);
    EXPECT_EQ(panel->frame(), CGRectMake(1005, 0, 60, 600));
    EXPECT_FALSE(panel->isHidden());
    // The content is exactly as high as the view: no bottom overflow.
    EXPECT_TRUE(footer->isHidden());
    EXPECT_EQ(bottomInset(), 0);
}

TEST_F(BottomRightRefreshViewTest, APlainViewUsesItsOwnSizeAsThePromptingInset) {
    auto plain = LWBottomRightRefreshView::create(scrollView, MSRefreshDirectionBottom, true);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->promptingInset(), 0);  // no size yet
    plain->setFrame(CGRectMake(0, 0, 375, 40));
    // A negative value selects the view's own size, here the height of 40, since it sits on the
    // bottom edge.
    plain->setPromptingInset(-1);
    EXPECT_EQ(plain->promptingInset(), 40);
    int loads = 0;
    plain->addRefreshingHandler([&loads](const std::shared_ptr<LWRefreshView>&) { ++loads; });
    lw_setOriginalContentInset(*scrollView, UIEdgeInsetsZero);
    EXPECT_EQ(bottomInset(), 40);
    EXPECT_TRUE(plain->originalContentInsetSetted());
    scrollToTheEnd();
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(plain->isRefreshing());
}

}  // namespace

/*
 * Drives the infinite-scrolling footer of a UIScrollView inside a real window and run loop, and
 * checks where it sits, what it observes, how its state changes and when it calls the load
 * handler. The fixture gives a view 600 points high with 2000 points of content; a test installs
 * the footer with a handler, then moves things by a simulated drag, a direct change of offset or
 * triggerRefresh. Results are read from the footer's state, the scroll view's inset and the load
 * count. Inset checks run the main run loop first, while offset and content size act at once.
 */
#include <gtest/gtest.h>

#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"
#include "JQFoundation/UIScrollView+PVInfiniteScrolling.h"

namespace {

class InfiniteScrolling : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 812));
        window->makeKeyAndVisible();
        scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 375, 600));
        window->addSubview(scroll);
        scroll->setContentSize(CGSizeMake(375, 2000));
    }
    void TearDown() override { KVTestDriver::resetUIState(); }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIScrollView> scroll;
    // GoogleTest builds a new fixture for each test, so the count starts at 0. Handlers capture
    // this and must not run after the fixture is gone.
    int loads = 0;
};

TEST_F(InfiniteScrolling, TheFooterSitsBelowTheContentAndFollowsItsHeight) {
    addInfiniteScrollingWithActionHandler(scroll, [this] { ++loads; });
    auto footer = infiniteScrollingView(scroll);
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->superview(), scroll);
    EXPECT_EQ(footer->frame(), CGRectMake(0, 2000, 375, 60));
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(scroll->contentInset().bottom, 60);

    scroll->setContentSize(CGSizeMake(375, 2600));
    // No run loop turn lies between the new content size and this check, so the footer must move
    // within the setter itself.
    EXPECT_EQ(footer->frame().origin.y, 2600);

    // A second installation keeps the first handler.
    addInfiniteScrollingWithActionHandler(scroll, [this] { loads += 100; });
    EXPECT_EQ(infiniteScrollingView(scroll), footer);
    footer->triggerRefresh();
    // The sum tells the handlers apart: the second alone would leave 100, both together 101.
    EXPECT_EQ(loads, 1);
}

TEST_F(InfiniteScrolling, ShowingAndHidingObserveOnceAndRestoreTheInset) {
    // A bottom inset other than 0 shows that hiding puts back the old value and does not just
    // clear it.
    scroll->setContentInset(UIEdgeInsets{0, 0, 10, 0});
    addInfiniteScrollingWithActionHandler(scroll, [] {});
    // Installing already shows the footer, so this call repeats that state; a count of 1 proves
    // that observers are not added twice.
    setShowsInfiniteScrolling(scroll, true);
    EXPECT_EQ(scroll->observerCount("contentOffset"), 1u);
    EXPECT_EQ(scroll->observerCount("contentSize"), 1u);
    setShowsInfiniteScrolling(scroll, false);
    // Hiding twice must be harmless: the second call finds no observers left to remove.
    setShowsInfiniteScrolling(scroll, false);
    EXPECT_EQ(scroll->observerCount("contentOffset"), 0u);
    EXPECT_FALSE(showsInfiniteScrolling(scroll));
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(scroll->contentInset().bottom, 10);

    // Leaving the scroll view ends the observation too.
    setShowsInfiniteScrolling(scroll, true);
    infiniteScrollingView(scroll)->removeFromSuperview();
    EXPECT_EQ(scroll->observerCount("contentOffset"), 0u);
}

TEST_F(InfiniteScrolling, DraggingPastTheEndTriggersAndReleasingLoads) {
    scroll->setContentSize(CGSizeMake(375, 300));  // shorter than the view: every drag passes the end
    // Content shorter than its view does not scroll in UIKit unless bouncing is forced, so the
    // drag needs this.
    scroll->setAlwaysBounceVertical(true);
    addInfiniteScrollingWithActionHandler(scroll, [this] { ++loads; });
    auto footer = infiniteScrollingView(scroll);
    KVTestDriver driver(window);
    driver.scroll(scroll, CGPointMake(0, 120));
    // Gives the drag time to end: the load starts on release, not while the finger is still past
    // the end.
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(footer->state(), PVInfiniteScrollingStateLoading);
    EXPECT_TRUE(footer->activityIndicatorView()->isAnimating());

    // While loading, more scrolling changes nothing; the caller stops it.
    driver.scroll(scroll, CGPointMake(0, 120));
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(loads, 1);
    footer->stopAnimating();
    EXPECT_FALSE(footer->activityIndicatorView()->isAnimating());
}

TEST_F(InfiniteScrolling, PrefetchLoadsBeforeTheEndWithoutWaitingForTheDrag) {
    addInfiniteScrollingWithActionHandler(scroll, [this] { ++loads; });
    auto footer = infiniteScrollingView(scroll);
    footer->prefetchThreshold = 200;  // limit = 2000 - 600 - 200 = 1200
    // 1100 is under the limit of 1200 and leaves the state alone; 1201 is just over it.
    scroll->setContentOffset(CGPointMake(0, 1100));
    EXPECT_EQ(footer->state(), PVInfiniteScrollingStateStopped);
    scroll->setContentOffset(CGPointMake(0, 1201));
    EXPECT_EQ(footer->state(), PVInfiniteScrollingStateTriggered);
    // Loading takes two changes of offset: the first past the limit only sets the triggered state,
    // the next one finds it set and calls the handler.
    scroll->setContentOffset(CGPointMake(0, 1210));
    EXPECT_EQ(loads, 1);
    // Back above the limit while loading: stopped, and the next pass loads again.
    scroll->setContentOffset(CGPointMake(0, 1000));
    EXPECT_EQ(footer->state(), PVInfiniteScrollingStateStopped);
    scroll->setContentOffset(CGPointMake(0, 1300));
    scroll->setContentOffset(CGPointMake(0, 1310));
    EXPECT_EQ(loads, 2);
}

TEST_F(InfiniteScrolling, ADisabledFooterNeverCallsTheHandler) {
    addInfiniteScrollingWithActionHandler(scroll, [this] { ++loads; });
    auto footer = infiniteScrollingView(scroll);
    footer->setEnabled(false);
    // Disabling blocks the handler, not the state machine: a direct trigger still enters loading.
    footer->triggerRefresh();
    EXPECT_EQ(footer->state(), PVInfiniteScrollingStateLoading);
    EXPECT_EQ(loads, 0);
    // Back to stopped first, so that the final state check speaks for the scrolling below. The
    // same two offsets do load in the prefetch test.
    footer->stopAnimating();
    footer->prefetchThreshold = 200;
    scroll->setContentOffset(CGPointMake(0, 1300));
    scroll->setContentOffset(CGPointMake(0, 1310));
    EXPECT_EQ(footer->state(), PVInfiniteScrollingStateStopped);
    EXPECT_EQ(loads, 0);
}

TEST_F(InfiniteScrolling, ACustomViewForAllStatesReplacesTheIndicator) {
    addInfiniteScrollingWithActionHandler(scroll, [] {});
    auto footer = infiniteScrollingView(scroll);
    auto custom = std::make_shared<UIView>(CGRectMake(0, 0, 100, 20));
    footer->setCustomViewForState(custom, PVInfiniteScrollingStateAll);
    EXPECT_EQ(custom->superview(), nullptr);  // shown from the next change of state
    footer->triggerRefresh();
    EXPECT_EQ(custom->superview(), footer);
    // Centred in the 375 by 60 footer: (375 - 100) / 2 = 137.5 becomes 138, and (60 - 20) / 2 =
    // 20.
    EXPECT_EQ(custom->frame(), CGRectMake(138, 20, 100, 20));
    // The footer is loading here, yet the indicator rests because the custom view stands in for
    // it.
    EXPECT_FALSE(footer->activityIndicatorView()->isAnimating());
    footer->stopAnimating();
    EXPECT_EQ(custom->superview(), footer);  // the stopped state shows it too
}

}  // namespace

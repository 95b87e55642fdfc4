// The pull-down view on a 375 x 600 scroll view: pull and release, refresh
// from code, a disabled view, refused arguments and its place above the
// content.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "LWUI/Refresh/LWTopLeftRefreshView.h"
#include "LWUI/Refresh/UIScrollView+MSPullToRefresh.h"
#include "support/RefreshTestSupport.h"

namespace {

using refresh_test::RefreshTest;

// A look that gives no insets of its own and records what it hears.
class RecordingHeader : public LWTopLeftRefreshView {
public:
    // Seen from the tests: 0 comes when the pull passes the threshold, 1 when it falls back below
    // it, 2 when the refresh starts, then 3 and 4 when it ends.
    std::vector<long> states;
    std::vector<double> percents;
    void refreshStateChanged(long state) override { states.push_back(state); }
    void refreshPercentChanged(double percent, CGFloat, long) override { percents.push_back(percent); }
};

using States = std::vector<long>;

class TopLeftRefreshViewTest : public RefreshTest {
protected:
    // The frame is set before the view is attached because the height of 60 serves as both pull
    // threshold and refreshing inset. Gives null when the view refuses its arguments, so callers
    // can test the result.
    std::shared_ptr<RecordingHeader> makeHeader(long direction = MSRefreshDirectionTop, CGFloat followDistance = 0) {
        auto view = std::make_shared<RecordingHeader>();
        view->setFrame(CGRectMake(0, 0, 375, 60));
        if (!view->initWithScrollView(scrollView, direction, true, followDistance)) return nullptr;
        // The handler writes into the fixture through this, so it must not run once the fixture is
        // gone.
        view->addRefreshingHandler([this](const std::shared_ptr<LWRefreshView>& v) { handled.push_back(v); });
        driver.runUntilIdle();
        return view;
    }
    CGFloat topInset() const { return scrollView->contentInset().top; }
    std::vector<std::shared_ptr<LWRefreshView>> handled;
};

}  // namespace

TEST_F(TopLeftRefreshViewTest, APullPastItsHeightRefreshesAndKeepsTheBandUntilEnded) {
    auto header = makeHeader();
    ASSERT_TRUE(header);
    // Attaching moved the view from y 0 to -60, just above the content, where only a pull or an
    // inset shows it.
    EXPECT_EQ(header->frame(), CGRectMake(0, -60, 375, 60));

    dragContentUntil(-61);
    EXPECT_EQ(header->states, (States{0}));
    EXPECT_GT(header->percents.back(), 1.0);
    // Falls below the 60 points with the finger still down: the view disarms, and no refresh
    // starts.
    dragContentUntil(-40);
    EXPECT_EQ(header->states, (States{0, 1}));
    EXPECT_TRUE(handled.empty());
    dragContentUntil(-90);
    lift();
    driver.settle();
    // The second pull arms once more before the release, hence the second 0 ahead of the 2.
    EXPECT_EQ(header->states, (States{0, 1, 0, 2}));
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0], header);
    // The band stays open by the height of the view, with the offset at -60 to show it in full.
    EXPECT_EQ(topInset(), 60);
    EXPECT_EQ(scrollView->contentOffset().y, -60);

    header->endRefresh(true);
    driver.settle();
    EXPECT_EQ(header->states, (States{0, 1, 0, 2, 3, 4}));
    EXPECT_EQ(topInset(), 0);
}

TEST_F(TopLeftRefreshViewTest, StartRefreshFromCodeOpensTheBandLikeAPull) {
    auto header = makeHeader();
    header->startRefresh(true);
    driver.settle();
    // No pull took place, so 0 is missing from the states; the handler still runs once, as after a
    // release.
    EXPECT_EQ(header->states, (States{2}));
    EXPECT_EQ(handled.size(), 1u);
    EXPECT_EQ(topInset(), 60);
    EXPECT_EQ(scrollView->contentOffset().y, -60);
}

TEST_F(TopLeftRefreshViewTest, ADisabledViewStaysSilentAndTheEngineSkipsIt) {
    auto header = makeHeader();
    header->setRefreshEnabled(false);
    // 90 points would be well past the threshold of 60 for an enabled view.
    dragContentUntil(-90);
    lift();
    driver.settle();
    EXPECT_TRUE(header->states.empty());
    EXPECT_TRUE(header->percents.empty());
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(topInset(), 0);
    // Told directly, it still sends nothing.
    header->pullToRefreshControllerDidEngageRefreshDirection(header->msRefreshController().get(), 0);
    EXPECT_TRUE(handled.empty());
}

TEST_F(TopLeftRefreshViewTest, TheDistancesGivenToTheEngineAndRefusedArguments) {
    auto header = makeHeader();
    auto* engine = header->msRefreshController().get();
    EXPECT_EQ(header->pullToRefreshControllerRefreshableInsetForDirection(engine, 0), 60);
    EXPECT_EQ(header->pullToRefreshControllerRefreshingInsetForDirection(engine, 0), 60);
    EXPECT_EQ(header->pullToRefreshControllerPromptingInsetForDirection(engine, 0), 0);
    // The height is read on each question, not stored. A height of zero gives a tiny threshold
    // instead of 0.
    header->setFrame(CGRectMake(0, 0, 375, 0));
    EXPECT_NEAR(header->pullToRefreshControllerRefreshableInsetForDirection(engine, 0), 0.000001, 1e-12);
    // This view belongs to direction 0, so a question about direction 1 is answered with -1 and a
    // log line.
    EXPECT_EQ(header->pullToRefreshControllerRefreshableInsetForDirection(engine, 1), -1);
    EXPECT_TRUE(logged("LWTopLeftRefreshView: Wrong parameters in delegate methods."));
    EXPECT_FALSE(header->pullToRefreshControllerCanRefreshInDirection(nullptr, 0));

    // The bottom edge is not one this view can serve, so creation fails with null.
    EXPECT_FALSE(LWTopLeftRefreshView::create(scrollView, MSRefreshDirectionBottom, true));
    EXPECT_TRUE(logged("LWTopLeftRefreshView:Invalid Direction"));
}

TEST_F(TopLeftRefreshViewTest, ItSitsBeforeTheContentWhateverTheContentSize) {
    auto header = makeHeader(MSRefreshDirectionTop, 12);
    // Shorter than the 600 points of the view, taller than it, and empty. The place depends only
    // on height and follow distance: -(60 + 12) = -72.
    for (CGFloat height : {100.0, 3000.0, 0.0}) {
        scrollView->setContentSize(CGSizeMake(375, height));
        EXPECT_EQ(header->frame().origin, CGPointMake(0, -72)) << height;
    }
    auto left = std::make_shared<RecordingHeader>();
    // On the left edge the width takes the part of the height: 50 plus the distance of 5 places
    // the view at x -55, while the refreshing inset stays 50 without the distance.
    left->setFrame(CGRectMake(0, 0, 50, 600));
    auto sideways = std::make_shared<UIScrollView>(CGRectMake(0, 100, 375, 600));
    window->addSubview(sideways);
    ASSERT_TRUE(left->initWithScrollView(sideways, MSRefreshDirectionLeft, true, 5));
    sideways->setContentSize(CGSizeMake(2000, 600));
    EXPECT_EQ(left->frame().origin, CGPointMake(-55, 0));
    EXPECT_EQ(left->pullToRefreshControllerRefreshingInsetForDirection(left->msRefreshController().get(), 1), 50);
}

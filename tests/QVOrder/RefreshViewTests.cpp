// The refresh header and footer's spinner through their states, and the
// one-slot push-message holder.
#include <gtest/gtest.h>

#include "QVPushMessageManager/QVPushMessageManager.h"
#include "QVRefreshView/QVRefreshView.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIScrollView.h"

namespace {

// Drives the refresh views against a bare scroll view, with the test driver's clock moving their
// animations. The header is started and stopped by direct calls, the footer by moving the content
// offset, and counters captured by reference show how often the refresh blocks ran. The last test
// needs no fixture, since it only swaps callbacks on a shared holder.
class RefreshViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 375, 600));
        // With 2000 points of content in a 600 point window, the end is reached at offset 1400.
        scroll->setContentSize(CGSizeMake(375, 2000));
    }
    std::shared_ptr<UIScrollView> scroll;
    KVTestDriver driver;
};

TEST_F(RefreshViewTest, HeaderFadesItsSpinnerUnlessARefreshStartsAgain) {
    int refreshes = 0;
    auto header = QVRefreshView::headerWithRefreshingBlock([&] { ++refreshes; });
    header->attachToScrollView(scroll);
    header->beginRefreshing();
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(header->loadingView()->isAnimating());
    header->endRefreshing();
    // Fading: still spinning until the slow animation ends.
    EXPECT_TRUE(header->loadingView()->isAnimating());
    // This second start falls inside the fade of the first stop. The half second that follows
    // outlasts that fade, so its completion must neither stop the spinner nor leave it
    // transparent.
    header->beginRefreshing();
    driver.advance(0.5);
    EXPECT_TRUE(header->loadingView()->isAnimating());
    EXPECT_EQ(header->loadingView()->alpha(), 1);
    header->endRefreshing();
    driver.advance(0.5);
    EXPECT_FALSE(header->loadingView()->isAnimating());
    // The alpha is back at 1 once the spinner has stopped, so the next refresh does not begin with
    // an invisible one.
    EXPECT_EQ(header->loadingView()->alpha(), 1);
    // The spinner sits left of the visible text, centred without it.
    header->setNeedsLayout();
    header->layoutIfNeeded();
    EXPECT_LT(header->loadingView()->center().x, header->bounds().size.width / 2);
    header->stateLabel()->setHidden(true);
    header->setNeedsLayout();
    header->layoutIfNeeded();
    EXPECT_EQ(header->loadingView()->center().x, header->bounds().size.width / 2);
}

TEST_F(RefreshViewTest, FooterLoadsAtTheEndAndStopsWithNoMoreData) {
    int loads = 0;
    auto footer = QVRefreshFooterView::footerWithRefreshingBlock([&] { ++loads; });
    footer->attachToScrollView(scroll);
    scroll->setContentOffset(CGPointMake(0, 300));
    EXPECT_EQ(loads, 0);
    // Offset 1430 is 30 past the end and loads; 300 above was far short of it. Later 1440 is past
    // the end too, but the no-more-data state holds the load back.
    scroll->setContentOffset(CGPointMake(0, 2000 - 600 + 30));
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(footer->loadingView()->isAnimating());
    footer->endRefreshingWithNoMoreData();
    EXPECT_FALSE(footer->loadingView()->isAnimating());
    scroll->setContentOffset(CGPointMake(0, 2000 - 600 + 40));
    EXPECT_EQ(loads, 1);
}

TEST(PushMessageManager, OneSlotTheLatestInstallerHears) {
    auto holder = QVPushMessageManager::instance();
    EXPECT_EQ(holder, QVPushMessageManager::instance());
    std::vector<std::string> heard;
    holder->setAllReadStatusCallBack([&](bool all) { heard.push_back(all ? "first yes" : "first no"); });
    holder->setAllReadStatusCallBack([&](bool all) { heard.push_back(all ? "second yes" : "second no"); });
    holder->allReadStatusCallBack()(true);
    EXPECT_EQ(heard, std::vector<std::string>{"second yes"});
    // The holder outlives this test while the callbacks refer to the local list, so the slot has
    // to be emptied before the test returns.
    holder->setAllReadStatusCallBack(nullptr);
    EXPECT_FALSE(holder->allReadStatusCallBack());
}

}  // namespace

// The load-more footer under a table: where its spinner sits, when it
// turns, the space it keeps, and a picture of a list loading its next page.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "FeedbackTestSupport.h"
#include "JQUI/Feedback/JQLoadMoreView.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "LWUI/Refresh/UIScrollView+MSPullToRefresh.h"

namespace {

using feedback_test::FeedbackTest;

// A table of numbered rows with a load-more footer beneath it is scrolled to its end, and the
// tests check the footer's place, its spinner, its inset and the loads it starts. The data source
// supplies the rows, and raising its count followed by a reload plays the part of a new page. The
// fixture builds table and footer on the host and counts loads through the footer's handler. Most
// positions follow from the 60-point row height and the 49-point footer.
class Rows : public UITableViewDataSource {
public:
    // Twenty rows of 60 points make 1200 points of content, which is where the footer begins.
    long count = 20;
    long tableViewNumberOfRowsInSection(UITableView*, long) override { return count; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    const NSIndexPath& indexPath) override {
        auto cell = tableView->dequeueReusableCellWithIdentifier("row");
        if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "row");
        // The text is set for reused cells as well, since a dequeued cell still carries its former
        // row's text. Rows count from 0 and the labels from 1.
        cell->textLabel()->setText("商品 " + std::to_string(indexPath.row() + 1));
        return cell;
    }
};

class LoadMoreViewTest : public FeedbackTest {
protected:
    void SetUp() override {
        // The base fixture goes first because the table is added to the host it provides.
        FeedbackTest::SetUp();
        table = std::make_shared<UITableView>(CGRectMake(0, 0, 375, 600));
        // With automatic adjustment off, the bottom inset the tests read is the footer's share
        // alone.
        table->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::Never);
        table->setRowHeight(60);
        table->setDataSource(rows);
        host->addSubview(table);
        footer = JQLoadMoreView::create(table, MSRefreshDirectionBottom, true, 0);
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to use a
        // null footer.
        ASSERT_NE(footer, nullptr);
        footer->setRefreshingHandler([this](const std::shared_ptr<LWRefreshView>&) { ++loads; });
        lw_setOriginalContentInset(*table, UIEdgeInsetsZero);
        driver.settle();
    }
    void TearDown() override {
        // The references taken in SetUp are dropped before the base fixture is torn down, the
        // reverse of the order they were made in.
        footer.reset();
        table.reset();
        FeedbackTest::TearDown();
    }
    void scrollToTheEnd() {
        // Four scrolls of 300 points cover 1200. Twenty rows need 649 to reach the end: 1200 of
        // content plus 49 of inset less the 600 in view.
        for (int i = 0; i < 4; ++i) driver.scroll(table, CGPointMake(0, 300));
    }
    bool turning() const { return footer->activityIndicator()->isAnimating(); }

    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    std::shared_ptr<UITableView> table;
    std::shared_ptr<JQLoadMoreView> footer;
    int loads = 0;
};

TEST_F(LoadMoreViewTest, TheSpinnerSitsCentred15PointsBelowTheTop) {
    EXPECT_EQ(footer->frame(), CGRectMake(0, 1200, 375, 49));
    EXPECT_EQ(footer->activityIndicator()->frame(), CGRectMake(0, 0, 18, 18));
    EXPECT_EQ(footer->activityIndicator()->superview(), footer->containerView());
    // The container carries the placement and the spinner sits at its origin. Centring gives (375
    // - 18) / 2 = 178.5.
    EXPECT_EQ(footer->containerView()->frame(), CGRectMake((375 - 18) / 2.0, 15, 18, 18));
    EXPECT_EQ(footer->activityIndicator()->lineWidth(), 1.5);
    EXPECT_EQ(footer->activityIndicator()->color(), JQStylePaletteColor(&JQStyleConfiguration::brand));
    EXPECT_FALSE(turning());
    EXPECT_EQ(table->contentInset().bottom, 49);
}

TEST_F(LoadMoreViewTest, TheSpinnerTurnsFromTheLoadUntilItEnds) {
    scrollToTheEnd();
    // Several scrolls reached the end, yet a footer that is already loading does not start another
    // load.
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(turning());
    EXPECT_TRUE(driver.isVisible(*footer->activityIndicator()));

    // The other states leave it as it is, turning or not.
    for (long state : {LWRefreshStatePastThreshold, LWRefreshStateUnderThreshold, LWRefreshStateWillEnd}) {
        // The state is handed to the footer directly, so these checks do not depend on a scroll
        // that happens to pass through it.
        footer->refreshStateChanged(state);
        EXPECT_TRUE(turning()) << state;
    }
    rows->count = 30;
    table->reloadData();
    // The rows are added before the refresh ends, so the footer settles below the longer content:
    // 30 * 60 = 1800.
    footer->endRefresh(true);
    driver.settle();
    EXPECT_FALSE(turning());
    for (long state : {LWRefreshStatePastThreshold, LWRefreshStateUnderThreshold, LWRefreshStateWillEnd}) {
        footer->refreshStateChanged(state);
        EXPECT_FALSE(turning()) << state;
    }
    EXPECT_EQ(footer->frame().origin.y, 1800);

    scrollToTheEnd();
    // The list is now 600 points longer, so a second round makes sure the end is reached.
    scrollToTheEnd();
    EXPECT_EQ(loads, 2);
    EXPECT_TRUE(turning());
}

TEST_F(LoadMoreViewTest, NoMorePagesGivesTheSpaceBack) {
    EXPECT_EQ(footer->promptingInset(), 49);
    footer->setHiddenRefresh(true);
    EXPECT_EQ(footer->promptingInset(), 0);
    EXPECT_EQ(table->contentInset().bottom, 0);
    EXPECT_TRUE(footer->isHidden());
    // The hidden footer must also stop loading, not just disappear, so the end is reached once
    // more with the count staying at 0.
    scrollToTheEnd();
    EXPECT_EQ(loads, 0);

    footer->setHiddenRefresh(false);
    EXPECT_EQ(footer->promptingInset(), 49);
    EXPECT_EQ(table->contentInset().bottom, 49);
}

TEST_F(LoadMoreViewTest, RendersAListLoadingItsNextPage) {
    scrollToTheEnd();
    ASSERT_TRUE(turning());
    driver.advance(0.5);  // let the arc grow

    const auto dir = std::filesystem::temp_directory_path() / "kv-jqui-load-more";
    std::filesystem::create_directories(dir);
    const std::string png = (dir / "load-more-footer.png").string();
    ASSERT_TRUE(driver.renderScreenToPNG(png));
    auto image = UIImage::imageWithContentsOfFile(png);
    ASSERT_TRUE(image);

    // The spinner's box on screen: the footer shows at the bottom of the
    // table, its arc drawn in the brand colour on the white page.
    const CGRect box = footer->activityIndicator()->convertRectToView(footer->activityIndicator()->bounds(), nullptr);
    // If the spinner lay outside the visible table, the count below would look at unrelated
    // pixels.
    ASSERT_TRUE(CGRectContainsRect(table->convertRectToView(table->bounds(), nullptr), box));
    const int scale = static_cast<int>(UIScreen::mainScreen()->scale());
    int coloured = 0;
    // The box is in points and the picture in pixels. Edges are cut to whole points before
    // scaling, so at scale 2 a left edge of 178.5 starts at pixel 356.
    for (int y = static_cast<int>(box.origin.y) * scale; y < static_cast<int>(CGRectGetMaxY(box)) * scale; ++y) {
        for (int x = static_cast<int>(box.origin.x) * scale; x < static_cast<int>(CGRectGetMaxX(box)) * scale; ++x) {
            const KVRGBA p = image->CGImage()->pixelAt(x, y);
            // Red must lead both other channels by more than 60. White and grey have equal
            // channels and are not counted.
            if (p.r > p.g + 60 && p.r > p.b + 60) ++coloured;
        }
    }
    // A lower bound, not an exact count, because the arc's length changes as it turns.
    EXPECT_GT(coloured, 20);
}

}  // namespace

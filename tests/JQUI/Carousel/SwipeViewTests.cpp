/*
 * Exercises the paging carousel view on its own, with a data source that doubles as its delegate
 * and a clock moved by hand. The tests change a property or the items, force a layout pass and
 * then read the result, because automatic scrolling and the item size are brought up to date
 * there. The last test follows the view's release through the log, whose level is shared state
 * that the fixture puts back.
 */
#include <gtest/gtest.h>

#include "JQLog/JQLogConfig.h"
#include "JQUI/Carousel/JQSwipeView.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"
#include "support/RecordingLogger.h"

namespace {

// Item views sized per index; an optional fixed item size as delegate.
class SizedItems : public KVCarouselDataSource, public KVCarouselDelegate {
public:
    long numberOfItemsInCarousel(KVCarouselView&) override { return static_cast<long>(sizes.size()); }
    std::shared_ptr<UIView> carouselViewForItemAtIndex(KVCarouselView&, long index,
                                                      const std::shared_ptr<UIView>& view) override {
        // A recycled view still has the size and tag of its former index, so both are set on every
        // call.
        auto item = view ? view : std::make_shared<UIView>();
        item->setFrame(CGRectMake(0, 0, sizes[index].width, sizes[index].height));
        item->setTag(index);
        return item;
    }
    CGSize carouselItemSize(KVCarouselView&) override { return itemSize; }

    std::vector<CGSize> sizes;
    // Zero means the delegate gives no size, which leaves the carousel to measure its item views.
    CGSize itemSize = CGSizeZero;
};

class SwipeViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
        items = std::make_shared<SizedItems>();
    }
    void TearDown() override {
        KVTestDriver::resetUIState();
        driver.settle(30);
        // The log level belongs to a shared object and one test raises it, so it is restored here
        // even if that test stops early.
        JQLogConfig::sharedInstance()->setCommenLogLevel(7);
    }
    // The sizes and the delegate are set before the data source, so both are ready when items are
    // first asked for. Every view made in a test shares the same items, so a second call also
    // changes what the first view's source returns.
    std::shared_ptr<JQSwipeView> makeSwipeView(CGFloat width, std::vector<CGSize> sizes) {
        items->sizes = std::move(sizes);
        auto swipe = std::make_shared<JQSwipeView>(CGRectMake(0, 100, width, 100));
        swipe->setWrapEnabled(true);
        swipe->setDelegate(items);
        swipe->setDataSource(items);
        window->addSubview(swipe);
        swipe->layoutIfNeeded();
        return swipe;
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<SizedItems> items;
    KVTestDriver driver;
};

}  // namespace

TEST_F(SwipeViewTest, AutoScrollFollowsTheSwitchAtEachLayoutPassAndKeepsItsPeriodUntilRestarted) {
    auto swipe = makeSwipeView(300, std::vector<CGSize>(4, CGSizeMake(300, 100)));
    EXPECT_DOUBLE_EQ(swipe->autoScrollByPageTimeInterval(), 3.0);
    EXPECT_FALSE(swipe->isAutoScrolling());
    swipe->setAutoScrollByPage(true);
    EXPECT_FALSE(swipe->isAutoScrolling()) << "the layout pass starts it";
    swipe->layoutIfNeeded();
    EXPECT_TRUE(swipe->isAutoScrolling());

    driver.advance(3.0);
    EXPECT_TRUE(swipe->isScrolling());
    driver.advance(0.7);
    // The tick at 3.0 began the step, and 0.7 s of its 0.8 s have passed. The current index
    // changes before the scroll ends.
    EXPECT_EQ(swipe->currentItemIndex(), 1) << "past halfway of the 0.8 s step";
    driver.advance(0.2);
    EXPECT_FALSE(swipe->isScrolling());

    swipe->setAutoScrollByPageTimeInterval(1.0);  // taken at the next start, not now
    swipe->layoutIfNeeded();
    driver.advance(2.0);  // t = 5.9: no tick at 4 or 5
    EXPECT_EQ(swipe->currentItemIndex(), 1);
    EXPECT_FALSE(swipe->isScrolling());
    // t = 6.9, so the step that began at 6 ended at 6.8.
    driver.advance(1.0);  // the old period's tick at 6
    EXPECT_EQ(swipe->currentItemIndex(), 2);

    // Each change of the switch needs its own layout pass; without the one in between, the timer
    // would never be stopped and would keep its old period.
    swipe->setAutoScrollByPage(false);
    swipe->layoutIfNeeded();
    EXPECT_FALSE(swipe->isAutoScrolling());
    swipe->setAutoScrollByPage(true);
    swipe->layoutIfNeeded();
    // One second of the new period plus the 0.8 s step; the next tick would come 0.2 s later.
    driver.advance(1.8);
    EXPECT_EQ(swipe->currentItemIndex(), 3) << "restarted with the new period";

    swipe->removeFromSuperview();
    driver.advance(5);
    EXPECT_EQ(swipe->currentItemIndex(), 3) << "a tick out of any superview does not move it";
    EXPECT_TRUE(swipe->isAutoScrolling());
}

TEST_F(SwipeViewTest, ItemSizeComesFromTheDelegateElseFromTheShownItemViews) {
    // No size from the delegate, nothing loaded yet: item 0's view decides,
    // then, with several pages loaded, the current one's.
    auto swipe = makeSwipeView(300, {CGSizeMake(120, 60), CGSizeMake(150, 70), CGSizeMake(90, 40)});
    EXPECT_EQ(swipe->itemSize(), CGSizeMake(120, 60));
    EXPECT_GT(swipe->visibleItemViews().size(), 1u);
    swipe->setCurrentItemIndex(1);
    // Changing the page is followed by a forced layout, so that the size is measured again from
    // item 1.
    swipe->setNeedsLayout();
    swipe->layoutIfNeeded();
    EXPECT_EQ(swipe->itemSize(), CGSizeMake(150, 70));

    items->itemSize = CGSizeMake(200, 80);
    swipe->setNeedsLayout();
    swipe->layoutIfNeeded();
    EXPECT_EQ(swipe->itemSize(), CGSizeMake(200, 80)) << "a non-zero delegate size wins";

    // One page shown: its size; degenerate sides become 1.
    items->itemSize = CGSizeZero;
    auto single = makeSwipeView(100, {CGSizeMake(100, 0)});
    EXPECT_EQ(single->visibleItemViews().size(), 1u);
    EXPECT_EQ(single->itemSize(), CGSizeMake(100, 1));
    // The view keeps its old items until reloadData() asks for the count again.
    items->sizes.clear();
    single->reloadData();
    EXPECT_EQ(single->itemSize(), CGSizeMake(1, 1)) << "no items: no zero width to divide by";
}

TEST_F(SwipeViewTest, GoingAwayStopsTheTimerAndWritesTheDebugLineWhenDebugIsOn) {
    auto logger = std::make_shared<kvtest::RecordingLogger>();
    KVLog::add(logger);
    auto lines = [&] {
        // Flushes first so that messages still queued reach the logger before its records are
        // read.
        KVLog::flushAll();
        std::vector<std::string> found;
        for (const auto& r : logger->records()) {
            if (r.message == "JQSwipeView dealloc") found.push_back(r.flag == KVLogFlagDebug ? "debug" : "other");
        }
        return found;
    };
    JQLogConfig::sharedInstance()->setCommenLogLevel(7);
    // The returned pointer is a temporary, so once the window lets go of the view it is released
    // at the end of this statement.
    makeSwipeView(300, {CGSizeMake(300, 100)})->removeFromSuperview();
    EXPECT_TRUE(lines().empty()) << "debug is off in the default mask";

    // Adds the debug bit to the default mask of 7.
    JQLogConfig::sharedInstance()->setCommenLogLevel(7 | 8);
    {
        auto swipe = makeSwipeView(300, std::vector<CGSize>(2, CGSizeMake(300, 100)));
        swipe->setAutoScrollByPage(true);
        swipe->layoutIfNeeded();
        swipe->removeFromSuperview();
    }
    EXPECT_EQ(lines(), std::vector<std::string>{"debug"});
    driver.advance(10);  // a tick after the view is gone finds nothing to move
    // The logger was registered globally and would otherwise go on recording in later tests.
    KVLog::remove(logger);
}

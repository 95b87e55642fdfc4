/*
 * Builds a carousel in a test window, moves it by code, by timed scrolls and by simulated drags,
 * and checks where its pages land and which delegate messages arrive in which order. One object
 * serves as data source and delegate; it tags each item view with its index, so that positions on
 * screen can be read back as items, and logs the messages as strings. The fixture lets the first
 * layout finish and then empties that log, so a test sees just the events it caused. The last test
 * stands apart and checks the size, layout, colours and images of a row of page dots.
 */
#include "UIKit/KVCarouselView.h"
#include "UIKit/KVPageControl.h"
#include "UIKitTestSupport.h"

namespace {

// Plain item views of one size; counts the views it makes and reuses.
class CountingSource : public KVCarouselDataSource, public KVCarouselDelegate {
public:
    CountingSource(long count, CGSize size) : count(count), size(size) {}
    // The count is read afresh on each call, so a test can change it and call reloadData to give
    // the carousel a list of another length.
    long numberOfItemsInCarousel(KVCarouselView&) override { return count; }
    std::shared_ptr<UIView> carouselViewForItemAtIndex(KVCarouselView&, long index,
                                                      const std::shared_ptr<UIView>& view) override {
        // A view offered for reuse keeps its size, which works because all items of one source are
        // equally large.
        auto item = view;
        if (item) {
            ++reused;
        } else {
            item = std::make_shared<UIView>(CGRectMake(0, 0, size.width, size.height));
            ++made;
        }
        // Set on reused views too: they still carry the tag of the item they showed before, and
        // placed() would map them to that item.
        item->setTag(index);
        return item;
    }
    // The index is read back from the carousel inside the callback, so the logged text is right
    // only if the carousel has updated itself before telling the delegate.
    void carouselCurrentItemIndexDidChange(KVCarouselView& c) override { events.push_back("index " + std::to_string(c.currentItemIndex())); }
    void carouselWillBeginDragging(KVCarouselView&) override { events.push_back("drag"); }
    void carouselDidEndDragging(KVCarouselView&, bool decelerate) override {
        events.push_back(decelerate ? "release, settling" : "release");
    }
    void carouselDidEndDecelerating(KVCarouselView& c) override {
        events.push_back("rest at " + std::to_string(c.currentItemIndex()));
    }
    void carouselDidEndScrollingAnimation(KVCarouselView& c) override {
        events.push_back("scrolled to " + std::to_string(c.currentItemIndex()));
    }

    long count;
    CGSize size;
    int made = 0;
    int reused = 0;
    std::vector<std::string> events;
};

class CarouselViewTest : public uikit_test::UIKitTest {
protected:
    // Each call replaces the window and the source, so a test may call it repeatedly. A frame
    // wider than an item shows neighbours: 300 points hold three 100-point items, while 300-point
    // items appear one at a time.
    std::shared_ptr<KVCarouselView> makeCarousel(long count, CGSize itemSize, bool wrap, CGRect frame) {
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
        source = std::make_shared<CountingSource>(count, itemSize);
        auto carousel = std::make_shared<KVCarouselView>(frame);
        carousel->setWrapEnabled(wrap);
        carousel->setPagingEnabled(true);
        carousel->setDelegate(source);
        carousel->setDataSource(source);
        window->addSubview(carousel);
        driver.runUntilIdle();
        source->events.clear();
        return carousel;
    }
    // Item index -> x of its page in the carousel.
    std::map<long, CGFloat> placed(const KVCarouselView& carousel) {
        std::map<long, CGFloat> xs;
        // The item view sits inside a page, so its own x would say nothing about the scroll
        // position; the page's does. Were one item shown on two pages, the later one would
        // overwrite the earlier in the map.
        for (const auto& view : carousel.visibleItemViews()) xs[view->tag()] = view->superview()->frame().origin.x;
        return xs;
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<CountingSource> source;
};

}  // namespace

TEST_F(CarouselViewTest, WrappingShowsTheNeighboursOfEitherEndAndReusesViewsThatLeave) {
    auto carousel = makeCarousel(5, CGSizeMake(100, 100), true, CGRectMake(0, 100, 300, 100));
    // The current item is centred at (300 - 100) / 2 = 100, with its neighbours one item width to
    // each side.
    EXPECT_EQ(placed(*carousel), (std::map<long, CGFloat>{{4, 0}, {0, 100}, {1, 200}})) << "centred, item 4 before 0";
    const int made = source->made;
    // Three pages are in sight, so the limit leaves room for one spare.
    EXPECT_LE(made, 4);

    carousel->setCurrentItemIndex(2);
    EXPECT_EQ(placed(*carousel), (std::map<long, CGFloat>{{1, 0}, {2, 100}, {3, 200}}));
    EXPECT_EQ(source->made, made) << "items 2 and 3 reuse the views of 4 and 0";
    EXPECT_EQ(source->events, (std::vector<std::string>{"index 2"}));

    carousel->setScrollOffset(4.5);  // halfway from the last item to the first
    EXPECT_EQ(carousel->currentItemIndex(), 0) << "the nearest item, counted round the end";
    // An item lies at 100 + (position - 4.5) * 100. Items 3 and 4 give -50 and 50; items 0 and 1
    // count as positions 5 and 6 here and give 150 and 250, so four pages touch the frame.
    EXPECT_EQ(placed(*carousel), (std::map<long, CGFloat>{{3, -50}, {4, 50}, {0, 150}, {1, 250}}));
    EXPECT_EQ(carousel->currentItemView()->tag(), 0);
    EXPECT_EQ(carousel->indexOfItemViewOrSubview(carousel->itemViewAtIndex(4).get()), 4);
}

TEST_F(CarouselViewTest, WithoutWrappingTheOffsetStaysBetweenTheFirstAndTheLastItem) {
    auto carousel = makeCarousel(3, CGSizeMake(100, 100), false, CGRectMake(0, 100, 300, 100));
    // Nothing stands before item 0 without wrapping, so the left third of the frame stays empty.
    EXPECT_EQ(placed(*carousel), (std::map<long, CGFloat>{{0, 100}, {1, 200}}));
    carousel->setScrollOffset(-2);
    EXPECT_EQ(carousel->scrollOffset(), 0);
    // With a duration of 0 the move is done on return, and no clock has to run. Five items on from
    // 0 would be 5; the offset stops at 2, the last of three.
    carousel->scrollByNumberOfItems(5, 0);
    EXPECT_EQ(carousel->scrollOffset(), 2);
    EXPECT_EQ(placed(*carousel), (std::map<long, CGFloat>{{1, 0}, {2, 100}}));

    source->count = 0;
    carousel->reloadData();
    EXPECT_TRUE(carousel->visibleItemViews().empty());
    // The offset stood at 2 before the reload, so an empty list must also bring the index back to
    // 0.
    EXPECT_EQ(carousel->currentItemIndex(), 0);
    EXPECT_EQ(carousel->currentItemView(), nullptr);
}

TEST_F(CarouselViewTest, ScrollingByItemsTakesTheDurationAndGoesFromTheLastItemToTheFirst) {
    auto carousel = makeCarousel(3, CGSizeMake(300, 100), true, CGRectMake(0, 100, 300, 100));
    carousel->setCurrentItemIndex(2);
    source->events.clear();
    carousel->scrollByNumberOfItems(1, 0.8);
    EXPECT_TRUE(carousel->isScrolling());
    // Part of the way through the 0.8 seconds the offset has not reached 2.5, so item 2 is still
    // the nearest.
    driver.advance(0.3);
    EXPECT_GT(carousel->scrollOffset(), 2.0);
    EXPECT_LT(carousel->scrollOffset(), 2.5);
    EXPECT_EQ(carousel->currentItemIndex(), 2);
    // The first scroll is headed for 3, so this one aims at 4, and 4 modulo 3 is item 1. Counting
    // from the place reached so far would end on item 0 instead.
    carousel->scrollByNumberOfItems(1, 0.8);  // from where the running scroll is headed
    driver.advance(1);
    EXPECT_FALSE(carousel->isScrolling());
    EXPECT_EQ(carousel->currentItemIndex(), 1);
    EXPECT_DOUBLE_EQ(carousel->scrollOffset(), 1.0) << "brought back into the list";
    // The index changes as the offset passes 2.5 and again at 3.5. The first scroll is replaced
    // before it ends, so a single end message arrives.
    EXPECT_EQ(source->events, (std::vector<std::string>{"index 0", "index 1", "scrolled to 1"}));
}

TEST_F(CarouselViewTest, ADragSettlesOnANeighbourOrBackAndTellsWhenItComesToRest) {
    // Items are 300 points wide. A drag of 200 passes the half at 150, so the index changes before
    // the release. A drag of 60 does not, and its speed decides: 600 points a second moves on to
    // the neighbour, 60 goes back.
    struct Case {
        CGFloat distance;  // the finger's travel to the left
        double seconds;
        long restsAt;
        std::vector<std::string> events;
        const char* record;
    } cases[] = {
        {200, 0.5, 1, {"drag", "index 1", "release, settling", "rest at 1"}, "more than half an item"},
        {60, 0.1, 1, {"drag", "release, settling", "index 1", "rest at 1"}, "a quick flick"},
        {60, 1.0, 0, {"drag", "release, settling", "rest at 0"}, "a slow short drag goes back"},
        {-60, 0.1, 2, {"drag", "release, settling", "index 2", "rest at 2"}, "a flick the other way wraps back"},
    };
    for (const auto& c : cases) {
        auto carousel = makeCarousel(3, CGSizeMake(300, 100), true, CGRectMake(0, 100, 300, 100));
        // Left drags start at 280 and right drags at 20, so that each path stays inside the
        // 300-point frame: 280 to 80, or 20 to 80. The height of 150 is the middle of the
        // carousel.
        driver.pan(CGPointMake(c.distance > 0 ? 280 : 20, 150), CGPointMake((c.distance > 0 ? 280 : 20) - c.distance, 150),
                   c.seconds, 10);
        // Checked before the clock moves on, while the carousel is still on its way to an item.
        EXPECT_TRUE(carousel->isDecelerating()) << c.record;
        driver.advance(0.5);
        EXPECT_EQ(carousel->currentItemIndex(), c.restsAt) << c.record;
        // In the wrapping case the carousel moves to the left of item 0 and must still report 2,
        // not -1.
        EXPECT_DOUBLE_EQ(carousel->scrollOffset(), static_cast<double>(c.restsAt)) << c.record;
        EXPECT_EQ(source->events, c.events) << c.record;
        window->setHidden(true);
    }
}

TEST_F(CarouselViewTest, ClickStatisticsCanAskTheCarouselForItsShownItemByMessage) {
    auto carousel = makeCarousel(4, CGSizeMake(300, 100), true, CGRectMake(0, 100, 300, 100));
    carousel->setCurrentItemIndex(3);
    const objc::Class* cls = objc::lookUpClass("KVCarouselView");
    ASSERT_TRUE(cls);
    const auto index = carousel->isa()->instanceMethod("currentItemIndex");
    const auto view = carousel->isa()->instanceMethod("currentItemView");
    // The lookup yields null if the method was registered with another signature, so both are
    // asserted before they are dereferenced below. The signature leaves out the receiver, which is
    // passed as the first argument of the call.
    ASSERT_TRUE(index.target<long()>());
    ASSERT_TRUE(view.target<std::shared_ptr<UIView>()>());
    EXPECT_EQ((*index.target<long()>())(carousel.get()), 3);
    EXPECT_EQ((*view.target<std::shared_ptr<UIView>()>())(carousel.get()), carousel->currentItemView());
    // carousel -> its scroll view -> a plain page -> the item view
    EXPECT_EQ(carousel->currentItemView()->superview()->superview(), carousel->contentView());
}

TEST_F(CarouselViewTest, PageDotsTakeTheSizeTheirCountNeedsAndMarkTheCurrentPage) {
    auto dots = std::make_shared<KVPageControl>(CGRectMake(0, 0, 40, 9));
    dots->setDotSize(CGSizeMake(6, 6));
    dots->setCurrentDotSize(CGSizeMake(7, 7));
    dots->setDotSpacing(6);
    dots->setDotColor(UIColor::grayColor());
    dots->setCurrentDotColor(UIColor::redColor());
    EXPECT_EQ(dots->sizeForNumberOfPages(0), CGSizeZero);
    EXPECT_EQ(dots->sizeForNumberOfPages(1), CGSizeMake(7, 7));
    // Two dots of 6, the current one of 7 and two gaps of 6 make 31; the height is that of the
    // larger dot.
    EXPECT_EQ(dots->sizeForNumberOfPages(3), CGSizeMake(31, 7));
    dots->setNumberOfPages(3);
    dots->setCurrentPage(1);
    // The dots get their frames in the layout pass, so it has to run before they are examined.
    dots->layoutIfNeeded();
    ASSERT_EQ(dots->subviews().size(), 3u);
    // Dots are centred in the height of 9, (9 - 6) / 2 = 1.5 and (9 - 7) / 2 = 1, and run from the
    // left edge: 0, then 6 + 6 = 12, then 12 + 7 + 6 = 25.
    EXPECT_EQ(dots->subviews()[0]->frame(), CGRectMake(0, 1.5, 6, 6));
    EXPECT_EQ(dots->subviews()[1]->frame(), CGRectMake(12, 1, 7, 7));
    EXPECT_EQ(dots->subviews()[2]->frame(), CGRectMake(25, 1.5, 6, 6));
    EXPECT_EQ(dots->subviews()[1]->backgroundColor(), UIColor::redColor());
    EXPECT_EQ(dots->subviews()[2]->backgroundColor(), UIColor::grayColor());

    // Dot images take the discs' place, each at its dot's size.
    const auto other =
        UIImage::imageWithCGImage(CGImage::createWithRGBA(18, 18, std::vector<uint8_t>(18 * 18 * 4, 255).data()), 3);
    // At scale 3 these 21 pixels make 7 points, and the 18 pixels of the other image make 6,
    // matching the two dot sizes.
    const auto chosen =
        UIImage::imageWithCGImage(CGImage::createWithRGBA(21, 21, std::vector<uint8_t>(21 * 21 * 4, 200).data()), 3);
    dots->setDotImage(other);
    dots->setCurrentDotImage(chosen);
    // The larger dot now comes last, so the third starts at 24 instead of 25.
    dots->setCurrentPage(2);
    dots->layoutIfNeeded();
    struct Dot {
        size_t index;
        CGRect frame;
        std::shared_ptr<UIImage> image;
    } pictured[] = {{0, CGRectMake(0, 1.5, 6, 6), other},
                    {1, CGRectMake(12, 1.5, 6, 6), other},
                    {2, CGRectMake(24, 1, 7, 7), chosen}};
    for (const auto& d : pictured) {
        auto dot = std::dynamic_pointer_cast<UIImageView>(dots->subviews()[d.index]);
        ASSERT_TRUE(dot) << d.index;
        EXPECT_EQ(dot->image(), d.image) << d.index;
        EXPECT_EQ(dot->frame(), d.frame) << d.index;
        // A dot that shows an image must drop its colour, or the disc would show behind the
        // picture.
        EXPECT_EQ(dot->backgroundColor(), UIColor::clearColor()) << d.index;
    }
    dots->setCurrentDotImage(nullptr);
    dots->layoutIfNeeded();
    EXPECT_EQ(dots->subviews()[2]->backgroundColor(), UIColor::redColor()) << "no current image: the disc again";

    // Pages run from 0 to 2 here, so 7 is brought down to 2.
    dots->setCurrentPage(7);
    EXPECT_EQ(dots->currentPage(), 2);
    dots->setNumberOfPages(1);
    EXPECT_EQ(dots->currentPage(), 0) << "a page that no longer exists is not current";
}

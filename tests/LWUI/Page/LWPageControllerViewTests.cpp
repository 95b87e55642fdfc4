/*
 * Checks a scroll view that shows one page at a time and keeps a window of up to four attached
 * pages around the current one. Controllers outside that window may stay cached without being
 * attached, and placeholder views fill the other places. Installing the data source builds the
 * pages, so tests set the source's fields first and then call load(). They change pages by index,
 * drag or reload, and compare the sets of cached pages, attached pages and attached placeholders
 * with the calls the source and the delegate recorded.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Foundation/NSNotificationCenter.h"
#include "LWUI/Log/LWUIAdditionalLogger.h"
#include "LWUI/Page/LWPageControllerView.h"
#include "UIKit/KVTestDriver.h"

namespace {

// A page that records the appearance calls it receives.
class PageController : public UIViewController {
    OBJC_CLASS(PageController, UIViewController)
public:
    // Keeps the index it was made for, so a page can be told apart from its neighbours whatever
    // order they are made in.
    explicit PageController(size_t index) : index(index) {}
    void viewWillAppear(bool animated) override {
        UIViewController::viewWillAppear(animated);
        appearances.push_back("willAppear");
    }
    size_t index;
    std::vector<std::string> appearances;
};

// A web page: answers the tag and takes its loading delays.
class WebPageController : public PageController {
    OBJC_CLASS(WebPageController, PageController)
public:
    using PageController::PageController;
    std::string jqTag() { return "jqwebview"; }
    // Keeps every delay in order of arrival, so a page that was preloaded and then became current
    // shows both loads, such as 0.7 and then 0.
    void realLoadReq(double delay) { loadDelays.push_back(delay); }
    std::vector<double> loadDelays;
};

}  // namespace

OBJC_REGISTER(PageController);
// The two methods override nothing in the base class. They are made known by selector name here,
// so the strings must match what callers ask for, with the colon standing for the one argument.
OBJC_REGISTER(WebPageController, [](objc::Class* c) {
    c->addMethod("jqTag", &WebPageController::jqTag);
    c->addMethod("realLoadReq:", &WebPageController::realLoadReq);
});

namespace {

// Data source that tests steer through its fields. They are read at each call, so a change takes
// effect at the next page change or reload.
class Source : public LWPageControllerViewDataSource {
public:
    size_t count = 10;
    // Without a value the view uses its own cache budget.
    std::optional<size_t> maxCached;
    std::set<size_t> webPages;
    // Every index asked for, in order and with repeats, so it shows which pages were made again.
    std::vector<size_t> made;
    std::map<size_t, std::shared_ptr<UIView>> placeholders;

    size_t numberOfControllersInPageControllerView() override { return count; }
    std::shared_ptr<UIViewController> pageControllerViewViewControllerForIndex(LWPageControllerView*,
                                                                               size_t index) override {
        made.push_back(index);
        if (webPages.count(index)) return std::make_shared<WebPageController>(index);
        return std::make_shared<PageController>(index);
    }
    std::optional<size_t> maxCachedControllerCountInpageControllerView(LWPageControllerView*) override {
        return maxCached;
    }
    std::shared_ptr<UIView> pageControllerViewPlaceHolderViewForIndex(LWPageControllerView*, size_t index) override {
        // The reference lets the new view be stored in the map. Each index keeps one view for
        // good; a fresh one per call would leave attachedPlaceholders() looking at a view that is
        // not the attached one.
        auto& view = placeholders[index];
        if (!view) view = std::make_shared<UIView>();
        return view;
    }
};

// Records what the page view reports, and refuses eviction for the indexes in keep. An answer of
// true lets the page leave the cache.
class Delegate : public LWPageControllerViewDelegate {
public:
    std::vector<size_t> selected;
    std::vector<size_t> asked;
    std::set<size_t> keep;
    int scrolls = 0;
    void pageControllerViewDidScroll(LWPageControllerView*) override { ++scrolls; }
    void pageControllerViewDidSelectedIndex(size_t index) override { selected.push_back(index); }
    bool shouleControllerRemoveFromCache(size_t index) override {
        asked.push_back(index);
        return !keep.count(index);
    }
};

class LWPageControllerViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
        pages = std::make_shared<LWPageControllerView>(CGRectMake(0, 100, 375, 600));
        window->addSubview(pages);
        pages->setPageDelegate(delegate);
    }
    void TearDown() override {
        KVTestDriver::resetUIState();
        driver.settle();
    }
    // The source's count, cache limit and web pages have to be set before this, as the first pages
    // are made from them.
    void load() {
        pages->setPageDataSource(source);
        driver.settle();
    }

    std::set<size_t> cached() const {
        std::set<size_t> out;
        for (const auto& [index, controller] : pages->controllers()) out.insert(index);
        return out;
    }
    // Uses viewIfLoaded() because asking for the view itself would load it and change what is
    // being measured. Only cached controllers are looked at, so the result is always a part of
    // cached().
    std::set<size_t> attached() const {
        std::set<size_t> out;
        for (const auto& [index, controller] : pages->controllers())
            if (auto v = controller->viewIfLoaded(); v && v->superview() == pages) out.insert(index);
        return out;
    }
    std::set<size_t> attachedPlaceholders() const {
        std::set<size_t> out;
        for (const auto& [index, view] : source->placeholders)
            if (view->superview() == pages) out.insert(index);
        return out;
    }
    // Both ends are included: span(3, 6) is 3, 4, 5, 6.
    static std::set<size_t> span(size_t first, size_t last) {
        std::set<size_t> out;
        for (size_t i = first; i <= last; ++i) out.insert(i);
        return out;
    }

    std::shared_ptr<Source> source = std::make_shared<Source>();
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<LWPageControllerView> pages;
    KVTestDriver driver;
};

TEST_F(LWPageControllerViewTest, ADataSourceShowsTheFirstWindowWithoutTellingTheDelegate) {
    load();
    EXPECT_EQ(pages->currentPageIndex(), 0);
    EXPECT_TRUE(delegate->selected.empty());
    // Page 0 has nothing to its left, so the window of four reaches from 0 to 3. Each page is made
    // once, in order.
    EXPECT_EQ(source->made, (std::vector<size_t>{0, 1, 2, 3}));
    EXPECT_EQ(attached(), span(0, 3));
    EXPECT_EQ(attachedPlaceholders(), span(4, 9));
    EXPECT_EQ(pages->contentOffset(), CGPointZero);
    // Ten pages of 375 make 3750. A page starts at its index times the width: page 2 at 750,
    // placeholder 7 at 2625.
    EXPECT_EQ(pages->contentSize(), CGSizeMake(3750, 600));
    EXPECT_EQ(pages->pageControllerView(2)->view()->frame(), CGRectMake(750, 0, 375, 600));
    EXPECT_EQ(source->placeholders[7]->frame(), CGRectMake(2625, 0, 375, 600));
    // Asking for a page that was not made gives null and does not make it.
    EXPECT_EQ(pages->pageControllerView(4), nullptr);
}

TEST_F(LWPageControllerViewTest, APageChangeMovesTheWindowAndEvictsBeyondTheCacheBudget) {
    load();
    pages->setSelectedIndex(5, true);
    EXPECT_EQ(attached(), span(3, 6));
    EXPECT_EQ(attachedPlaceholders(), (std::set<size_t>{0, 1, 2, 7, 8, 9}));
    // The delegate is asked by index and not by controller: page 9 is in the list although it was
    // never made. Pages 1 to 8 are within the budget, so nobody asks about them.
    EXPECT_EQ(delegate->asked, (std::vector<size_t>{0, 9}));
    EXPECT_EQ(cached(), span(1, 6));
    EXPECT_EQ(delegate->selected, (std::vector<size_t>{5}));

    // The same page again does nothing at all.
    pages->setSelectedIndex(5, true);
    EXPECT_EQ(delegate->selected.size(), 1u);
}

TEST_F(LWPageControllerViewTest, ADelegateThatRefusesKeepsThePageCachedButDetached) {
    // Page 0 is the one the budget would drop after the move to page 5, so the refusal matters
    // there: the controller stays, but a placeholder takes its place on screen.
    delegate->keep = {0};
    load();
    pages->setSelectedIndex(5, false);
    EXPECT_EQ(cached(), span(0, 6));
    EXPECT_EQ(attached(), span(3, 6));
    EXPECT_EQ(attachedPlaceholders().count(0), 1u);
}

TEST_F(LWPageControllerViewTest, ACacheOfOneStillKeepsTheLeftNeighbour) {
    source->maxCached = 1;
    load();
    pages->setSelectedIndex(5, false);
    EXPECT_EQ(cached(), (std::set<size_t>{4, 5}));
    // Page 3 and 6 were in the window but left the cache: placeholders stand in.
    EXPECT_EQ(attached(), (std::set<size_t>{4, 5}));
    EXPECT_EQ(attachedPlaceholders(), (std::set<size_t>{0, 1, 2, 3, 6, 7, 8, 9}));
    // A page that comes back is made anew.
    source->made.clear();
    pages->setSelectedIndex(3, false);
    // The window around page 3 is 1 to 4. Page 4 is still cached, so only the other three are
    // made.
    EXPECT_EQ(source->made, (std::vector<size_t>{1, 2, 3}));
}

TEST_F(LWPageControllerViewTest, PageChangesAreReportedThroughTheWidgetLogHook) {
    load();
    std::vector<std::string> lines;
    LWUIAdditionalLogger::setBlock([&](int level, const char* file, int, const char* prefix, const std::string& message) {
        EXPECT_EQ(level, 3);
        EXPECT_STREQ(prefix, "LWUI");
        EXPECT_NE(std::string(file).find("LWPageControllerView"), std::string::npos) << file;
        lines.push_back(message);
    });
    pages->setSelectedIndex(5, false);
    LWUIAdditionalLogger::setBlock({});
    // The order matters: missing pages are made first, then pages outside the window are detached,
    // and only then is the cache trimmed. Page 3 is in both windows, so no line mentions it. Page
    // 0 appears twice because it is detached and then evicted.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "change selected index from 0 to 5d",
                         "create new page controller:4d",
                         "create new page controller:5d",
                         "create new page controller:6d",
                         "remove page controller from super view at index:0",
                         "remove page controller from super view at index:1",
                         "remove page controller from super view at index:2",
                         "remove page controller at index:0",
                     }));
}

// Half the count, rounded down, goes to the left of the location: 5 with a count of 5 starts at 3
// and ends at 7. At an edge the window slides and keeps its length: 9 with a count of 4 would
// start at 7 and run past the last page, so it starts at 6.
TEST(LWPageControllerViewWindow, GrowsLeftThenRightWithinThePages) {
    struct Case {
        size_t location, count, size;
        NSRange window;
    } cases[] = {
        {5, 4, 10, {3, 4}},  // middle: two left, one right
        {0, 4, 10, {0, 4}},  // first page
        {9, 4, 10, {6, 4}},  // last page
        {8, 4, 10, {6, 4}},  // one from the end
        {1, 4, 10, {0, 4}},  // one from the start
        {1, 6, 3, {0, 3}},   // fewer pages than the window: all of them
        {4, 1, 10, {4, 1}},  // a window of one (or none) is taken as given
        {4, 0, 10, {4, 0}},
        {5, 5, 10, {3, 5}},
    };
    for (const auto& c : cases) {
        const NSRange got = LWPageControllerView::rangeFromLocationCountWithinSize(c.location, c.count, c.size);
        EXPECT_EQ(got, c.window) << "location " << c.location << " count " << c.count << " size " << c.size
                                 << " got " << NSStringFromRange(got);
    }
}

// An index of 15 is cut to the last page, 9, which lies at 9 * 375 = 3375 across or 9 * 600 = 5400
// down.
TEST_F(LWPageControllerViewTest, ScrollingPastTheLastPageStopsAtTheLastPage) {
    struct Case {
        bool vertical;
        size_t index;
        long page;
        CGPoint offset;
    } cases[] = {
        {false, 4, 4, {1500, 0}},
        {false, 15, 9, {3375, 0}},
        {true, 15, 9, {0, 5400}},
        {true, 2, 2, {0, 1200}},
    };
    for (const auto& c : cases) {
        auto view = std::make_shared<LWPageControllerView>(CGRectMake(0, 100, 375, 600));
        view->setIsVertical(c.vertical);
        window->addSubview(view);
        view->setPageDataSource(source);
        view->scrollToPageIndex(c.index, false);
        EXPECT_EQ(view->currentPageIndex(), c.page) << "index " << c.index << " vertical " << c.vertical;
        EXPECT_EQ(view->contentOffset(), c.offset) << "index " << c.index << " vertical " << c.vertical;
        view->removeFromSuperview();
    }
}

TEST_F(LWPageControllerViewTest, VerticalPagesRunTopToBottom) {
    // Set before the source is given, so the first layout already stacks the pages by height: page
    // 3 starts at 3 * 600 = 1800.
    pages->setIsVertical(true);
    load();
    EXPECT_EQ(pages->contentSize(), CGSizeMake(375, 6000));
    EXPECT_EQ(pages->pageControllerView(3)->view()->frame(), CGRectMake(0, 1800, 375, 600));
    EXPECT_EQ(source->placeholders[9]->frame(), CGRectMake(0, 5400, 375, 600));
}

TEST_F(LWPageControllerViewTest, TheEndOfADragSelectsThePageUnderTheOffset) {
    load();
    // Released without coasting at 2.6 pages: the page whose start is left of the offset.
    pages->setContentOffset(CGPointMake(2.6 * 375, 0));
    // Calls the scroll delegate directly, with false for no coasting. The offset is 975, and 975 /
    // 375 = 2.6 is rounded down to page 2; rounding to the nearest would give 3.
    pages->delegate()->scrollViewDidEndDragging(pages.get(), false);
    EXPECT_EQ(pages->currentPageIndex(), 2);
    EXPECT_EQ(delegate->selected, (std::vector<size_t>{2}));

    // A person's swipe: the view snaps to the next page and says so.
    delegate->selected.clear();
    delegate->scrolls = 0;
    pages->setContentOffset(CGPointZero);
    pages->setSelectedIndex(0, false);
    // The swipe covers 250 points, less than one page, yet the view comes to rest on the full page
    // at 375.
    driver.scroll(pages, CGPointMake(250, 0));
    driver.settle();
    EXPECT_EQ(pages->contentOffset(), CGPointMake(375, 0));
    EXPECT_EQ(pages->currentPageIndex(), 1);
    EXPECT_EQ(delegate->selected, (std::vector<size_t>{1}));
    EXPECT_GT(delegate->scrolls, 0);
}

TEST_F(LWPageControllerViewTest, WebPagesLoadAtOnceWhenCurrentAndStaggeredWhenPreloaded) {
    source->webPages = {0, 1, 2, 5};
    load();
    // Gives null for a page that is not cached or not a web page, so it is used here only with
    // indexes listed in webPages.
    auto page = [&](size_t i) { return std::dynamic_pointer_cast<WebPageController>(pages->pageControllerView(i)); };
    EXPECT_EQ(page(0)->loadDelays, (std::vector<double>{0}));
    // The preload delay is shared by the process and alternates between 0.7 and 1.0.
    ASSERT_EQ(page(1)->loadDelays.size(), 1u);
    ASSERT_EQ(page(2)->loadDelays.size(), 1u);
    const double first = page(1)->loadDelays[0], second = page(2)->loadDelays[0];
    EXPECT_TRUE(first == 0.7 || first == 1.0) << first;
    // Which delay comes first depends on how many preloads ran earlier in the process, so the test
    // accepts either and derives the other: after 0.7 comes 1.0, and after 1.0 comes 0.7.
    EXPECT_EQ(second, first == 0.7 ? 1.0 : 0.7);

    // Becoming current loads at once, on every change to it; an attached
    // preloaded page is not asked again.
    pages->setSelectedIndex(1, false);
    EXPECT_EQ(page(1)->loadDelays, (std::vector<double>{first, 0}));
    EXPECT_EQ(page(2)->loadDelays.size(), 1u);
    EXPECT_EQ(page(0)->loadDelays.size(), 1u);
    pages->setSelectedIndex(5, false);
    // Page 5 is made as the current page, so it gets the immediate load alone, with no preload
    // delay before it.
    EXPECT_EQ(page(5)->loadDelays, (std::vector<double>{0}));
}

TEST_F(LWPageControllerViewTest, AMemoryWarningKeepsOnlyTheCurrentPage) {
    load();
    pages->setSelectedIndex(5, false);
    ASSERT_EQ(cached(), span(1, 6));
    // Forgets the questions from the page change, so the list checked below can only hold those
    // caused by the warning. It stays empty: the delegate cannot keep a page here.
    delegate->asked.clear();
    // The notification is handled before this call returns, so the cache is checked without
    // settling.
    NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidReceiveMemoryWarningNotification);
    EXPECT_EQ(cached(), (std::set<size_t>{5}));
    EXPECT_TRUE(delegate->asked.empty());
    // Pages 3, 4 and 6 vanished without placeholders in their place.
    EXPECT_EQ(attached(), (std::set<size_t>{5}));
    EXPECT_EQ(attachedPlaceholders(), (std::set<size_t>{0, 1, 2, 7, 8, 9}));
    // The next page change fills the window again.
    pages->setSelectedIndex(4, false);
    // The window around page 4 starts two to the left, at 2. Another index is needed for this,
    // because selecting the current page again does nothing.
    EXPECT_EQ(attached(), span(2, 5));
}

TEST_F(LWPageControllerViewTest, AppearanceCallsReachOnlyAttachedPages) {
    load();
    // Leaves pages 1 to 6 cached but only 3 to 6 attached, which is why the loop below can use
    // index 3 as the dividing line.
    pages->setSelectedIndex(5, false);
    pages->viewWillAppear(true);
    for (const auto& [index, controller] : pages->controllers()) {
        // The reference stays valid after the temporary pointer is gone, because the view's map
        // still owns the controller.
        const auto& calls = std::dynamic_pointer_cast<PageController>(controller)->appearances;
        EXPECT_EQ(calls.size(), index >= 3 ? 1u : 0u) << "page " << index;
    }
}

TEST_F(LWPageControllerViewTest, NoPagesLeaveNoCurrentPageUntilPagesArrive) {
    source->count = 0;
    load();
    EXPECT_EQ(pages->currentPageIndex(), -1);
    EXPECT_TRUE(pages->controllers().empty());
    EXPECT_EQ(pages->contentOffset(), CGPointZero);
    // With no pages an index is ignored and not cut to a valid one, so the current page stays at
    // -1 and the delegate hears nothing.
    pages->setSelectedIndex(3, true);
    pages->scrollToPageIndex(2, false);
    EXPECT_EQ(pages->currentPageIndex(), -1);
    EXPECT_EQ(pages->contentOffset(), CGPointZero);
    EXPECT_TRUE(delegate->selected.empty());

    source->count = 3;
    pages->reloadDataSource();
    driver.settle();
    EXPECT_EQ(pages->currentPageIndex(), 0);
    // Three pages are fewer than the window of four, so all of them are attached.
    EXPECT_EQ(attached(), span(0, 2));
}

TEST_F(LWPageControllerViewTest, AReloadRebuildsTheWindowAroundTheCurrentPage) {
    load();
    pages->scrollToPageIndex(5, false);
    // Holding the old controller keeps its address in use, so the comparison after the reload
    // cannot mistake a new controller for it.
    const auto before = pages->pageControllerView(5);

    // Setting the same data source again reloads: new controllers, same page.
    source->made.clear();
    pages->setPageDataSource(source);
    driver.settle();
    EXPECT_EQ(pages->currentPageIndex(), 5);
    EXPECT_EQ(attached(), span(3, 6));
    EXPECT_NE(pages->pageControllerView(5), before);
    EXPECT_EQ(pages->contentOffset(), CGPointMake(1875, 0));

    // Fewer pages than the current one: the last page becomes current.
    source->count = 3;
    pages->reloadDataSource();
    driver.settle();
    EXPECT_EQ(pages->currentPageIndex(), 2);
    EXPECT_EQ(attached(), span(0, 2));
    EXPECT_EQ(pages->contentOffset(), CGPointMake(750, 0));
    // Covers the whole test: neither scrollToPageIndex() nor a reload reports a selection, even
    // when the reload moves the current page from 5 to 2.
    EXPECT_TRUE(delegate->selected.empty());
}

}  // namespace

/*
 * Drives scroll views with simulated touches and a clock that the tests advance, then checks
 * offsets, insets, zoom and the order of delegate calls. Two recording delegates turn callbacks
 * into strings, and a mark such as "!" is added when the scroll view's own state disagrees with
 * the callback. The fixture puts one scroll view in a window, and the tests move it through the
 * driver. A pan can leave the finger down so that the dragging state can be inspected before
 * touchUp. After a release, settle must run before final offsets are read, since coasting and
 * bouncing take time.
 */
#include <cmath>

#include "UIKitTestSupport.h"

using namespace uikit_test;

namespace {

class ScrollDelegate : public NSObject, public UIScrollViewDelegate {
public:
    std::vector<std::string> events;
    CGPoint releaseVelocity{};
    // While empty, the proposed stopping point is left alone. When set, it replaces the target at
    // the end of a drag.
    std::optional<CGPoint> redirect;
    bool allowTop = true;
    void scrollViewDidScroll(UIScrollView*) override {
        // A drag reports many moves, so neighbouring repeats are folded into one entry. A scroll
        // that follows a different event is logged again, which lets the drag and the coasting
        // each show up once.
        if (events.empty() || events.back() != "didScroll") events.push_back("didScroll");
    }
    void scrollViewWillBeginDragging(UIScrollView* s) override {
        // The suffix appears when isDragging is not yet true at this moment. Expected lists hold
        // the plain name, so comparing the lists also checks the flag.
        events.push_back(std::string("willBeginDragging") + (s->isDragging() ? "" : "!"));
    }
    void scrollViewWillEndDragging(UIScrollView*, CGPoint velocity, CGPoint* target) override {
        events.push_back("willEndDragging");
        releaseVelocity = velocity;
        // The target is an in-out argument: writing through the pointer is how a delegate chooses
        // where the scroll comes to rest.
        if (redirect) *target = *redirect;
    }
    void scrollViewDidEndDragging(UIScrollView*, bool decelerate) override {
        events.push_back(std::string("didEndDragging:") + (decelerate ? "YES" : "NO"));
    }
    void scrollViewWillBeginDecelerating(UIScrollView* s) override {
        events.push_back(std::string("willBeginDecelerating") + (s->isDecelerating() ? "" : "!"));
    }
    void scrollViewDidEndDecelerating(UIScrollView* s) override {
        // Here the mark has the opposite sense to the beginning callbacks: deceleration must
        // already be over when this is called.
        events.push_back(std::string("didEndDecelerating") + (s->isDecelerating() ? "!" : ""));
    }
    void scrollViewDidEndScrollingAnimation(UIScrollView*) override { events.push_back("didEndScrollingAnimation"); }
    bool scrollViewShouldScrollToTop(UIScrollView*) override { return allowTop; }
    void scrollViewDidScrollToTop(UIScrollView*) override { events.push_back("didScrollToTop"); }
};

class ScrollViewTest : public UIKitTest {
protected:
    std::shared_ptr<UIViewController> root = std::make_shared<UIViewController>();
    std::shared_ptr<UIScrollView> scroll = std::make_shared<UIScrollView>(CGRectMake(0, 100, 375, 500));
    std::shared_ptr<ScrollDelegate> delegate = std::make_shared<ScrollDelegate>();

    void SetUp() override {
        // The override hides the base version, so it has to be called explicitly, and before the
        // window and the driver are used.
        UIKitTest::SetUp();
        show(root);
        // The content is as wide as the 375 x 500 frame and four times as tall, so it can scroll
        // vertically from 0 to 1500 and not at all horizontally.
        scroll->setContentSize(CGSizeMake(375, 2000));
        scroll->setDelegate(delegate);
        root->view()->addSubview(scroll);
        driver.runUntilIdle();
    }
};

TEST_F(ScrollViewTest, DragThenDecelerateInThePlatformsOrder) {
    EXPECT_EQ(scroll->contentOffset(), CGPointZero) << "no safe area to adjust for in the middle of the screen";
    EXPECT_EQ(scroll->adjustedContentInset(), UIEdgeInsetsZero);
    // Moving the finger up by 200 points raises the offset by 200. The final false keeps the
    // finger on the screen, so the flags can be read in mid-drag.
    driver.pan(CGPointMake(180, 500), CGPointMake(180, 300), 0.2, 10, false);
    EXPECT_TRUE(scroll->isDragging());
    EXPECT_TRUE(scroll->isTracking());
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 200);
    driver.touchUp();
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_TRUE(scroll->isDecelerating());
    // 200 points in 0.2 seconds is 1000 points per second, reported as 1 point per millisecond.
    EXPECT_NEAR(delegate->releaseVelocity.y, 1.0, 1e-9) << "points per millisecond";
    driver.settle();
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(delegate->events,
              (std::vector<std::string>{"willBeginDragging", "didScroll", "willEndDragging", "didEndDragging:YES",
                                        "willBeginDecelerating", "didScroll", "didEndDecelerating"}));
    // Coasting follows the platform's deceleration rate and stops inside the content.
    EXPECT_NEAR(scroll->contentOffset().y, 200 + 1000 * 0.998 / 0.002 / 1000, 1e-6);
    // The formula above gives 200 + 499 = 699, well short of the maximum of 2000 - 500 = 1500, so
    // no edge interferes with the coasting distance.
    EXPECT_LE(scroll->contentOffset().y, scroll->kvMaximumContentOffset().y);
}

TEST_F(ScrollViewTest, ASlowReleaseStopsWhereItIsAndTheDelegateMayRedirect) {
    driver.pan(CGPointMake(180, 500), CGPointMake(180, 400), 0.2, 10, false);
    // The pan alone would leave a speed of 500 points per second. Half a second passing before a
    // move to the same place makes the latest motion zero, so the release must not coast.
    driver.advance(0.5);
    driver.touchMove(CGPointMake(180, 400));  // held still before lifting: no speed left
    driver.touchUp();
    driver.settle();
    EXPECT_EQ(delegate->events.back(), "didEndDragging:NO");
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 100);

    delegate->events.clear();
    // The second pan brings the offset from 100 to about 150, and the redirect then sends the
    // coasting to 600, whatever the natural stopping point would be.
    delegate->redirect = CGPointMake(0, 600);
    driver.pan(CGPointMake(180, 500), CGPointMake(180, 450), 0.2, 5);
    driver.settle();
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 600);
    EXPECT_EQ(delegate->events.back(), "didEndDecelerating");
}

TEST_F(ScrollViewTest, PastTheEdgeItBouncesBackOrStops) {
    // The finger moves down 200 points from offset 0, so the whole drag lies beyond the top edge
    // and counts half: -100. After release it must return to 0.
    driver.pan(CGPointMake(180, 200), CGPointMake(180, 400), 0.2, 10, false);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, -100) << "past the top the content follows at half speed";
    driver.touchUp();
    driver.settle();
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0);

    scroll->setBounces(false);
    driver.pan(CGPointMake(180, 200), CGPointMake(180, 400), 0.2, 10, false);
    // Checked before the finger lifts, so it shows that the drag itself is held at the edge and
    // not that it springs back afterwards.
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0);
    driver.touchUp();
}

TEST_F(ScrollViewTest, PagingSnapsToTheNextPage) {
    // Three pages of 375 points at the height of the frame leave only horizontal scrolling, with
    // page offsets 0, 375 and 750.
    scroll->setContentSize(CGSizeMake(375 * 3, 500));
    scroll->setPagingEnabled(true);
    // The drag covers 100 points, less than the half page of 187.5, so it is the speed of 1000
    // points per second that carries it to the next page.
    driver.pan(CGPointMake(300, 350), CGPointMake(200, 350), 0.1, 5);  // a quick flick left
    driver.settle();
    EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 375);
    // 30 points in one second moves the offset to about 345, nearest to page offset 375 and too
    // slow to turn the page.
    driver.pan(CGPointMake(200, 350), CGPointMake(230, 350), 1.0, 5);  // a slow small drag back
    driver.settle();
    EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 375) << "not past half a page, not fast: stays";
    driver.pan(CGPointMake(370, 350), CGPointMake(5, 350), 0.05, 5);  // a fast swipe across the screen
    driver.settle();
    EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 750) << "one page at most per flick";
    // Going back 300 from 750 would end at 450. Paging brings it to rest on 375 instead.
    driver.scroll(scroll, CGPointMake(-300, 0));
    EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 375);
}

TEST_F(ScrollViewTest, APanAlongAnAxisItCannotScrollIsNotItsOwn) {
    // The pan goes 200 points sideways and 5 down. Because the content is no wider than the frame,
    // the sideways direction rules it out, and the small vertical drift must not start a drag.
    driver.pan(CGPointMake(100, 350), CGPointMake(300, 355), 0.2, 5);
    driver.settle();
    EXPECT_TRUE(delegate->events.empty());
    EXPECT_EQ(scroll->contentOffset(), CGPointZero);

    scroll->setScrollEnabled(false);
    driver.pan(CGPointMake(180, 500), CGPointMake(180, 300), 0.2, 5);
    EXPECT_EQ(scroll->contentOffset(), CGPointZero);
}

TEST_F(ScrollViewTest, AnimatedOffsetsAndScrollToTop) {
    scroll->setContentOffset(CGPointMake(0, 300), true);
    // An animated change leaves the offset untouched until time is advanced.
    EXPECT_EQ(scroll->contentOffset(), CGPointZero);
    driver.advance(0.3);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 300);
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"didScroll", "didEndScrollingAnimation"}));

    delegate->events.clear();
    delegate->allowTop = false;
    // The delegate's refusal makes the tap report false and leaves the offset at 300, which gives
    // the permitted tap below something to scroll.
    EXPECT_FALSE(driver.tapStatusBar());
    delegate->allowTop = true;
    EXPECT_TRUE(driver.tapStatusBar());
    driver.settle();
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0);
    // Scrolling to the top ends with its own callback; the didEndScrollingAnimation seen for the
    // plain animated change must not appear.
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"didScroll", "didScrollToTop"}));

    // Two candidates: the status bar tap does nothing.
    auto second = std::make_shared<UIScrollView>(CGRectMake(0, 620, 375, 100));
    root->view()->addSubview(second);
    EXPECT_FALSE(driver.tapStatusBar());
}

TEST_F(ScrollViewTest, UnderANavigationBarTheInsetsAreAdjusted) {
    auto page = std::make_shared<UIViewController>();
    auto nav = std::make_shared<UINavigationController>(page);
    auto table = std::make_shared<UIScrollView>();
    table->setContentSize(CGSizeMake(375, 3000));
    // Flexible width and height keep the table filling the page when the navigation controller
    // resizes the page's view after the frame was set.
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    page->view()->addSubview(table);
    table->setFrame(page->view()->bounds());
    show(nav);
    driver.runUntilIdle();
    EXPECT_EQ(table->safeAreaInsets(), UIEdgeInsetsMake(88, 0, 34, 0));
    EXPECT_EQ(table->adjustedContentInset(), UIEdgeInsetsMake(88, 0, 34, 0));
    EXPECT_DOUBLE_EQ(table->contentOffset().y, -88) << "it starts below the bar";
    // With this behaviour the safe area no longer contributes, and since no content inset was set
    // the adjusted inset falls to zero.
    table->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::Never);
    EXPECT_EQ(table->adjustedContentInset(), UIEdgeInsetsZero);
}

TEST_F(ScrollViewTest, DraggingCanDismissTheKeyboard) {
    auto field = std::make_shared<UITextField>(CGRectMake(10, 10, 200, 30));
    scroll->addSubview(field);
    scroll->setKeyboardDismissMode(UIScrollViewKeyboardDismissMode::OnDrag);
    driver.tap(field);
    ASSERT_TRUE(field->isFirstResponder());
    // The field occupies window y 110 to 140 and this pan starts at 500, so it is the start of the
    // drag, not a touch on the field, that takes the focus away.
    driver.pan(CGPointMake(180, 500), CGPointMake(180, 300), 0.2, 5);
    EXPECT_FALSE(field->isFirstResponder());
}

// Offers a view for zooming and records the zoom callbacks.
class ZoomDelegate : public NSObject, public UIScrollViewDelegate {
public:
    // Setting this to null makes the delegate offer no view, which turns zooming off.
    std::shared_ptr<UIView> zoomed;
    std::vector<std::string> events;
    std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView*) override { return zoomed; }
    void scrollViewWillBeginZooming(UIScrollView* s, UIView* view) override {
        // A "?" means the callback was given a view other than the offered one, and a "!" that
        // isZooming was not yet true.
        events.push_back(std::string("willBeginZooming") + (view == zoomed.get() ? "" : "?") + (s->isZooming() ? "" : "!"));
    }
    void scrollViewDidZoom(UIScrollView*) override {
        if (events.empty() || events.back() != "didZoom") events.push_back("didZoom");
    }
    void scrollViewDidEndZooming(UIScrollView* s, UIView*, CGFloat scale) override {
        // The scale is logged as a rounded percentage, so 1.9999999 still reads "200" and tiny
        // floating-point errors do not break the comparison.
        events.push_back("didEndZooming:" + std::to_string(int(std::lround(scale * 100))) + (s->isZooming() ? "!" : ""));
    }
};

// A pinch zooms the offered view within the limits; the picture's point
// between the fingers stays there; without a view or with equal limits it
// zooms nothing.
TEST_F(ScrollViewTest, APinchZoomsTheOfferedViewAroundTheFingersWithinTheLimits) {
    auto zoomer = std::make_shared<ZoomDelegate>();
    zoomer->zoomed = std::make_shared<UIView>(CGRectMake(0, 0, 375, 500));
    scroll->setContentSize(CGSizeMake(375, 500));
    scroll->addSubview(zoomer->zoomed);
    scroll->setDelegate(zoomer);
    scroll->setMinimumZoomScale(0.5);
    scroll->setMaximumZoomScale(3);

    // Fingers around (300, 200) of the content: 4/5 across, 2/5 down.
    const CGPoint at = CGPointMake(300, 300);  // the window's point over it
    // Spreading the fingers from 60 to 120 points doubles the scale. The content point (300, 200)
    // moves to (600, 400), and keeping it under the fingers needs an offset of (300, 200).
    driver.pinch(at, 60, 120, 0.3, 6);
    EXPECT_NEAR(scroll->zoomScale(), 2.0, 1e-9);
    EXPECT_EQ(zoomer->zoomed->frame(), CGRectMake(0, 0, 750, 1000));
    EXPECT_EQ(scroll->contentSize(), CGSizeMake(750, 1000));
    EXPECT_NEAR(scroll->contentOffset().x, 0.8 * 750 - 300, 1e-6);
    EXPECT_NEAR(scroll->contentOffset().y, 0.4 * 1000 - 200, 1e-6);
    EXPECT_EQ(zoomer->events, (std::vector<std::string>{"willBeginZooming", "didZoom", "didEndZooming:200"}));

    // Further than the maximum stops at it; together to below the minimum
    // stops there, the view smaller than the scroll view and nothing scrolled.
    driver.pinch(at, 40, 200, 0.3, 6);
    EXPECT_NEAR(scroll->zoomScale(), 3.0, 1e-9);
    EXPECT_EQ(zoomer->zoomed->bounds().size, CGSizeMake(1125, 1500));
    driver.pinch(at, 200, 20, 0.3, 6);
    EXPECT_NEAR(scroll->zoomScale(), 0.5, 1e-9);
    EXPECT_EQ(zoomer->zoomed->bounds().size, CGSizeMake(187.5, 250));
    EXPECT_EQ(scroll->contentOffset(), CGPointZero);

    struct Case {
        const char* record;
        bool offerView;
        CGFloat maximum;
    } cases[] = {{"no view offered", false, 3}, {"maximum equal to the minimum", true, 0.5}};
    for (const auto& c : cases) {
        // The previous pinch left the view at 187.5 x 250, so its size is set to a known value
        // first; an unchanged size then proves that the pinch did nothing.
        zoomer->zoomed->setBounds(CGRectMake(0, 0, 375, 500));
        // A second reference keeps the view at hand while the delegate's own is cleared, both for
        // the size check and for restoring it before the next case.
        auto offered = zoomer->zoomed;
        if (!c.offerView) zoomer->zoomed = nullptr;
        scroll->setMaximumZoomScale(c.maximum);
        zoomer->events.clear();
        driver.pinch(at, 60, 120, 0.3, 6);
        EXPECT_TRUE(zoomer->events.empty()) << c.record;
        EXPECT_EQ(offered->bounds().size, CGSizeMake(375, 500)) << c.record;
        zoomer->zoomed = offered;
    }
}

}  // namespace

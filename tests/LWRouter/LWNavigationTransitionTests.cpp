/*
 * Drives simulated touches over a navigation controller and checks the back-swipe from first touch
 * to settled stack. The controller's delegate chooses the animator and interaction classes and
 * owns a gesture handler, which asks the top page whether a pan may begin and tells pages how it
 * went. Time moves when the driver advances it, so speeds and animation lengths can be checked as
 * exact figures. The navigation stack shows the pop while the finger is still down, so a test must
 * settle before it reads the outcome from the stack. The last test uses the delegate that leaves
 * the swipe to the platform.
 */
#include <gtest/gtest.h>

#include "UIKit/KVTestDriver.h"
#include "LWRouter/LWControllerRouter.h"
#include "LWRouter/LWNavigationController.h"
#include "LWRouter/LWNavigationSystemPanGestureHandler.h"
#include "LWRouter/LWNavigationTransitionAnimator.h"
#include "LWRouter/LWPercentDrivenInteractiveTransition.h"
#include "LWUI/Log/LWUIAdditionalLogger.h"
#include "LWRouter/UIViewController+LWControllerTree.h"

namespace {

// A page taking part in the back-swipe through the page hooks.
class SwipePage : public UIViewController, public LWNavigationBackPanGestureProtocol {
    OBJC_CLASS(SwipePage, UIViewController)
public:
    // Read each time the gesture asks, so a test may change it between two swipes on the same
    // page.
    bool allowBegin = true;
    bool allowTogether = true;
    std::vector<std::string> hooks;
    bool navigationControllerBackPanGestureRecognizerShouldBegin(UIPanGestureRecognizer*) override {
        // Recorded before the answer is given, so a refused swipe still leaves a trace that the
        // page was asked.
        hooks.push_back("shouldBegin");
        return allowBegin;
    }
    void navigationControllerBackPanGestureRecognizerBegin(UIPanGestureRecognizer*) override { hooks.push_back("begin"); }
    void navigationControllerBackPanGestureHandlerReceiveEndedIsCanceled(UIPanGestureRecognizer*, bool canceled) override {
        hooks.push_back(canceled ? "ended canceled" : "ended finished");
    }
    bool navigationControllerBackPanGestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
        UIPanGestureRecognizer*, UIGestureRecognizer*) override {
        return allowTogether;
    }
};

// Starts each test with root and top on the stack, since a swipe needs a page to go back to. Both
// are SwipePages, as the hooks of one swipe are spread over the two.
class LWNavigationTransitionTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        LWUIAdditionalLogger::setBlock([this](int level, const char*, int, const char* prefix, const std::string& message) {
            // Keeps the bare message, without level or prefix, so tests can look for a whole line
            // with std::find.
            logs.push_back(message);
        });
        root = std::make_shared<SwipePage>();
        nav = std::make_shared<LWNavigationController>(root);
        window = std::make_shared<UIWindow>();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        driver.runUntilIdle();
        top = std::make_shared<SwipePage>();
        nav->pushViewController(top, false);
        driver.settle();
    }
    void TearDown() override {
        // A test can end with the finger still down, through lift = false or a failed ASSERT. The
        // touch is cancelled before the UI is reset.
        if (driver.isTouching()) driver.touchCancel();
        LWUIAdditionalLogger::setBlock({});
        KVTestDriver::resetUIState();
        driver.settle(30);
    }
    // Null when nav has some other kind of delegate.
    std::shared_ptr<LWNavigationCustomTransitionDelegate> navDelegate() {
        return std::dynamic_pointer_cast<LWNavigationCustomTransitionDelegate>(nav->navigationDelegate());
    }
    // A finger that goes down at x, moves right by `distance` at a steady
    // `speed` (points per second), optionally ends with a last move of
    // `lastMove` points in `lastTime` seconds, and is lifted.
    void swipe(CGFloat x, CGFloat distance, double speed, CGFloat lastMove = 0, double lastTime = 0, bool lift = true) {
        // Ten equal steps: 150 points at 1500 points per second are moves of 15 points every 0.01
        // s, 0.1 s in all.
        const CGFloat y = 300;
        const int steps = 10;
        driver.touchDown(CGPointMake(x, y));
        for (int i = 1; i <= steps; ++i) {
            driver.advance(distance / steps / speed);
            driver.touchMove(CGPointMake(x + distance * i / steps, y));
        }
        // lastMove counts only together with a positive lastTime. A move of -10 in 0.1 s after 200
        // points ends 190 points from the start, going left at 100 points per second.
        if (lastTime > 0) {
            driver.advance(lastTime);
            driver.touchMove(CGPointMake(x + distance + lastMove, y));
        }
        // With lift = false the finger rests where it is, so the caller can inspect the half-done
        // transition and then lift it.
        if (lift) driver.touchUp();
    }
    // Meaningful once the driver has settled: during a swipe the stack is already one shorter,
    // even if the swipe is cancelled later.
    bool popped() const { return nav->viewControllers().size() == 1; }

    std::vector<std::string> logs;
    std::shared_ptr<SwipePage> root;
    std::shared_ptr<SwipePage> top;
    std::shared_ptr<LWNavigationController> nav;
    std::shared_ptr<UIWindow> window;
    KVTestDriver driver;
};

TEST_F(LWNavigationTransitionTest, TheDefaultDelegateIsInstalledWithItsClassesAndPanOnTheNavigationView) {
    auto d = navDelegate();
    ASSERT_TRUE(d);
    EXPECT_EQ(nav->delegate(), nav->navigationDelegate());
    EXPECT_EQ(d->navigationViewController(), nav);
    // Null means the delegate supplies no animator for button pops and pushes; the interactive pop
    // has its own animator class.
    EXPECT_EQ(d->popHitTransitionClass(), nullptr);
    EXPECT_EQ(d->pushTransitionClass(), nullptr);
    EXPECT_EQ(d->popInteractiveTransitionClass(), LWNavigationTransitionAnimator::class_());
    EXPECT_EQ(d->interactiveTransitionClass(), LWPercentDrivenInteractiveTransition::class_());
    ASSERT_TRUE(d->gestureHandler());
    const auto& recognizers = nav->view()->gestureRecognizers();
    // The pan recognizer sits on the navigation controller's view, not on a page's, so it stays in
    // place as pages come and go.
    EXPECT_NE(std::find(recognizers.begin(), recognizers.end(), d->gestureHandler()->panGestureRecognizer()),
              recognizers.end());
    // Containers made by the router carry the same delegate at once.
    auto container = LWContainerViewController::initWithRootViewController(std::make_shared<UIViewController>());
    EXPECT_TRUE(std::dynamic_pointer_cast<LWNavigationCustomTransitionDelegate>(
        container->rootNavigationController()->delegate()));
}

TEST_F(LWNavigationTransitionTest, AQuickSwipePopsInteractivelyAndTheHooksGoToTheTopPage) {
    swipe(100, 150, 1500);
    driver.settle();
    EXPECT_TRUE(popped());
    EXPECT_EQ(nav->topViewController(), root);
    // The stack shows the pop while the finger moves, so the end goes to the page below.
    EXPECT_EQ(top->hooks, (std::vector<std::string>{"shouldBegin", "begin"}));
    EXPECT_EQ(root->hooks, std::vector<std::string>{"ended finished"});
    EXPECT_FALSE(navDelegate()->gestureHandler()->bPanning());
    EXPECT_FALSE(navDelegate()->interactionController());
    // During the drag the page below is shifted sideways. A transform left over here would leave
    // it off its place after the pop.
    EXPECT_TRUE(CGAffineTransformIsIdentity(root->view()->transform()));
    EXPECT_EQ(root->view()->superview(), nav->kvContainerView());
}

TEST_F(LWNavigationTransitionTest, ReleaseFinishesOrCancelsByDistanceAndVelocity) {
    // W = 375: one sixth is 62.5 points.
    struct Case {
        const char* name;
        CGFloat distance;
        double speed;
        CGFloat lastMove;
        double lastTime;
        bool finished;
    };
    // The last moves run left at 10 / 0.1 = 100 and 3 / 0.1 = 30 points per second. The first
    // cancels a swipe long enough to finish and the second does not, so the limit lies between
    // them; the two short cases set the rightward limit between 200 and 2000.
    const std::vector<Case> cases = {
        {"short and slow", 50, 200, 0, 0, false},
        {"short and fast", 50, 2000, 0, 0, true},
        {"long and slow", 200, 300, 0, 0, true},
        {"long, moving left fast", 200, 300, -10, 0.1, false},
        {"long, moving left slowly", 200, 300, -3, 0.1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A finished case leaves root alone on the stack, so the next one needs a new page. After
        // a cancelled case the same top page is used again.
        if (popped()) {
            top = std::make_shared<SwipePage>();
            nav->pushViewController(top, false);
            driver.settle();
        }
        swipe(100, c.distance, c.speed, c.lastMove, c.lastTime);
        driver.settle();
        EXPECT_EQ(popped(), c.finished);
        // root's hooks pile up over the cases, so the last entry is the one for this swipe. It
        // goes to root even when the swipe is cancelled, because the stack shows the pop until
        // then.
        EXPECT_EQ(root->hooks.back(), c.finished ? "ended finished" : "ended canceled");
        if (!c.finished) {
            EXPECT_EQ(nav->topViewController(), top);
            // Cancelling must put the page back into the container view with no shift left.
            EXPECT_EQ(top->view()->superview(), nav->kvContainerView());
            EXPECT_TRUE(CGAffineTransformIsIdentity(top->view()->transform()));
        }
    }
}

TEST_F(LWNavigationTransitionTest, TheSwipeBeginsOnlyUnderItsConditions) {
    struct Case {
        const char* name;
        // Runs after the loop has rebuilt the stack. The lambdas capture this, so top means the
        // page of the current case and not the one that existed when the table was built.
        std::function<void()> arrange;
        CGFloat startX;
        bool begins;
    };
    auto d = navDelegate();
    // With the limit at 30 points a touch at x 40 is refused and one at x 20 is accepted.
    const std::vector<Case> cases = {
        {"anywhere by default", [] {}, 200, true},
        {"beyond the allowed edge distance", [d] { d->setMaxAllowedSlideDistanceToLeftEdge(30); }, 40, false},
        {"within the allowed edge distance", [d] { d->setMaxAllowedSlideDistanceToLeftEdge(30); }, 20, true},
        {"vetoed by the page", [this] { top->allowBegin = false; }, 100, false},
        {"in landscape", [] { UIScreen::setInterfaceOrientation(UIInterfaceOrientation::LandscapeLeft); }, 100, false},
        {"one page only", [this] { nav->setViewControllers({root}); }, 100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the previous case arranged. Zero means no edge limit: the first case begins
        // at x 200.
        d->setMaxAllowedSlideDistanceToLeftEdge(0);
        UIScreen::setInterfaceOrientation(UIInterfaceOrientation::Portrait);
        top = std::make_shared<SwipePage>();
        nav->setViewControllers({root, top});
        driver.settle();
        c.arrange();
        // Counted after arrange(), because the one-page case shortens the stack itself and would
        // otherwise look like a pop.
        const size_t before = nav->viewControllers().size();
        swipe(c.startX, 150, 1500);
        driver.settle();
        EXPECT_EQ(nav->viewControllers().size() < before, c.begins);
    }
    UIScreen::setInterfaceOrientation(UIInterfaceOrientation::Portrait);
}

TEST_F(LWNavigationTransitionTest, TheDraggedPageFollowsTheFingerWithShadowAndParallax) {
    swipe(50, 150, 300, 0, 0, false);
    // The pan began 10 points in; the translation counts from the touch down.
    const CGFloat p = 150 / 375.0;
    // p is 150 / 375 = 0.4, so the dragged page is 150 points to the right, right under the
    // finger, and the page below is at 0.6 x -40 = -24, on its way to 0.
    EXPECT_NEAR(top->view()->transform().tx, 375 * p, 0.5);
    EXPECT_NEAR(root->view()->transform().tx, (1 - p) * -40, 0.5);
    EXPECT_FLOAT_EQ(top->view()->layer()->shadowOpacity(), 0.3f);
    EXPECT_EQ(top->view()->layer()->shadowRadius(), 4);
    EXPECT_TRUE(top->view()->layer()->shadowPath().has_value());
    EXPECT_TRUE(navDelegate()->gestureHandler()->bPanning());
    EXPECT_TRUE(navDelegate()->interactionController());
    // 150 points are well past a sixth of the width and the finger never moved left, so the
    // release finishes the pop.
    driver.touchUp();
    driver.settle();
    EXPECT_TRUE(popped());
}

TEST_F(LWNavigationTransitionTest, AFinishRunsForTheRemainingShareOfAQuarterSecond) {
    // Three quarters of the width, then a quick move right.
    swipe(20, 281.25 - 20, 400, 20, 0.01, false);
    driver.touchUp();
    // 0.25 x (1 - 0.75) s = 0.0625 s remain.
    EXPECT_EQ(nav->viewControllers().size(), 1u) << "the stack already shows the pop";
    EXPECT_TRUE(nav->kvIsTransitioning());
    // 0.05 s is short of the 0.0625 s and 0.07 s is past it. A finish that took the full quarter
    // second would still be running at the second check.
    driver.advance(0.05);
    driver.runUntilIdle();
    EXPECT_TRUE(nav->kvIsTransitioning());
    driver.advance(0.02);
    driver.runUntilIdle();
    EXPECT_FALSE(nav->kvIsTransitioning());
    EXPECT_EQ(nav->topViewController(), root);
}

TEST_F(LWNavigationTransitionTest, ButtonPopsAndPushesUseThePlatformAnimationUnlessAClassIsSet) {
    auto d = navDelegate();
    // Asks the delegate directly, the way the navigation controller would, so the choice of
    // animator can be checked without starting a transition.
    auto ask = [&](UINavigationControllerOperation op) {
        return d->navigationControllerAnimationControllerForOperationFromViewControllerToViewController(nav.get(), op, top,
                                                                                                        root);
    };
    EXPECT_FALSE(ask(UINavigationControllerOperation::Pop));
    EXPECT_FALSE(ask(UINavigationControllerOperation::Push));
    EXPECT_FALSE(d->navigationControllerInteractionControllerForAnimationController(nav.get(), nullptr));

    d->setPopHitTransitionClass(LWNavigationTransitionAnimator::class_());
    auto first = ask(UINavigationControllerOperation::Pop);
    ASSERT_TRUE(std::dynamic_pointer_cast<LWNavigationTransitionAnimator>(first));
    EXPECT_EQ(ask(UINavigationControllerOperation::Pop), first) << "cached while of the class";
    // Setting the same class again is enough to drop the cached animator, so the next request gets
    // a new object.
    d->setPopHitTransitionClass(LWNavigationTransitionAnimator::class_());
    EXPECT_NE(ask(UINavigationControllerOperation::Pop), first) << "the setter drops the cache";

    // A process-wide class wins over the instance's.
    LWNavigationCustomTransitionDelegate::setPushTransitionClassGlobal(LWNavigationTransitionAnimator::class_());
    EXPECT_TRUE(ask(UINavigationControllerOperation::Push));
    // The class is static and would outlive this test, so it is set back to null before going on.
    LWNavigationCustomTransitionDelegate::setPushTransitionClassGlobal(nullptr);

    // The configured pop animator runs a button pop: 0.25 s, logged.
    nav->popViewControllerAnimated(true);
    // 0.2 s is less than the 0.25 s, so the transition must still be running here.
    driver.advance(0.2);
    driver.runUntilIdle();
    EXPECT_TRUE(nav->kvIsTransitioning());
    driver.settle();
    EXPECT_FALSE(nav->kvIsTransitioning());
    EXPECT_EQ(nav->topViewController(), root);
    EXPECT_NE(std::find(logs.begin(), logs.end(), "animateTransition start"), logs.end());
    EXPECT_NE(std::find(logs.begin(), logs.end(), "animateTransition complete :1"), logs.end());
}

// A page with a horizontal scroll view over its whole width.
class ScrollingPage : public SwipePage {
    OBJC_CLASS(ScrollingPage, SwipePage)
public:
    void viewDidLoad() override {
        SwipePage::viewDidLoad();
        // The band from y 200 to 600 takes in y 300, where swipe() puts its finger. The content is
        // four times as wide as the frame, which leaves room to scroll both ways from an offset of
        // 300.
        scrollView = std::make_shared<UIScrollView>(CGRectMake(0, 200, 375, 400));
        scrollView->setContentSize(CGSizeMake(1500, 400));
        view()->addSubview(scrollView);
    }
    std::shared_ptr<UIScrollView> scrollView;
};

TEST_F(LWNavigationTransitionTest, AScrolledAwayScrollViewKeepsItsPanAndTheSwipeDoesNotRun) {
    auto page = std::make_shared<ScrollingPage>();
    nav->pushViewController(page, false);
    driver.settle();
    // At offset 300 there is content to the left, so a finger moving right has something to
    // scroll. The scroll view then takes the pan and its offset drops below 300.
    page->scrollView->setContentOffset(CGPointMake(300, 0));
    swipe(100, 150, 300);
    driver.settle();
    EXPECT_EQ(nav->topViewController(), page);
    EXPECT_LT(page->scrollView->contentOffset().x, 300) << "the scroll view scrolled";
    EXPECT_TRUE(page->scrollView->isScrollEnabled());
}

TEST_F(LWNavigationTransitionTest, APageInsideAContainerOnTopIsAskedNotTheContainer) {
    auto inner = std::make_shared<SwipePage>();
    inner->allowBegin = false;
    auto container = LWContainerViewController::initWithRootViewController(inner);
    nav->pushViewController(container, false);
    driver.settle();
    auto handler = navDelegate()->gestureHandler();
    // The outer handler looks through the container and finds the page inside, so it is that
    // page's hooks that decide.
    EXPECT_EQ(handler->topmostConformedViewController(), inner);
    // The container's own stack holds one page: its swipe never begins, and
    // the outer swipe is vetoed by the page.
    swipe(100, 150, 1500);
    driver.settle();
    EXPECT_EQ(nav->topViewController(), container);
    // Shows that the swipe was stopped by the page's answer and not for some other reason.
    EXPECT_NE(std::find(inner->hooks.begin(), inner->hooks.end(), "shouldBegin"), inner->hooks.end());
    inner->allowBegin = true;
    // The same swipe with the veto lifted pops the whole container from the outer stack, which
    // leaves top on top.
    swipe(100, 150, 1500);
    driver.settle();
    EXPECT_EQ(nav->topViewController(), top);
}

// Uses no fixture, because nav has to be built with another delegate class. It therefore prepares
// the environment and resets it by itself.
TEST(LWNavigationSystemTransition, ThePlatformRunsTheSwipeThroughTheBuiltInTarget) {
    KVTestDriver::prepareEnvironment();
    KVTestDriver driver;
    auto root = std::make_shared<UIViewController>();
    auto nav = LWNavigationController::initWithRootViewController(root, LWNavigationSystemTransitionDelegate::class_());
    auto window = std::make_shared<UIWindow>();
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    driver.runUntilIdle();
    auto d = std::dynamic_pointer_cast<LWNavigationSystemTransitionDelegate>(nav->navigationDelegate());
    ASSERT_TRUE(d);
    // Both classes are null, since the platform brings its own animation and progress; the
    // delegate contributes the pan handler.
    EXPECT_EQ(d->popInteractiveTransitionClass(), nullptr);
    EXPECT_EQ(d->interactiveTransitionClass(), nullptr);
    auto handler = std::dynamic_pointer_cast<LWNavigationSystemPanGestureHandler>(d->gestureHandler());
    ASSERT_TRUE(handler);
    EXPECT_TRUE(handler->systemTarget());
    EXPECT_EQ(handler->systemSelector(), "handleNavigationTransition:");
    // The built-in edge recognizer is switched off, which leaves the handler's own pan to drive
    // the platform's target.
    EXPECT_FALSE(nav->interactivePopGestureRecognizer()->isEnabled());

    nav->pushViewController(std::make_shared<UIViewController>(), false);
    driver.settle();
    // The platform finishes its own swipe when released past half the width.
    driver.pan(CGPointMake(100, 400), CGPointMake(330, 400), 0.5, 10, true);
    driver.settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    KVTestDriver::resetUIState();
    driver.settle();
}

}  // namespace

// These pages are pushed directly and not reached by URL, so they are registered as classes
// without a route export.
OBJC_REGISTER(SwipePage);
OBJC_REGISTER(ScrollingPage);

/*
 * Drives pushes, pops and edge swipes on the root navigation controller and stops the manual clock
 * inside each transition to read transforms, the shared dimming view and the page stack. The base
 * fixture supplies the controller with its first screen, and each test adds a second page that
 * counts how often the pop hook runs. Checks come in pairs around the expected end of a
 * transition, one just before and one after, so a changed duration fails them.
 */
#include <cmath>

#include "BaseTestSupport.h"
#include "JQUI/Base/JQPageTransition.h"

using base_test::BaseTest;

namespace {

// A screen with the optional hook the root navigation controller runs
// before every pop.
class RecordingPage : public UIViewController {
    OBJC_CLASS(RecordingPage, UIViewController)
public:
    int records = 0;
};

}  // namespace

// The hook is attached to the runtime class under its selector, not declared as a C++ method. The
// lambda captures nothing and receives the page as self; the static cast holds because the method
// is added to RecordingPage's class.
OBJC_REGISTER(RecordingPage, [](objc::Class* cls) {
    cls->addInstanceMethod(JQNeedRecordActionSelector,
                           objc::IMP::of<void()>([](NSObject* self) { ++static_cast<RecordingPage*>(self)->records; }));
});

namespace {

// Compares scale and offset but not the shear terms. With s = 1 it means the page is back at its
// natural size and place.
bool isScale(const CGAffineTransform& t, CGFloat s) {
    return std::abs(t.a - s) < 1e-6 && std::abs(t.d - s) < 1e-6 && std::abs(t.tx) < 1e-6 && std::abs(t.ty) < 1e-6;
}

bool isTranslation(const CGAffineTransform& t, CGFloat x) {
    return std::abs(t.a - 1) < 1e-6 && std::abs(t.d - 1) < 1e-6 && std::abs(t.tx - x) < 1e-6;
}

class HomeNavigationTest : public BaseTest {
protected:
    // Settles so that the push has run out before the test starts its own transition, since both
    // would use the same dimming view.
    void pushSecond() {
        nav->pushViewController(second, true);
        driver.settle();
        ASSERT_EQ(nav->viewControllers().size(), 2u);
    }
    std::shared_ptr<RecordingPage> second = std::make_shared<RecordingPage>();
};

}  // namespace

TEST_F(HomeNavigationTest, PushSlidesTheNewPageInOverADarkenedShrinkingPage) {
    auto dim = JQSharedTransitionDimmingView();
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->frame(), CGRectMake(0, 0, 375, 812));
    EXPECT_FALSE(dim->isUserInteractionEnabled());

    nav->pushViewController(second, true);
    // A quarter of the way through, the views already report the values they are heading for
    // (alpha 1, scale 0.95). The properties hold the animation's target, not the position
    // currently drawn.
    driver.advance(0.1);
    ASSERT_TRUE(nav->kvIsTransitioning());
    EXPECT_NE(dim->superview(), nullptr) << "between the two pages";
    EXPECT_NEAR(dim->alpha(), 1, 1e-6);
    EXPECT_TRUE(isScale(first->view()->transform(), 0.95));
    EXPECT_TRUE(isScale(second->view()->transform(), 1));
    EXPECT_NEAR(second->view()->layer()->shadowOpacity(), 0.3, 1e-6);
    EXPECT_EQ(second->view()->layer()->shadowRadius(), 4);
    EXPECT_EQ(second->view()->layer()->cornerRadius(), 4);

    // 0.1 + 0.28 = 0.38 s is still inside the 0.4 s transition; the next 0.03 s brings it to 0.41
    // s and past the end.
    driver.advance(0.28);
    EXPECT_TRUE(nav->kvIsTransitioning()) << "0.4 s in all";
    driver.advance(0.03);
    EXPECT_FALSE(nav->kvIsTransitioning());
    EXPECT_EQ(dim->superview(), nullptr);
    EXPECT_TRUE(isScale(first->view()->transform(), 1));
    EXPECT_EQ(nav->topViewController(), second);
}

TEST_F(HomeNavigationTest, PopByButtonSlidesThePageOutAndRunsTheRecordHook) {
    pushSecond();
    nav->popViewControllerAnimated(true);
    // Read before the clock moves, so the hook has to run inside the pop call and not at the end
    // of the animation.
    EXPECT_EQ(second->records, 1);
    driver.advance(0.1);
    ASSERT_TRUE(nav->kvIsTransitioning());
    auto dim = JQSharedTransitionDimmingView();
    EXPECT_NEAR(dim->alpha(), 0, 1e-6);
    // The target is one full screen width to the right, 375 points, which puts the leaving page
    // just off the screen.
    EXPECT_TRUE(isTranslation(second->view()->transform(), 375));
    EXPECT_TRUE(isScale(first->view()->transform(), 1));
    driver.advance(0.31);
    EXPECT_FALSE(nav->kvIsTransitioning());
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(dim->superview(), nullptr);
    EXPECT_TRUE(isScale(first->view()->transform(), 1));
}

TEST_F(HomeNavigationTest, EdgeSwipeFinishesPastASixthAndCancelsBelow) {
    pushSecond();

    // Released at 10 %: cancelled, the page comes back over 0.9 x 0.4 s.
    driver.edgeSwipeBack(0.1, 1.0, 10);
    ASSERT_TRUE(nav->kvIsTransitioning());
    // The way back takes 0.9 x 0.4 = 0.36 s, so it is running at 0.3 s and over at 0.4 s.
    driver.advance(0.3);
    EXPECT_TRUE(nav->kvIsTransitioning());
    driver.advance(0.1);
    EXPECT_FALSE(nav->kvIsTransitioning());
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_TRUE(isScale(first->view()->transform(), 1)) << "the page behind is reset";
    EXPECT_TRUE(isScale(second->view()->transform(), 1));
    EXPECT_EQ(JQSharedTransitionDimmingView()->superview(), nullptr);

    // A touch that starts beyond 15 % of the width starts no back swipe.
    driver.pan(CGPointMake(100, 400), CGPointMake(350, 400), 0.5, 10);
    // x = 100 lies beyond the limit of 0.15 x 375 = 56.25 points, so even a drag of 250 points
    // leaves both pages on the stack.
    driver.settle();
    EXPECT_EQ(nav->viewControllers().size(), 2u);

    // Released at 40 %, slowly: finished over 0.6 x 0.4 s.
    driver.edgeSwipeBack(0.4, 1.0, 10);
    ASSERT_TRUE(nav->kvIsTransitioning());
    // A lower bound, because the counter is not reset after the cancelled swipe and may include
    // it.
    EXPECT_GE(second->records, 1) << "the swipe pops through the hook too";
    // The remaining 0.6 x 0.4 = 0.24 s ends between the two checks at 0.2 s and 0.3 s.
    driver.advance(0.2);
    EXPECT_TRUE(nav->kvIsTransitioning());
    driver.advance(0.1);
    EXPECT_FALSE(nav->kvIsTransitioning());
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_TRUE(isScale(first->view()->transform(), 1));
}

TEST_F(HomeNavigationTest, OnlyTheRootInitialiserInstallsTheTransitions) {
    EXPECT_NE(nav->transitionDelegate(), nullptr);
    EXPECT_EQ(nav->delegate(), nav->transitionDelegate());
    EXPECT_NEAR(nav->transitionDelegate()->maxAllowedSlideDistanceToLeftEdge(), 0.15 * 375, 1e-3);

    auto plain = std::make_shared<JQHomePageNavigationController>(std::make_shared<UIViewController>());
    EXPECT_EQ(plain->transitionDelegate(), nullptr);
    EXPECT_EQ(plain->delegate(), nullptr);
}

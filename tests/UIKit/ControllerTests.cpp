/*
 * Drives view controllers through view loading, navigation stacks, modal presentation, tabs and
 * child containment, and compares the exact order of their lifecycle callbacks with expected
 * lists. Controllers built on the fixture's log write "name.callback" entries into it, and taking
 * the entries empties the log, so an expectation covers just what happened since the last take.
 * Animated transitions progress when the test driver advances time, which lets a test look at the
 * state before, during and after one. Delegates and animators write to a separate event list, so
 * their calls can be checked apart from the lifecycle.
 */
#include "UIKitTestSupport.h"
#include "UIKit/KVViewRenderer.h"

using namespace uikit_test;

namespace {

using Events = std::vector<std::string>;

class ControllerTest : public UIKitTest {
protected:
    // The same log is handed to each controller a test makes, so entries from different
    // controllers land in one list and their relative order can be compared.
    Log log = newLog();
    // The name doubles as the title. Lifecycle entries start with the name, while the delegates
    // below report title() and the driver finds bars and tabs by that text, so one word identifies
    // a controller in all of them.
    std::shared_ptr<RecordingController> make(const std::string& name) {
        auto vc = std::make_shared<RecordingController>(name, log);
        vc->setTitle(name);
        return vc;
    }
    // Returns the entries so far and empties the log in place. The controllers keep writing to
    // that same log, so it must be cleared, not swapped for a new one. Tests also call this just
    // to throw away setup events.
    Events take() {
        Events e = *log;
        log->clear();
        return e;
    }
};

// ------------------------------------------------------------------ loading

TEST_F(ControllerTest, ViewLoadsOnceOnFirstUse) {
    // Supplies its own view from loadView and counts the calls, which shows both that the override
    // is used and that a second view() does not load again.
    class Custom : public RecordingController {
    public:
        using RecordingController::RecordingController;
        int loads = 0;
        void loadView() override {
            ++loads;
            setView(std::make_shared<UILabel>());
        }
    };
    auto vc = std::make_shared<Custom>("vc", log);
    // These two checks must come before view(), because asking for the view is what loads it,
    // whereas isViewLoaded() and viewIfLoaded() leave it unloaded.
    EXPECT_FALSE(vc->isViewLoaded());
    EXPECT_EQ(vc->viewIfLoaded(), nullptr);
    auto v = vc->view();
    EXPECT_TRUE(vc->isViewLoaded());
    // The cast succeeds only if the view is the label made in loadView and not a default one.
    EXPECT_NE(std::dynamic_pointer_cast<UILabel>(v), nullptr);
    EXPECT_EQ(vc->view(), v);
    EXPECT_EQ(vc->loads, 1);
    // One entry although view() was called twice: viewDidLoad belongs to the load, not to the
    // access.
    EXPECT_EQ(take(), (Events{"vc.viewDidLoad"}));
    EXPECT_EQ(v->nextResponder(), vc);

    // A plain controller's view fills the screen.
    auto plain = std::make_shared<UIViewController>();
    EXPECT_EQ(plain->view()->frame(), UIScreen::mainScreen()->bounds());
}

TEST_F(ControllerTest, LifecycleCallbacksGoThroughTheMethodTable) {
    objc::Class* cls = UIViewController::class_();
    Events hooked;
    // Kept for two uses: the hook calls it so the normal behaviour still happens, and the test
    // puts it back at the end.
    objc::IMP original = cls->instanceMethod("viewDidAppear:");
    // The replacement is made on UIViewController itself, yet it has to fire for a
    // RecordingController, so this checks that a base class entry is still reached from an
    // instance of a subclass.
    cls->replaceInstanceMethodInOwnTable(
        "viewDidAppear:", objc::IMP::of<UIViewControllerAppearanceSig>([&](NSObject* self, bool animated) {
            objc::callIMP<UIViewControllerAppearanceSig>(original, self, animated);
            // className() names the object's real class, not the class that was hooked. The suffix
            // would be added for an animated appearance; the plain entry expected below shows that
            // show() appears without animation.
            hooked.push_back(self->className() + (animated ? " animated" : ""));
        }));
    auto a = make("a");
    show(a);
    // The class table is shared beyond this test and the hook captures the locals original and
    // hooked by reference, so it must be taken out before they go out of scope.
    cls->replaceInstanceMethodInOwnTable("viewDidAppear:", original);
    EXPECT_EQ(hooked, (Events{"RecordingController"}));
    EXPECT_EQ(take(), (Events{"a.viewDidLoad", "a.viewWillAppear", "a.viewDidAppear"})) << "the subclass still ran";
}

// ------------------------------------------------------------------ navigation

TEST_F(ControllerTest, PushAndPopInThePlatformsOrder) {
    auto a = make("a");
    auto nav = std::make_shared<UINavigationController>(a);
    EXPECT_EQ(a->navigationController(), nav) << "known from the start";
    EXPECT_EQ(a->parentViewController(), nav);
    show(nav);
    EXPECT_EQ(take(), (Events{"a.viewDidLoad", "a.viewWillAppear", "a.viewDidAppear"}));

    auto b = make("b");
    // An animated push splits the callbacks: loading and both "will" calls happen inside this
    // call, both "did" calls when the slide ends.
    nav->pushViewController(b, true);
    EXPECT_EQ(nav->viewControllers(), (std::vector<std::shared_ptr<UIViewController>>{a, b}));
    EXPECT_EQ(nav->topViewController(), b);
    // This flag and the coordinator exist just while the transition runs; both are checked again
    // after it ends.
    EXPECT_TRUE(b->isMovingToParentViewController());
    EXPECT_NE(b->transitionCoordinator(), nullptr);
    EXPECT_EQ(take(), (Events{"b.viewDidLoad", "a.viewWillDisappear", "b.viewWillAppear"}));
    // Stops 0.01 s short of the end and then steps the last 0.01 s, which pins the duration from
    // both sides: no "did" call may come early and none may be late.
    driver.advance(KVPushPopTransitionDuration - 0.01);
    EXPECT_TRUE(log->empty()) << "the slide is still running";
    driver.advance(0.01);
    EXPECT_EQ(take(), (Events{"a.viewDidDisappear", "b.viewDidAppear"}));
    EXPECT_FALSE(b->isMovingToParentViewController());
    EXPECT_EQ(b->transitionCoordinator(), nullptr);
    EXPECT_EQ(a->view()->superview(), nullptr) << "the covered page leaves the hierarchy";
    EXPECT_EQ(b->view()->frame(), nav->view()->bounds());

    auto c = make("c");
    // The same five steps as an animated push, but all within this call, so no driver time is
    // needed before reading the log.
    nav->pushViewController(c, false);
    EXPECT_EQ(take(), (Events{"c.viewDidLoad", "b.viewWillDisappear", "c.viewWillAppear", "b.viewDidDisappear",
                              "c.viewDidAppear"}))
        << "without animation it completes at once";

    // The popped controller is returned at once, while its link to the parent stays until the
    // animation completes. Code that runs during the pop can therefore still reach the navigation
    // controller through it.
    EXPECT_EQ(nav->popViewControllerAnimated(true), c);
    EXPECT_EQ(c->parentViewController(), nav) << "until the pop completes";
    driver.settle();
    EXPECT_EQ(take(), (Events{"c.viewWillDisappear", "b.viewWillAppear", "c.viewDidDisappear", "b.viewDidAppear"}));
    EXPECT_EQ(c->parentViewController(), nullptr);
    EXPECT_EQ(c->navigationController(), nullptr);

    nav->pushViewController(c, false);
    take();
    auto popped = nav->popToRootViewControllerAnimated(false);
    // The popped controllers come back in stack order, from the lowest to the former top, so b
    // stands before c.
    EXPECT_EQ(popped, (std::vector<std::shared_ptr<UIViewController>>{b, c}));
    EXPECT_EQ(take(), (Events{"c.viewWillDisappear", "a.viewWillAppear", "c.viewDidDisappear", "a.viewDidAppear"}))
        << "pages below the top never show";
    EXPECT_EQ(nav->popViewControllerAnimated(true), nullptr) << "the root stays";
    // A target that is not in the stack pops nothing and gives an empty list.
    EXPECT_TRUE(nav->popToViewController(make("stranger"), false).empty());
}

TEST_F(ControllerTest, StackRulesAndSetViewControllers) {
    auto a = make("a");
    auto b = make("b");
    auto nav = std::make_shared<UINavigationController>(a);
    show(nav);
    nav->pushViewController(b, false);
    nav->pushViewController(b, false);  // already in the stack: refused
    // Refused as well, although a is at the bottom and not on top: a controller may be in the
    // stack once, wherever it sits. The size stays 2.
    nav->pushViewController(a, false);
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    take();

    auto c = make("c");
    // Replacing {a, b} by {a, c} counts as a change of top from b to c. The page a is in both
    // lists, was covered before and stays covered, so it logs nothing.
    nav->setViewControllers({a, c}, false);
    EXPECT_EQ(take(), (Events{"c.viewDidLoad", "b.viewWillDisappear", "c.viewWillAppear", "b.viewDidDisappear",
                              "c.viewDidAppear"}));
    EXPECT_EQ(b->parentViewController(), nullptr);
    // Dropping the top through setViewControllers gives the same callbacks as an animated pop.
    nav->setViewControllers({a}, true);
    driver.settle();
    EXPECT_EQ(take(), (Events{"c.viewWillDisappear", "a.viewWillAppear", "c.viewDidDisappear", "a.viewDidAppear"}));

    // A push while another runs finishes the first at once.
    nav->pushViewController(b, true);
    // The first four entries below are b's whole push, its two "did" calls forced out early; the
    // last two begin c's push. Without that, b would get viewWillDisappear before its own
    // viewDidAppear.
    nav->pushViewController(c, true);
    EXPECT_EQ(take(), (Events{"a.viewWillDisappear", "b.viewWillAppear", "a.viewDidDisappear", "b.viewDidAppear",
                              "b.viewWillDisappear", "c.viewWillAppear"}));
    driver.settle();
    EXPECT_EQ(take(), (Events{"b.viewDidDisappear", "c.viewDidAppear"}));
}

TEST_F(ControllerTest, AnOffScreenStackChangesWithoutCallbacks) {
    auto a = make("a");
    auto nav = std::make_shared<UINavigationController>(a);
    auto b = make("b");
    // Animation is requested, but the stack is not on screen, so the change takes effect at once
    // and no transition begins.
    nav->pushViewController(b, true);
    EXPECT_EQ(nav->topViewController(), b);
    EXPECT_FALSE(nav->kvIsTransitioning());
    EXPECT_TRUE(log->empty()) << "nothing loads before the stack is shown";
    show(nav);
    EXPECT_EQ(take(), (Events{"b.viewDidLoad", "b.viewWillAppear", "b.viewDidAppear"}));
    // Since b already covers it at the first show, a is not loaded until something reveals it.
    EXPECT_FALSE(a->isViewLoaded());
}

// Records the calls a navigation controller makes and answers with whatever animator and
// interaction the test has stored. Both are null until set, and they may be exchanged between
// transitions to switch from a timed to an interactive one.
class NavDelegate : public NSObject, public UINavigationControllerDelegate {
public:
    // Points at a list owned by the test. The callbacks write through it unchecked, so it must be
    // set before the navigation controller can call this delegate, and the list must outlive those
    // calls.
    Events* events = nullptr;
    std::shared_ptr<UIViewControllerAnimatedTransitioning> animator;
    std::shared_ptr<UIViewControllerInteractiveTransitioning> interaction;
    void navigationControllerWillShowViewControllerAnimated(UINavigationController*,
                                                            const std::shared_ptr<UIViewController>& vc,
                                                            bool) override {
        events->push_back("willShow " + vc->title());
    }
    void navigationControllerDidShowViewControllerAnimated(UINavigationController*,
                                                           const std::shared_ptr<UIViewController>& vc, bool) override {
        events->push_back("didShow " + vc->title());
    }
    std::shared_ptr<UIViewControllerAnimatedTransitioning>
    navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
        UINavigationController*, UINavigationControllerOperation op, const std::shared_ptr<UIViewController>& from,
        const std::shared_ptr<UIViewController>& to) override {
        // Anything other than a push is written as a pop. The leaving page comes first: popping b
        // to reveal a gives "pop b>a".
        events->push_back(std::string(op == UINavigationControllerOperation::Push ? "push " : "pop ") + from->title() +
                          ">" + to->title());
        return animator;
    }
    std::shared_ptr<UIViewControllerInteractiveTransitioning> navigationControllerInteractionControllerForAnimationController(
        UINavigationController*, const std::shared_ptr<UIViewControllerAnimatedTransitioning>&) override {
        return interaction;
    }
};

// Slides the from view off to the right in 0.25 s, as a custom pop does.
class SlideAnimator : public NSObject, public UIViewControllerAnimatedTransitioning {
public:
    Events* events = nullptr;
    // Weak, so the animator does not prolong the context's life. The test locks it while the
    // transition runs; the completion block below holds its own strong reference.
    std::weak_ptr<UIViewControllerContextTransitioning> context;
    double transitionDuration(const UIViewControllerContextTransitioningPtr&) override { return 0.25; }
    void animateTransition(const UIViewControllerContextTransitioningPtr& ctx) override {
        context = ctx;
        auto container = ctx->containerView();
        auto from = ctx->viewForKey(UITransitionContextFromViewKey);
        auto to = ctx->viewForKey(UITransitionContextToViewKey);
        // The arriving view goes in first and the leaving one on top of it, so that sliding the
        // latter away uncovers the former.
        container->addSubview(to);
        container->addSubview(from);
        events->push_back(std::string("animate") + (ctx->isInteractive() ? " interactive" : ""));
        // The first block may capture by reference because it runs inside this call. The
        // completion runs later, so it copies the context and the view; it holds the animator as a
        // bare pointer, which means somebody else must keep the animator alive until then.
        UIView::animateWithDuration(
            0.25, [&] { from->setTransform(CGAffineTransformMakeTranslation(375, 0)); },
            [ctx, from, this](bool) {
                // The same view is shown again when the page returns, after a cancelled pop or a
                // later push, and would sit 375 points to the right if the shift were left on it.
                from->setTransform(CGAffineTransformIdentity);
                events->push_back(std::string("complete") + (ctx->transitionWasCancelled() ? " cancelled" : ""));
                // Reporting false makes the navigation controller undo the pop; true makes it
                // final. Nothing counts as finished until this call is made.
                ctx->completeTransition(!ctx->transitionWasCancelled());
            });
    }
    // Comes after the navigation controller has dealt with completeTransition, hence "ended"
    // follows "didShow a" in the lists below.
    void animationEnded(bool completed) override { events->push_back(completed ? "ended" : "ended cancelled"); }
};

TEST_F(ControllerTest, DelegateAnimatorAndInteractiveTransition) {
    auto a = make("a");
    auto b = make("b");
    auto nav = std::make_shared<UINavigationController>(a);
    // Pushed before the stack is shown, so b is the first page to appear and a has not been loaded
    // when the pop starts.
    nav->pushViewController(b, false);
    Events events;
    auto delegate = std::make_shared<NavDelegate>();
    delegate->events = &events;
    nav->setDelegate(delegate);
    show(nav);
    EXPECT_EQ(events, (Events{"willShow b", "didShow b"})) << "the first top is shown too";
    events.clear();
    take();
    auto animator = std::make_shared<SlideAnimator>();
    animator->events = &events;
    delegate->animator = animator;

    // Not interactive: the animator's animation decides the end.
    nav->popViewControllerAnimated(true);
    // The animator is asked for before willShow is sent, and its animation starts after that, all
    // within the pop call.
    EXPECT_EQ(events, (Events{"pop b>a", "willShow a", "animate"}));
    ASSERT_NE(animator->context.lock(), nullptr);
    EXPECT_EQ(animator->context.lock()->viewControllerForKey(UITransitionContextToViewControllerKey), a);
    EXPECT_EQ(animator->context.lock()->containerView(), nav->kvContainerView());
    driver.settle();
    EXPECT_EQ(events, (Events{"pop b>a", "willShow a", "animate", "complete", "didShow a", "ended"}));
    // The entry a.viewDidLoad leads because this pop is the first time a is needed on screen.
    EXPECT_EQ(take(), (Events{"a.viewDidLoad", "b.viewWillDisappear", "a.viewWillAppear", "b.viewDidDisappear",
                              "a.viewDidAppear"}));

    // Interactive and cancelled: the page comes back and the pop is undone.
    nav->pushViewController(b, false);
    take();
    events.clear();
    auto interaction = std::make_shared<UIPercentDrivenInteractiveTransition>();
    delegate->interaction = interaction;
    nav->popViewControllerAnimated(true);
    // The stack already lacks b while the user could still cancel, so during an interactive pop
    // the list shows the intended result, not a settled one.
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(events, (Events{"pop b>a", "willShow a", "animate interactive"}));
    // Taken over from the animator's transitionDuration. The rewind and finish times below are
    // computed from it.
    EXPECT_DOUBLE_EQ(interaction->duration(), 0.25);
    interaction->updateInteractiveTransition(0.4);
    EXPECT_DOUBLE_EQ(b->transitionCoordinator()->percentComplete(), 0.4);
    // Four times the animation's length goes by, yet nothing ends, because progress comes from
    // updateInteractiveTransition and not from the clock.
    driver.advance(1);
    EXPECT_TRUE(nav->kvIsTransitioning()) << "an interactive transition waits for its finger";
    interaction->cancelInteractiveTransition();
    EXPECT_EQ(b->view()->transform(), CGAffineTransformIdentity) << "the views are put back";
    // Cancelling at 0.4 runs the animation backwards over the part already covered: 0.25 * 0.4 =
    // 0.1 s. The transition must still be running at 0.099 s and be over at 0.101 s.
    driver.advance(0.25 * 0.4 - 0.001);
    EXPECT_TRUE(nav->kvIsTransitioning());
    driver.advance(0.002);
    EXPECT_FALSE(nav->kvIsTransitioning());
    // No "didShow" is sent for a cancelled pop, although willShow was; a delegate that pairs the
    // two has to allow for that.
    EXPECT_EQ(events, (Events{"pop b>a", "willShow a", "animate interactive", "complete cancelled", "ended cancelled"}));
    EXPECT_EQ(nav->viewControllers(), (std::vector<std::shared_ptr<UIViewController>>{a, b}));
    EXPECT_EQ(b->parentViewController(), nav);
    // The undo is reported as a fresh pair of calls. The page a, which was about to appear, gets
    // viewWillDisappear and viewDidDisappear without ever getting viewDidAppear; then b gets a
    // full appearance.
    EXPECT_EQ(take(), (Events{"b.viewWillDisappear", "a.viewWillAppear", "a.viewWillDisappear", "a.viewDidDisappear",
                              "b.viewWillAppear", "b.viewDidAppear"}));
    EXPECT_EQ(b->view()->superview(), nav->kvContainerView());
    EXPECT_EQ(a->view()->superview(), nullptr);

    // Interactive and finished.
    events.clear();
    // A new interaction is handed over for the new transition, so the cancelled one's state cannot
    // leak into it.
    interaction = std::make_shared<UIPercentDrivenInteractiveTransition>();
    delegate->interaction = interaction;
    nav->popViewControllerAnimated(true);
    interaction->updateInteractiveTransition(0.8);
    interaction->finishInteractiveTransition();
    // From 0.8 there is 0.2 left to run, so 0.25 * 0.2 = 0.05 s completes it; the extra 0.001 s
    // keeps rounding from stopping just short.
    driver.advance(0.25 * 0.2 + 0.001);
    EXPECT_EQ(events, (Events{"pop b>a", "willShow a", "animate interactive", "complete", "didShow a", "ended"}));
    EXPECT_EQ(nav->viewControllers(), (std::vector<std::shared_ptr<UIViewController>>{a}));
    EXPECT_EQ(take(), (Events{"b.viewWillDisappear", "a.viewWillAppear", "b.viewDidDisappear", "a.viewDidAppear"}));
}

// An interactive pop that moves the views itself and only forwards the
// fraction, the finish and the cancel to the base class.
class OwnWayInteraction : public UIPercentDrivenInteractiveTransition {
public:
    // Set when the transition starts and dropped in end(). Once it is empty, later updates still
    // reach the base class but no longer move the view.
    std::weak_ptr<UIViewControllerContextTransitioning> context;
    // The base version is not called, so this method must do the setup itself: put both views in
    // the container, the leaving one on top.
    void startInteractiveTransition(const UIViewControllerContextTransitioningPtr& ctx) override {
        context = ctx;
        auto container = ctx->containerView();
        container->addSubview(ctx->viewForKey(UITransitionContextToViewKey));
        container->addSubview(ctx->viewForKey(UITransitionContextFromViewKey));
    }
    void updateInteractiveTransition(CGFloat p) override {
        // The base class call is what makes the fraction visible to the transition coordinator.
        // Moving the view alone would leave percentComplete() behind.
        UIPercentDrivenInteractiveTransition::updateInteractiveTransition(p);
        if (auto ctx = context.lock()) {
            ctx->viewForKey(UITransitionContextFromViewKey)->setTransform(CGAffineTransformMakeTranslation(375 * p, 0));
        }
    }
    // Shared by finish and cancel. The completion is queued for the remaining time, at half way (1
    // - 0.5) * 0.25 = 0.125 s, and asks the context about cancellation when it runs, so it sees
    // the outcome reported at the end of this method.
    void end(bool cancel) {
        auto ctx = context.lock();
        UIView::animateWithDuration(
            (1 - percentComplete()) * 0.25, [ctx] {},
            [ctx](bool) {
                ctx->viewForKey(UITransitionContextFromViewKey)->setTransform(CGAffineTransformIdentity);
                ctx->completeTransition(!ctx->transitionWasCancelled());
            });
        context.reset();
        if (cancel) {
            // The qualified name is needed: a plain call would reach the override below, which
            // calls end() again and would recurse without end.
            UIPercentDrivenInteractiveTransition::cancelInteractiveTransition();
        } else {
            UIPercentDrivenInteractiveTransition::finishInteractiveTransition();
        }
    }
    void finishInteractiveTransition() override { end(false); }
    void cancelInteractiveTransition() override { end(true); }
};

TEST_F(ControllerTest, AnInteractionThatStartsItsOwnWayStillReportsToTheContext) {
    auto a = make("a");
    auto b = make("b");
    auto nav = std::make_shared<UINavigationController>(a);
    show(nav);
    nav->pushViewController(b, false);
    Events events;
    auto delegate = std::make_shared<NavDelegate>();
    delegate->events = &events;
    delegate->animator = std::make_shared<SlideAnimator>();
    // The delegate stores the animator under its protocol type, which has no event list, so it is
    // cast back to set one. The cast is unchecked and relies on the line above.
    std::static_pointer_cast<SlideAnimator>(delegate->animator)->events = &events;
    nav->setDelegate(delegate);
    // Cancel has to come first: it leaves b on top, so the second round can pop the same page
    // again. The other order would have nothing left to pop.
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancel" : "finish");
        auto interaction = std::make_shared<OwnWayInteraction>();
        delegate->interaction = interaction;
        nav->popViewControllerAnimated(true);
        interaction->updateInteractiveTransition(0.5);
        // Half way across the 375 points is 187.5.
        EXPECT_EQ(b->view()->transform(), CGAffineTransformMakeTranslation(187.5, 0));
        EXPECT_DOUBLE_EQ(b->transitionCoordinator()->percentComplete(), 0.5);
        if (cancel) {
            interaction->cancelInteractiveTransition();
        } else {
            interaction->finishInteractiveTransition();
        }
        driver.settle();
        EXPECT_EQ(nav->topViewController(), cancel ? b : a);
        EXPECT_EQ(b->view()->transform(), CGAffineTransformIdentity);
    }
}

TEST_F(ControllerTest, TheBackSwipePopsPastHalfAndCancelsShortOfIt) {
    auto a = make("a");
    auto b = make("b");
    auto nav = std::make_shared<UINavigationController>(a);
    show(nav);
    nav->pushViewController(b, false);
    take();
    EXPECT_TRUE(nav->interactivePopGestureRecognizer()->isEnabled());
    EXPECT_EQ(nav->interactivePopGestureRecognizer()->targets().front().action, "handleNavigationTransition:");

    // The two fractions, 0.3 and 0.7, lie on either side of half. The short swipe still starts a
    // real pop, so the page beneath gets its "will" calls and then has them reversed.
    driver.edgeSwipeBack(0.3);
    driver.settle();
    EXPECT_EQ(nav->topViewController(), b);
    EXPECT_EQ(take(), (Events{"b.viewWillDisappear", "a.viewWillAppear", "a.viewWillDisappear", "a.viewDidDisappear",
                              "b.viewWillAppear", "b.viewDidAppear"}));

    driver.edgeSwipeBack(0.7);
    driver.settle();
    EXPECT_EQ(nav->topViewController(), a);
    EXPECT_EQ(take(), (Events{"b.viewWillDisappear", "a.viewWillAppear", "b.viewDidDisappear", "a.viewDidAppear"}));

    // With one page there is nothing to swipe back to.
    driver.edgeSwipeBack(0.7);
    driver.settle();
    EXPECT_TRUE(log->empty());

    // A delegate with its own animations turns the built-in swipe off.
    nav->pushViewController(b, false);
    take();
    Events events;
    auto delegate = std::make_shared<NavDelegate>();
    delegate->events = &events;
    nav->setDelegate(delegate);
    // The same 0.7 swipe popped b earlier in this test. The delegate's animator is null here, so
    // it is the delegate's being set that matters, not an animator it returns.
    driver.edgeSwipeBack(0.7);
    driver.settle();
    EXPECT_EQ(nav->topViewController(), b);
}

TEST_F(ControllerTest, NavigationBarShowsTheStack) {
    auto a = make("Home");
    auto b = make("Details");
    auto nav = std::make_shared<UINavigationController>(a);
    show(nav);
    const auto& bar = nav->navigationBar();
    EXPECT_EQ(bar->frame(), CGRectMake(0, 44, 375, 44));
    // The bar starts at 44 and is 44 high, so content is free from 88 down; the 34 at the bottom
    // is there with no bottom bar at all.
    EXPECT_EQ(a->view()->safeAreaInsets(), UIEdgeInsetsMake(88, 0, 34, 0));
    EXPECT_NE(driver.findByText("Home"), nullptr);

    auto target = std::make_shared<ActionTarget>();
    b->navigationItem()->setRightBarButtonItem(
        std::make_shared<UIBarButtonItem>("Edit", UIBarButtonItemStyle::Plain, target, "tapped:"));
    nav->pushViewController(b, false);
    // Bar contents are looked up and tapped by text, so pending layout has to run first.
    driver.runUntilIdle();
    EXPECT_EQ(bar->topItem(), b->navigationItem());
    EXPECT_EQ(bar->backItem(), a->navigationItem());
    EXPECT_NE(driver.findByText("Details"), nullptr);
    ASSERT_TRUE(driver.tapText("Edit"));
    EXPECT_EQ(target->received, (std::vector<std::string>{"tapped:"}));
    // The action receives the bar button item as its sender, not the view that was tapped.
    EXPECT_EQ(target->lastSender, b->navigationItem()->rightBarButtonItem());

    // The back button shows the previous title (or its back item's) and pops.
    a->navigationItem()->setBackBarButtonItem(
        std::make_shared<UIBarButtonItem>("Back to list", UIBarButtonItemStyle::Plain, nullptr, ""));
    driver.runUntilIdle();
    ASSERT_TRUE(driver.tapText("Back to list"));
    driver.settle();
    EXPECT_EQ(nav->topViewController(), a);

    b->navigationItem()->setHidesBackButton(true);
    nav->pushViewController(b, false);
    driver.runUntilIdle();
    EXPECT_EQ(driver.findByText("Back to list"), nullptr);

    // Hiding the bar gives the page the room.
    nav->setNavigationBarHidden(true, false);
    EXPECT_TRUE(bar->isHidden());
    // Without the bar the top inset drops from 88 to 44.
    EXPECT_EQ(b->view()->safeAreaInsets().top, 44);
    NSAttributes titleStyle;
    titleStyle.foregroundColor = UIColor::redColor();
    // Set while the bar is hidden; the colour must still be there on the title once the bar is
    // shown again.
    bar->setTitleTextAttributes(titleStyle);
    nav->setNavigationBarHidden(false, true);
    driver.runUntilIdle();
    EXPECT_EQ(bar->kvTitleLabel()->textColor(), UIColor::redColor());
}

// Without a back indicator image the bar draws its own arrow, in the back
// button's colour, left of the title; a given image replaces it.
TEST_F(ControllerTest, TheBackButtonDrawsAnArrowBesideItsTitle) {
    auto a = make("Home");
    auto b = make("Details");
    auto nav = std::make_shared<UINavigationController>(a);
    show(nav);
    nav->pushViewController(b, false);
    driver.runUntilIdle();
    const auto& bar = nav->navigationBar();
    const auto back = bar->kvBackButton();
    // Fatal on failure, like the check on the arrow, since the geometry and pixel checks below
    // mean nothing without a visible button and an image.
    ASSERT_FALSE(back->isHidden());
    const auto arrow = back->imageForState(UIControlStateNormal);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->scale(), UIScreen::mainScreen()->scale()) << "drawn as sharp as the screen";

    // The order matters: the bar lays out its button first, then the button lays out its image and
    // title. Frames read before that would be stale.
    bar->layoutIfNeeded();
    back->layoutIfNeeded();
    // Both rectangles are converted to the bar's coordinates so that their edges can be compared.
    const CGRect image = back->imageView()->convertRectToView(back->imageView()->bounds(), bar.get());
    const CGRect title = back->titleLabel()->convertRectToView(back->titleLabel()->bounds(), bar.get());
    EXPECT_LE(CGRectGetMaxX(image), CGRectGetMinX(title));
    // The chevron's point, at the middle of the arrow's left edge.
    const KVRGBA tip = KVRenderViewToContext(bar, 1)->pixelAtPoint(CGPointMake(image.origin.x + 3.5, image.origin.y + 10.5));
    const UIColor colour = back->titleColorForState(UIControlStateNormal);
    // Colour components run from 0 to 1 and pixels from 0 to 255, hence the scaling. The tolerance
    // of 40 leaves room for a pixel on the arrow's edge that is blended with what lies behind it.
    EXPECT_NEAR(tip.r, colour.red() * 255, 40);
    EXPECT_NEAR(tip.g, colour.green() * 255, 40);
    EXPECT_NEAR(tip.b, colour.blue() * 255, 40);

    // An empty image of 12 by 20 points at scale 2. Its content is irrelevant, as the check below
    // is that the button holds this very image.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(12, 20), false, 2);
    auto custom = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    bar->setBackIndicatorImage(custom);
    bar->layoutIfNeeded();
    EXPECT_EQ(back->imageForState(UIControlStateNormal), custom);
}

// ------------------------------------------------------------------ presentation

TEST_F(ControllerTest, PresentAndDismissInThePlatformsOrder) {
    auto a = make("a");
    auto nav = std::make_shared<UINavigationController>(a);
    show(nav);
    take();
    auto m = make("m");
    // Set explicitly, because the automatic style resolves to a sheet on the default test device,
    // and a sheet leaves the presenter on screen without callbacks.
    m->setModalPresentationStyle(UIModalPresentationStyle::FullScreen);
    bool presented = false;
    // The call is made on a, but its outermost ancestor nav does the presenting. The appearance
    // callbacks still show up on a, since nav passes them on to its visible child.
    a->presentViewController(m, true, [&] { presented = true; });
    EXPECT_EQ(a->presentedViewController(), m) << "children see what their ancestor presents";
    EXPECT_EQ(nav->presentedViewController(), m);
    EXPECT_EQ(m->presentingViewController(), nav) << "the outermost controller presents";
    EXPECT_TRUE(m->isBeingPresented());
    EXPECT_EQ(take(), (Events{"m.viewDidLoad", "a.viewWillDisappear", "m.viewWillAppear"}));
    EXPECT_FALSE(presented);
    driver.advance(KVModalTransitionDuration);
    EXPECT_TRUE(presented);
    EXPECT_FALSE(m->isBeingPresented());
    // The incoming page reports first here, the reverse of a push, where viewDidDisappear precedes
    // viewDidAppear.
    EXPECT_EQ(take(), (Events{"m.viewDidAppear", "a.viewDidDisappear"}));
    EXPECT_EQ(nav->view()->window(), nullptr) << "a full-screen presentation covers the presenter";
    EXPECT_EQ(m->view()->frame(), window->bounds());

    // One presentation at a time.
    auto other = make("other");
    // Ignored, because nav already presents m; the missing presenter on the refused controller is
    // how a caller can tell.
    nav->presentViewController(other, false);
    EXPECT_EQ(other->presentingViewController(), nullptr);
    take();

    // A controller presented above may present in turn.
    auto top = make("top");
    top->setModalPresentationStyle(UIModalPresentationStyle::FullScreen);
    m->presentViewController(top, false);
    EXPECT_EQ(take(), (Events{"top.viewDidLoad", "m.viewWillDisappear", "top.viewWillAppear", "top.viewDidAppear",
                              "m.viewDidDisappear"}));

    // Dismissing from the bottom takes the whole chain away.
    bool dismissed = false;
    a->dismissViewControllerAnimated(true, [&] { dismissed = true; });
    // The middle controller m logs nothing: top already covered it and it does not come back, so
    // the visible change is from top straight to a.
    EXPECT_EQ(take(), (Events{"top.viewWillDisappear", "a.viewWillAppear"}));
    EXPECT_EQ(nav->view()->window(), window) << "the presenter is back under the dismissed one";
    EXPECT_TRUE(top->isBeingDismissed());
    driver.advance(KVModalTransitionDuration);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(take(), (Events{"top.viewDidDisappear", "a.viewDidAppear"}));
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    // Both links of the chain must be cut, or m could not be presented again as it is below.
    EXPECT_EQ(m->presentingViewController(), nullptr);
    EXPECT_EQ(m->presentedViewController(), nullptr);
    EXPECT_EQ(m->view()->window(), nullptr);
    EXPECT_EQ(top->view()->window(), nullptr);

    // A presented controller dismisses itself through its presenter.
    nav->presentViewController(m, false);
    take();
    m->dismissViewControllerAnimated(false);
    EXPECT_EQ(take(), (Events{"m.viewWillDisappear", "a.viewWillAppear", "m.viewDidDisappear", "a.viewDidAppear"}));
}

TEST_F(ControllerTest, SheetsLeaveThePresenterOnScreen) {
    auto a = make("a");
    show(a);
    take();
    auto sheet = make("sheet");
    ASSERT_EQ(KVResolvedPresentationStyle(UIModalPresentationStyle::Automatic), UIModalPresentationStyle::PageSheet);
    a->presentViewController(sheet, false);
    EXPECT_EQ(take(), (Events{"sheet.viewDidLoad", "sheet.viewWillAppear", "sheet.viewDidAppear"}));
    EXPECT_EQ(a->view()->window(), window);
    // The sheet starts 54 points down and reaches the bottom edge, which leaves a height of 812 -
    // 54 = 758.
    EXPECT_EQ(sheet->view()->frame(), CGRectMake(0, 54, 375, 812 - 54));
    sheet->dismissViewControllerAnimated(false);
    // The presenter stayed visible throughout, so a gets no callbacks on dismissal either.
    EXPECT_EQ(take(), (Events{"sheet.viewWillDisappear", "sheet.viewDidDisappear"}));

    // Before system version 13 the default was full screen.
    auto profile = KVDeviceProfile::current();
    profile.systemVersion = "12.4";
    KVDeviceProfile::setCurrent(profile);
    EXPECT_EQ(KVResolvedPresentationStyle(UIModalPresentationStyle::Automatic), UIModalPresentationStyle::FullScreen);
}

// The animated step here is the presentation, not the dismissal. No driver time passes in this
// test, so the cut-short presentation must leave nothing behind that would block the next one.
TEST_F(ControllerTest, ANewPresentationAfterAnAnimatedDismissalWaitsNothing) {
    auto a = make("a");
    show(a);
    auto m = make("m");
    m->setModalPresentationStyle(UIModalPresentationStyle::FullScreen);
    a->presentViewController(m, true);
    // Dismissing while the presentation still runs finishes it first.
    a->dismissViewControllerAnimated(false);
    EXPECT_EQ(a->presentedViewController(), nullptr);
    take();
    auto n = make("n");
    a->presentViewController(n, false);
    EXPECT_EQ(a->presentedViewController(), n);
}

TEST_F(ControllerTest, CoordinatorRunsAlongsideAndOffScreenControllersCannotPresent) {
    auto a = make("a");
    auto nav = std::make_shared<UINavigationController>(a);
    show(nav);
    auto b = make("b");
    nav->pushViewController(b, true);
    auto coordinator = b->transitionCoordinator();
    ASSERT_NE(coordinator, nullptr);
    // Both pages of a transition share one coordinator, so work attached through either is tied to
    // the same animation.
    EXPECT_EQ(a->transitionCoordinator(), coordinator);
    EXPECT_TRUE(coordinator->isAnimated());
    EXPECT_FALSE(coordinator->isInteractive());
    EXPECT_DOUBLE_EQ(coordinator->transitionDuration(), KVPushPopTransitionDuration);
    EXPECT_EQ(coordinator->viewControllerForKey(UITransitionContextFromViewControllerKey), a);
    Events steps;
    // The first block runs during this call and the second when the transition ends, with the
    // outcome available from the coordinator passed in. Both write to steps, which must live until
    // the transition has settled.
    EXPECT_TRUE(coordinator->animateAlongsideTransition([&](UIViewControllerTransitionCoordinator&) { steps.push_back("along"); },
                                                        [&](UIViewControllerTransitionCoordinator& c) {
                                                            steps.push_back(c.isCancelled() ? "cancelled" : "done");
                                                        }));
    EXPECT_EQ(steps, (Events{"along"}));
    driver.settle();
    EXPECT_EQ(steps, (Events{"along", "done"}));
    // The test's pointer keeps the coordinator alive after the transition, but it takes no more
    // work and says so by returning false.
    EXPECT_FALSE(coordinator->animateAlongsideTransition({}, {})) << "over";

    // A controller whose view is not in a window cannot present.
    auto offscreen = make("offscreen");
    auto sheet = make("sheet");
    // Loading first and clearing the log removes viewDidLoad from the picture, so the empty log at
    // the end proves that the refused presentation triggered nothing on either controller.
    offscreen->loadViewIfNeeded();
    take();
    bool completed = false;
    offscreen->presentViewController(sheet, false, [&] { completed = true; });
    EXPECT_EQ(offscreen->presentedViewController(), nullptr);
    EXPECT_EQ(sheet->presentingViewController(), nullptr);
    // A refused presentation does not call the completion, so callers cannot count on it to
    // continue.
    EXPECT_FALSE(completed);
    EXPECT_TRUE(log->empty());
}

// ------------------------------------------------------------------ tabs

class TabDelegate : public NSObject, public UITabBarControllerDelegate {
public:
    Events events;
    // The index of the tab to refuse. The default is larger than any real index and so refuses
    // none.
    size_t refuse = NSNotFound;
    bool tabBarControllerShouldSelectViewController(UITabBarController* tab,
                                                    const std::shared_ptr<UIViewController>& vc) override {
        events.push_back("should " + vc->title());
        const auto& list = tab->viewControllers();
        // The range test comes first and guards the lookup, so NSNotFound never indexes the list.
        // With refuse at 0, list[0] is One: asking for One gives false, while Two is allowed.
        return refuse >= list.size() || list[refuse] != vc;
    }
    void tabBarControllerDidSelectViewController(UITabBarController*, const std::shared_ptr<UIViewController>& vc) override {
        events.push_back("did " + vc->title());
    }
};

TEST_F(ControllerTest, TabSwitchesByTapAndByCode) {
    auto one = make("One");
    auto two = make("Two");
    auto navTwo = std::make_shared<UINavigationController>(two);
    // The tab's direct child is the navigation controller, so the delegate reports its title and
    // not that of the page inside.
    navTwo->setTitle("Two");
    auto tab = std::make_shared<UITabBarController>();
    tab->setViewControllers({one, navTwo});
    EXPECT_EQ(tab->selectedIndex(), 0u);
    auto delegate = std::make_shared<TabDelegate>();
    tab->setDelegate(delegate);
    show(tab);
    EXPECT_EQ(take(), (Events{"One.viewDidLoad", "One.viewWillAppear", "One.viewDidAppear"}));
    EXPECT_EQ(one->view()->safeAreaInsets().bottom, 83) << "the bar's 49 points and the home indicator";
    EXPECT_EQ(tab->tabBar()->frame(), CGRectMake(0, 812 - 83, 375, 83));

    ASSERT_TRUE(driver.tapText("Two"));
    EXPECT_EQ(tab->selectedIndex(), 1u);
    EXPECT_EQ(tab->selectedViewController(), navTwo);
    EXPECT_EQ(tab->tabBar()->selectedItem(), navTwo->tabBarItem());
    // Two loads on its first selection, not when the tabs are set, and the rest follows the order
    // of a push.
    EXPECT_EQ(take(), (Events{"Two.viewDidLoad", "One.viewWillDisappear", "Two.viewWillAppear", "One.viewDidDisappear",
                              "Two.viewDidAppear"}));
    // The delegate is asked before the switch and told after it.
    EXPECT_EQ(delegate->events, (Events{"should Two", "did Two"}));

    // The delegate may refuse; code selection does not ask it.
    delegate->events.clear();
    delegate->refuse = 0;
    driver.tapText("One");
    EXPECT_EQ(tab->selectedIndex(), 1u);
    EXPECT_EQ(delegate->events, (Events{"should One"}));
    tab->setSelectedIndex(0);
    EXPECT_EQ(tab->selectedIndex(), 0u);
    EXPECT_EQ(delegate->events, (Events{"should One"}));
    EXPECT_EQ(take(), (Events{"Two.viewWillDisappear", "One.viewWillAppear", "Two.viewDidDisappear", "One.viewDidAppear"}));
    // There are two tabs, so index 7 is out of range; the selection stays as it was.
    tab->setSelectedIndex(7);
    EXPECT_EQ(tab->selectedIndex(), 0u);

    // Tapping the selected navigation tab again pops it to its root; pages
    // that hide the bottom bar hide the tab bar.
    tab->setSelectedViewController(navTwo);
    auto deep = make("Deep");
    deep->setHidesBottomBarWhenPushed(true);
    navTwo->pushViewController(deep, false);
    EXPECT_TRUE(tab->tabBar()->isHidden());
    // Hiding the tab bar returns its 49 points: the bottom inset falls from 83 to 34.
    EXPECT_EQ(deep->view()->safeAreaInsets().bottom, 34);
    navTwo->popViewControllerAnimated(false);
    EXPECT_FALSE(tab->tabBar()->isHidden());
    navTwo->pushViewController(make("Next"), false);
    driver.runUntilIdle();
    delegate->refuse = NSNotFound;
    // The tab at index 1 is already selected, so the tap does not switch tabs but pops the page
    // pushed above, leaving the root alone in the stack.
    driver.tap(tab->tabBar()->kvButtons()[1]);
    driver.settle();
    EXPECT_EQ(navTwo->viewControllers().size(), 1u);

    // Badges show on the item's button.
    two->tabBarItem()->setBadgeValue("3");
    // The tab bar shows the items of its direct children, so the badge looked up below is the one
    // on the navigation controller, not the one on the page inside it.
    navTwo->tabBarItem()->setBadgeValue("5");
    driver.runUntilIdle();
    EXPECT_NE(driver.findByText("5"), nullptr);
}

// ------------------------------------------------------------------ containment

TEST_F(ControllerTest, ContainersForwardAppearanceToTheirChildren) {
    // A plain controller holding a navigation controller, as a routed page's
    // container does, pushed onto a root navigation controller.
    class Container : public RecordingController {
    public:
        Container(Log log, std::shared_ptr<UIViewController> inner)
            : RecordingController("container", std::move(log)),
              nav_(std::make_shared<UINavigationController>(std::move(inner))) {
            // A child is added first and told afterwards that the move is done; the same two steps
            // in this order are used for the child added to page further down.
            addChildViewController(nav_);
            nav_->didMoveToParentViewController(KVSharedFromRaw<UIViewController>(this));
        }
        void viewDidLoad() override {
            // The log entry is written before the inner view is touched. Asking for that view
            // loads page, which is why container.viewDidLoad precedes page.viewDidLoad.
            RecordingController::viewDidLoad();
            view()->addSubview(nav_->view());
        }
        // The inner view is sized at each layout, because the container's bounds may still change
        // after viewDidLoad.
        void viewWillLayoutSubviews() override { nav_->view()->setFrame(view()->bounds()); }
        std::shared_ptr<UINavigationController> nav_;
    };
    auto home = make("home");
    auto root = std::make_shared<UINavigationController>(home);
    show(root);
    take();
    auto page = make("page");
    auto container = std::make_shared<Container>(log, page);
    // A page finds the nearest navigation controller above it, here the inner one. That one has
    // none of its own, since the container has not been pushed yet.
    EXPECT_EQ(page->navigationController(), container->nav_);
    EXPECT_EQ(container->nav_->navigationController(), nullptr);
    root->pushViewController(container, false);
    // At each stage the container reports before its child, and the leaving page's calls come
    // ahead of both.
    EXPECT_EQ(take(), (Events{"container.viewDidLoad", "page.viewDidLoad", "home.viewWillDisappear",
                              "container.viewWillAppear", "page.viewWillAppear", "home.viewDidDisappear",
                              "container.viewDidAppear", "page.viewDidAppear"}));
    EXPECT_EQ(page->view()->window(), window);

    // A child added to a controller on screen appears with it on its own.
    auto child = make("child");
    page->addChildViewController(child);
    page->view()->addSubview(child->view());
    child->didMoveToParentViewController(page);
    EXPECT_EQ(take(), (Events{"child.viewDidLoad", "child.viewWillAppear", "child.viewDidAppear"}));
    // Removal mirrors adding: announce the move to no parent, take the view out, then cut the
    // link. The child was on screen, so it gets both disappearance calls although no transition
    // runs.
    child->willMoveToParentViewController(nullptr);
    child->view()->removeFromSuperview();
    child->removeFromParentViewController();
    EXPECT_EQ(take(), (Events{"child.viewWillDisappear", "child.viewDidDisappear"}));

    // Containment appearance calls by hand, as page containers make them.
    auto manual = make("manual");
    // This controller has no parent and no window; beginning an appearance by hand is enough to
    // load its view and send viewWillAppear.
    manual->beginAppearanceTransition(true, true);
    manual->beginAppearanceTransition(true, true);  // repeated: ignored
    manual->endAppearanceTransition();
    // There is no open appearance left to end, so the second call adds nothing: begin and end act
    // in pairs however often they are repeated.
    manual->endAppearanceTransition();
    EXPECT_EQ(take(), (Events{"manual.viewDidLoad", "manual.viewWillAppear", "manual.viewDidAppear"}));

    root->popViewControllerAnimated(false);
    EXPECT_EQ(take(), (Events{"container.viewWillDisappear", "page.viewWillDisappear", "home.viewWillAppear",
                              "container.viewDidDisappear", "page.viewDidDisappear", "home.viewDidAppear"}));
}

TEST_F(ControllerTest, TitlesFeedTheItemsAndStatusBarStyleFollowsTheTop) {
    class Light : public UIViewController {
    public:
        UIStatusBarStyle preferredStatusBarStyle() const override { return UIStatusBarStyle::LightContent; }
    };
    auto vc = std::make_shared<Light>();
    vc->setTitle("Orders");
    // Setting the title on the controller fills both items, so a bar of either kind has text
    // without further setup.
    EXPECT_EQ(vc->navigationItem()->title(), "Orders");
    EXPECT_EQ(vc->tabBarItem()->title(), "Orders");
    auto tab = std::make_shared<UITabBarController>();
    tab->setViewControllers({vc});
    show(tab);
    // The tab bar controller does not impose a style of its own here; the selected child's choice
    // reaches the application.
    EXPECT_EQ(UIApplication::statusBarStyle(), UIStatusBarStyle::LightContent);
    // Its root page also prefers light content, so the default style expected after presenting
    // shows that the page inside is not consulted.
    auto nav = std::make_shared<UINavigationController>(std::make_shared<Light>());
    nav->setModalPresentationStyle(UIModalPresentationStyle::FullScreen);
    tab->presentViewController(nav, false);
    EXPECT_EQ(UIApplication::statusBarStyle(), UIStatusBarStyle::Default) << "a navigation controller keeps its own";
}

}  // namespace

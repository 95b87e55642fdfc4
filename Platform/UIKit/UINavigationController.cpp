/*
 * Manages a stack of view controllers, showing the top one in a container view under a navigation
 * bar. Public stack operations first finish any running transition, then change stack_ and hand
 * over to startTransition. That swaps the views at once when the controller is off screen, or else
 * sets up a context and lets an animator, perhaps driven by a gesture, move them. Both the
 * context's completion and kvFinishTransitionNow lead to finishTransition, which settles views,
 * parents and appearance calls, or restores the old stack after a cancel. transition_ is set only
 * while a change is running, and lastShown_ keeps the delegate from hearing twice about the same
 * controller.
 */
#include "UIKit/UINavigationController.h"

#include <algorithm>
#include <cmath>

#include "Foundation/NSLog.h"
#include "UIKit/KVTransitionContext.h"
#include "UIKit/UIKitInternal.h"
#include "UIKit/UIPercentDrivenInteractiveTransition.h"
#include "UIKit/UITabBarController.h"
#include "UIKit/UIWindow.h"

namespace {

// Set by the delegate's default answer, so the controller can tell a
// delegate that supplies its own transitions from one that does not.
thread_local bool gDefaultAnimationControllerAnswered = false;

// The navigation controller's own view: the bar over a container of the
// stack's views.
class KVLayoutContainerView : public UIView {
    OBJC_CLASS(KVLayoutContainerView, UIView)
public:
    using UIView::UIView;
    // May be empty. The navigation controller clears it in its destructor, since the function set
    // there holds a raw pointer.
    std::function<void()> onLayout;
    void layoutSubviews() override {
        UIView::layoutSubviews();
        if (onLayout) onLayout();
    }
};

// The platform's push and pop: the new page slides in from the right over
// the old one, which moves a third of the way left (and back for a pop).
class KVNavigationSlideAnimator : public NSObject, public UIViewControllerAnimatedTransitioning {
    OBJC_CLASS(KVNavigationSlideAnimator, NSObject)
public:
    explicit KVNavigationSlideAnimator(UINavigationControllerOperation operation = UINavigationControllerOperation::Push)
        : operation_(operation) {}
    double transitionDuration(const UIViewControllerContextTransitioningPtr&) override { return KVPushPopTransitionDuration; }
    void animateTransition(const UIViewControllerContextTransitioningPtr& context) override {
        auto container = context->containerView();
        auto from = context->viewForKey(UITransitionContextFromViewKey);
        auto to = context->viewForKey(UITransitionContextToViewKey);
        const CGFloat w = container->bounds().size.width;
        // The frame is set before the transform, because a frame assigned to a view with an offset
        // transform would not describe its resting place.
        to->setFrame(context->finalFrameForViewController(context->viewControllerForKey(UITransitionContextToViewControllerKey).get()));
        // With a width of 390, a push starts the new page at x 390 and sends the old one to -130.
        // A pop starts the revealed page at -130 and sends the leaving one to 390.
        if (operation_ == UINavigationControllerOperation::Push) {
            container->addSubview(to);
            to->setTransform(CGAffineTransformMakeTranslation(w, 0));
        } else {
            // The revealed page must lie beneath the leaving one. insertSubviewBelowSubview needs
            // a sibling to go under, so the page is simply added when the old view is not in this
            // container.
            if (from && from->kvSuperview() == container.get()) {
                container->insertSubviewBelowSubview(to, from);
            } else {
                container->addSubview(to);
            }
            to->setTransform(CGAffineTransformMakeTranslation(-w / 3, 0));
        }
        const bool push = operation_ == UINavigationControllerOperation::Push;
        // The first block captures by reference and so must run before this call returns. The
        // completion block runs later and holds the context and both views itself.
        UIView::animateWithDuration(
            transitionDuration(context), 0, UIViewAnimationOptionCurveEaseInOut,
            [&] {
                to->setTransform(CGAffineTransformIdentity);
                if (from) from->setTransform(CGAffineTransformMakeTranslation(push ? -w / 3 : w, 0));
            },
            [context, from, to](bool) {
                // Both transforms are cleared on either outcome, so a view that is shown again
                // does not start out shifted.
                if (from) from->setTransform(CGAffineTransformIdentity);
                to->setTransform(CGAffineTransformIdentity);
                context->completeTransition(!context->transitionWasCancelled());
            });
    }

private:
    UINavigationControllerOperation operation_;
};

// Target and delegate of the built-in back-swipe.
class UINavigationInteractiveTransition : public NSObject, public UIGestureRecognizerDelegate {
    OBJC_CLASS(UINavigationInteractiveTransition, NSObject)
public:
    std::function<bool()> shouldBegin;
    std::function<void(UIGestureRecognizer&)> handle;
    // Refuses the gesture while no shouldBegin function is set.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer*) override { return shouldBegin && shouldBegin(); }
};

}  // namespace

OBJC_REGISTER(KVLayoutContainerView);
OBJC_REGISTER(KVNavigationSlideAnimator);
// Makes the selector name callable through the runtime, since the recogniser is given its action
// as a string. A sender that is not a gesture recogniser is ignored.
OBJC_REGISTER(UINavigationInteractiveTransition, [](objc::Class* cls) {
    cls->addInstanceMethod("handleNavigationTransition:", objc::IMP::of<UIActionSig>([](NSObject* self, const id& sender) {
        auto& handler = dynamic_cast<UINavigationInteractiveTransition&>(*self);
        if (auto* recognizer = dynamic_cast<UIGestureRecognizer*>(sender.get()); recognizer && handler.handle) {
            handler.handle(*recognizer);
        }
    }));
});
OBJC_REGISTER(UINavigationController);

std::shared_ptr<UIViewControllerAnimatedTransitioning>
UINavigationControllerDelegate::navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
    UINavigationController*, UINavigationControllerOperation, const std::shared_ptr<UIViewController>&,
    const std::shared_ptr<UIViewController>&) {
    // Only this base version sets the flag. A delegate that overrides the method leaves it unset,
    // even if its own answer is nullptr.
    gDefaultAnimationControllerAnswered = true;
    return nullptr;
}

// Record of one running change, shared by startTransition and finishTransition. removed and added
// list the controllers still owed a parent change, and previousStack is what a cancelled pop goes
// back to. finished makes sure the ending is handled once, whichever route reaches it first.
struct UINavigationController::Transition {
    std::shared_ptr<UIViewController> from;
    std::shared_ptr<UIViewController> to;
    UINavigationControllerOperation operation = UINavigationControllerOperation::None;
    bool animated = false;
    std::vector<std::shared_ptr<UIViewController>> removed;
    std::vector<std::shared_ptr<UIViewController>> added;
    std::vector<std::shared_ptr<UIViewController>> previousStack;
    std::shared_ptr<KVTransitionContext> context;
    std::shared_ptr<UIViewControllerAnimatedTransitioning> animator;
    bool finished = false;
};

UINavigationController::UINavigationController() = default;

UINavigationController::UINavigationController(const std::shared_ptr<UIViewController>& rootViewController) {
    // A null root leaves the stack empty. No transition is needed here; viewDidLoad puts the
    // root's view in place.
    if (!rootViewController) return;
    stack_.push_back(rootViewController);
    addChildViewController(rootViewController);
    rootViewController->didMoveToParentViewController(KVSharedFromRaw<UIViewController>(this));
}

UINavigationController::~UINavigationController() {
    // The view and the bar may outlive the controller: they stop calling it.
    if (auto v = std::dynamic_pointer_cast<KVLayoutContainerView>(viewIfLoaded())) v->onLayout = nullptr;
    if (navigationBar_) navigationBar_->kvSetBackAction(nullptr);
}

// ------------------------------------------------------------ view

void UINavigationController::loadView() {
    auto view = std::make_shared<KVLayoutContainerView>(UIScreen::mainScreen()->bounds());
    UINavigationController* self = this;
    // A raw pointer, since the controller owns the view and a strong one would form a cycle. The
    // destructor clears the function.
    view->onLayout = [self] { self->layoutBar(); };
    setView(view);
    container_ = std::make_shared<UIView>(view->bounds());
    container_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // The container goes in before the bar, so the bar is drawn over the pages.
    view->addSubview(container_);
    const auto& bar = navigationBar();
    // The hidden flag may have been set before the view was loaded.
    bar->setHidden(navigationBarHidden_);
    view->addSubview(bar);
    view->addGestureRecognizer(interactivePopGestureRecognizer());
}

void UINavigationController::viewDidLoad() {
    UIViewController::viewDidLoad();
    updateBarItems();
    installTopViewIfIdle();
}

void UINavigationController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    auto top = topViewController();
    // Covers controllers that became top while nothing was on screen. A transition run on screen
    // makes its own delegate calls and records its controller in lastShown_, so that one is not
    // announced again.
    if (auto d = delegate(); d && top && lastShown_.lock() != top) {
        d->navigationControllerWillShowViewControllerAnimated(this, top, animated);
    }
}

void UINavigationController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    auto top = topViewController();
    if (!top || lastShown_.lock() == top) return;
    // Recorded even without a delegate, so one set later is not told about a controller that
    // already appeared.
    lastShown_ = top;
    if (auto d = delegate()) d->navigationControllerDidShowViewControllerAnimated(this, top, animated);
}

std::shared_ptr<UIView> UINavigationController::kvContainerView() {
    (void)view();
    return container_;
}

const std::shared_ptr<UINavigationBar>& UINavigationController::navigationBar() const {
    if (!navigationBar_) {
        // Assigned before updateBarItems runs, because that method returns early while
        // navigationBar_ is null.
        navigationBar_ = std::make_shared<UINavigationBar>();
        auto* self = const_cast<UINavigationController*>(this);
        navigationBar_->kvSetBackAction([self] {
            // Holds the controller through the pop, during which delegate or appearance code could
            // drop the last other reference to it.
            auto keep = KVSharedFromRaw(self);
            self->popViewControllerAnimated(true);
        });
        self->updateBarItems();
    }
    return navigationBar_;
}

const std::shared_ptr<UIScreenEdgePanGestureRecognizer>& UINavigationController::interactivePopGestureRecognizer() const {
    if (!popRecognizer_) {
        auto* self = const_cast<UINavigationController*>(this);
        auto handler = std::make_shared<UINavigationInteractiveTransition>();
        // The swipe may begin only with something to go back to, no transition under way, and a
        // delegate that does not supply its own pop.
        handler->shouldBegin = [self] {
            return self->stack_.size() > 1 && !self->transition_ && !self->delegateCustomizesPop();
        };
        handler->handle = [self](UIGestureRecognizer& r) { self->handleEdgePan(r); };
        // Keeps the handler alive as long as the controller, without relying on the recogniser to
        // own its target or delegate.
        self->popHandler_ = handler;
        popRecognizer_ = std::make_shared<UIScreenEdgePanGestureRecognizer>(handler, "handleNavigationTransition:");
        popRecognizer_->setEdges(UIRectEdgeLeft);
        popRecognizer_->setDelegate(handler);
    }
    return popRecognizer_;
}

// Asks the delegate for a pop animator without popping, to learn whether it overrides the method.
// The flag is cleared first so an earlier answer can't leak in. An override that returns nullptr
// still counts as customised, which turns the built-in swipe off. Delegates may therefore get this
// question with no pop following.
bool UINavigationController::delegateCustomizesPop() {
    auto d = delegate();
    if (!d || stack_.size() < 2) return false;
    gDefaultAnimationControllerAnswered = false;
    auto answer = d->navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
        this, UINavigationControllerOperation::Pop, stack_.back(), stack_[stack_.size() - 2]);
    const bool customized = !gDefaultAnimationControllerAnswered;
    gDefaultAnimationControllerAnswered = false;
    return customized;
}

void UINavigationController::handleEdgePan(UIGestureRecognizer& recognizer) {
    auto keep = KVSharedFromRaw(this);
    auto* pan = dynamic_cast<UIPanGestureRecognizer*>(&recognizer);
    const CGFloat width = view()->bounds().size.width;
    switch (recognizer.state()) {
        case UIGestureRecognizerState::Began:
            // Made before the pop, because startTransition picks up edgeInteraction_ while
            // popViewControllerAnimated is running.
            edgeInteraction_ = std::make_shared<UIPercentDrivenInteractiveTransition>();
            // Raised only for this one call, so that pops from code are not tied to the finger.
            pendingEdgePop_ = true;
            popViewControllerAnimated(true);
            pendingEdgePop_ = false;
            break;
        case UIGestureRecognizerState::Changed:
            if (edgeInteraction_ && pan && width > 0) {
                // Progress is the finger's travel over the view's width: 80 points across 320
                // gives 0.25. Moving back past the start counts as 0.
                edgeInteraction_->updateInteractiveTransition(
                    std::clamp<CGFloat>(pan->translationInView(view().get()).x / width, 0, 1));
            }
            break;
        case UIGestureRecognizerState::Ended:
            if (edgeInteraction_) {
                if (pan && width > 0) {
                    edgeInteraction_->updateInteractiveTransition(
                        std::clamp<CGFloat>(pan->translationInView(view().get()).x / width, 0, 1));
                }
                // More than half way finishes the pop. At a width of 320, a swipe of 160 points
                // gives exactly 0.5 and is cancelled, while 170 gives 0.53 and completes.
                if (edgeInteraction_->percentComplete() > 0.5) {
                    edgeInteraction_->finishInteractiveTransition();
                } else {
                    edgeInteraction_->cancelInteractiveTransition();
                }
                edgeInteraction_.reset();
            }
            break;
        case UIGestureRecognizerState::Cancelled:
        case UIGestureRecognizerState::Failed:
            if (edgeInteraction_) {
                edgeInteraction_->cancelInteractiveTransition();
                edgeInteraction_.reset();
            }
            break;
        default:
            break;
    }
}

void UINavigationController::layoutBar() {
    auto v = viewIfLoaded();
    if (!v) return;
    const CGRect b = v->bounds();
    container_->setFrame(b);
    const auto& bar = navigationBar();
    const CGFloat top = v->safeAreaInsets().top;
    // The bar starts under the top safe area, while the container fills the whole view and runs
    // behind the bar.
    bar->setFrame(CGRectMake(0, top, b.size.width, UINavigationBar::kHeight));
    // During a transition the page frames belong to the animator, so only an idle controller
    // resizes its top page.
    if (!transition_) {
        if (auto topVC = topViewController()) {
            if (auto tv = topVC->viewIfLoaded(); tv && tv->kvSuperview() == container_.get()) tv->setFrame(container_->bounds());
        }
    }
}

UIEdgeInsets UINavigationController::kvInsetsCoveredForChild(const UIViewController*) const {
    if (navigationBarHidden_ || !navigationBar_ || !viewIfLoaded()) return UIEdgeInsetsZero;
    UIEdgeInsets insets{};
    // The bar's bottom edge, not only its height: a bar at y 20 covers 64 points. A hidden or not
    // yet made bar covers nothing.
    insets.top = CGRectGetMaxY(navigationBar_->frame());
    return insets;
}

// Being in a window is not enough; the controller must also be appearing or have appeared.
// startTransition uses this to choose between an immediate swap and a real transition.
bool UINavigationController::isOnScreen() const {
    auto v = viewIfLoaded();
    if (!v || !v->window()) return false;
    const auto s = kvAppearanceState();
    return s == AppearanceState::Appearing || s == AppearanceState::Appeared;
}

void UINavigationController::installTopViewIfIdle() {
    if (transition_ || !container_) return;
    auto top = topViewController();
    // Loops over a copy, since removeFromSuperview changes the container's own list. Views with no
    // view controller behind them are left in place.
    for (const auto& sub : std::vector<std::shared_ptr<UIView>>(container_->subviews())) {
        auto* owner = sub->kvViewControllerRaw();
        if (owner && (!top || owner != top.get())) sub->removeFromSuperview();
    }
    if (!top) return;
    // Loads the top controller's view if it isn't loaded yet.
    const auto& tv = top->view();
    if (tv->kvSuperview() != container_.get()) {
        tv->setFrame(container_->bounds());
        tv->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        container_->addSubview(tv);
    }
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::kvChildViewControllersForAppearance() const {
    auto* self = const_cast<UINavigationController*>(this);
    // Puts the top view in place first, so the child is in the view tree before it gets appearance
    // calls. Only the top controller is reported; those beneath it stay out of them.
    if (viewIfLoaded()) self->installTopViewIfIdle();
    auto top = topViewController();
    if (!top) return {};
    return {top};
}

void UINavigationController::updateBarItems() {
    if (!navigationBar_) return;
    std::vector<std::shared_ptr<UINavigationItem>> items;
    // The bar reads its last item as the current one and the one before it as the back item, so
    // the order must match the stack.
    for (const auto& vc : stack_) items.push_back(vc->navigationItem());
    navigationBar_->setItems(std::move(items), false);
}

void UINavigationController::updateTabBarVisibility() {
    if (auto tab = tabBarController()) tab->kvUpdateTabBarVisibility();
}

std::shared_ptr<UIViewController> UINavigationController::visibleViewController() const {
    if (auto presented = presentedViewController()) return presented;
    return topViewController();
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    navigationBarHidden_ = hidden;
    navigationBar()->setHidden(hidden);
    if (auto v = viewIfLoaded()) {
        v->setNeedsLayout();
        if (auto top = topViewController()) {
            // The page is laid out again too, because the inset reported by
            // kvInsetsCoveredForChild changes with the bar.
            if (auto tv = top->viewIfLoaded()) tv->setNeedsLayout();
        }
        // Only the layout change is animated; the bar itself is hidden or shown at once above.
        if (animated) UIView::animateWithDuration(UINavigationControllerHideShowBarDuration, [v] { v->layoutIfNeeded(); });
    }
}

// ------------------------------------------------------------ stack operations

void UINavigationController::pushViewController(const std::shared_ptr<UIViewController>& controller, bool animated) {
    if (!controller) return;
    // Settles any running change first, so the checks below and the choice of from see the final
    // stack.
    kvFinishTransitionNow();
    if (std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) {
        NSLog("Pushing the same view controller instance more than once is not supported (%s)",
              controller->description().c_str());
        return;
    }
    if (controller->parentViewController() || controller->presentingViewController()) {
        NSLog("Pushing a view controller that is already in another container is not supported (%s)",
              controller->description().c_str());
        return;
    }
    auto from = topViewController();
    stack_.push_back(controller);
    addChildViewController(controller);
    // With no previous top controller there is nothing to slide over, so the first push is not
    // animated.
    startTransition(from, controller, UINavigationControllerOperation::Push, animated && from, {}, false);
}

std::shared_ptr<UIViewController> UINavigationController::popViewControllerAnimated(bool animated) {
    kvFinishTransitionNow();
    // The root stays: with one controller or none, nothing is popped and nullptr is returned.
    if (stack_.size() < 2) return nullptr;
    auto from = stack_.back();
    // Taken off before startTransition, which rebuilds the bar from stack_ and expects the new
    // stack to be in place.
    stack_.pop_back();
    startTransition(from, stack_.back(), UINavigationControllerOperation::Pop, animated, {from}, pendingEdgePop_);
    return from;
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToViewController(
    const std::shared_ptr<UIViewController>& controller, bool animated) {
    kvFinishTransitionNow();
    auto it = std::find(stack_.begin(), stack_.end(), controller);
    // Nothing to do if the controller is not in the stack or is already on top.
    if (it == stack_.end() || it + 1 == stack_.end()) return {};
    // Copied before the erase. With A, B, C, D and a pop to B, popped is C, D and the stack
    // becomes A, B. Only D is on screen, so D is the one that animates out.
    std::vector<std::shared_ptr<UIViewController>> popped(it + 1, stack_.end());
    auto from = stack_.back();
    stack_.erase(it + 1, stack_.end());
    startTransition(from, controller, UINavigationControllerOperation::Pop, animated, popped, false);
    return popped;
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToRootViewControllerAnimated(bool animated) {
    // front() on an empty vector is undefined.
    if (stack_.empty()) return {};
    return popToViewController(stack_.front(), animated);
}

void UINavigationController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers,
                                                bool animated) {
    kvFinishTransitionNow();
    // Drop duplicates, keeping the first.
    std::vector<std::shared_ptr<UIViewController>> unique;
    for (auto& c : controllers) {
        // Null entries are dropped too. The search runs before the move, which empties c.
        if (c && std::find(unique.begin(), unique.end(), c) == unique.end()) unique.push_back(std::move(c));
    }
    auto from = topViewController();
    std::vector<std::shared_ptr<UIViewController>> removed;
    for (const auto& old : stack_) {
        if (std::find(unique.begin(), unique.end(), old) == unique.end()) removed.push_back(old);
    }
    const auto oldStack = stack_;
    stack_ = unique;
    for (const auto& c : stack_) {
        // Controllers kept from the old stack are already children and are not added again.
        if (c->kvParentRaw() != this) addChildViewController(c);
    }
    auto to = topViewController();
    // A new top that was already in the old stack counts as going back. From A, B, C to A, B is a
    // pop that removes C; from A, B to A, C is a push that removes B.
    const bool wasInStack = to && std::find(oldStack.begin(), oldStack.end(), to) != oldStack.end();
    const auto op = wasInStack ? UINavigationControllerOperation::Pop : UINavigationControllerOperation::Push;
    startTransition(from, to, op, animated && from && to && from != to, removed, false);
}

void UINavigationController::kvFinishTransitionNow() {
    if (!transition_ || transition_->finished) return;
    // A local reference keeps the record alive, since finishTransition resets transition_.
    auto t = transition_;
    if (t->context && !t->context->isCompleted()) {
        // Counts as completed, not cancelled. Completing the context reaches finishTransition
        // through the completion function set in startTransition; without a usable context it is
        // called directly.
        t->context->completeTransition(true);
    } else {
        finishTransition(t, true);
    }
}

// Expects stack_ to hold the new stack already. Order matters here: bar and tab bar first, then
// the choice of animator, the will- calls, the context, and last the animation itself.
void UINavigationController::startTransition(std::shared_ptr<UIViewController> from, std::shared_ptr<UIViewController> to,
                                             UINavigationControllerOperation operation, bool animated,
                                             std::vector<std::shared_ptr<UIViewController>> removed,
                                             bool interactiveFromEdge) {
    auto keep = KVSharedFromRaw(this);
    auto self = std::static_pointer_cast<UINavigationController>(keep);
    updateBarItems();
    updateTabBarVisibility();
    std::vector<std::shared_ptr<UIViewController>> added;
    if (operation == UINavigationControllerOperation::Push && to) added.push_back(to);
    for (const auto& r : removed) r->willMoveToParentViewController(nullptr);

    // Also taken when the new stack is empty or its top has not changed, as when only controllers
    // lower down were replaced.
    if (!isOnScreen() || !to || from == to) {
        // Nothing on screen to animate: the stack's views change at once.
        if (auto v = viewIfLoaded()) {
            (void)v;
            installTopViewIfIdle();
        }
        for (const auto& r : removed) {
            if (r == to) continue;
            if (auto rv = r->viewIfLoaded(); rv && rv->kvSuperview() == container_.get()) rv->removeFromSuperview();
            r->removeFromParentViewController();
        }
        for (const auto& a : added) a->didMoveToParentViewController(self);
        // Forgotten so that the next appearance tells the delegate about the current top
        // controller.
        lastShown_.reset();
        return;
    }

    auto t = std::make_shared<Transition>();
    t->from = from;
    t->to = to;
    t->operation = operation;
    t->animated = animated;
    t->removed = removed;
    t->added = added;
    t->previousStack = stack_;
    // With A, B, C and a pop of C, stack_ is already A, B and removed is C, so putting removed at
    // the end gives A, B, C again.
    if (operation == UINavigationControllerOperation::Pop && from) {
        // What the stack was before the pop, for a cancelled swipe.
        t->previousStack.insert(t->previousStack.end(), removed.begin(), removed.end());
    }

    (void)to->view();  // loads it (viewDidLoad) before the appearance calls
    std::shared_ptr<UIViewControllerAnimatedTransitioning> animator;
    std::shared_ptr<UIViewControllerInteractiveTransitioning> interaction;
    // Without animation, animator stays null and the change is completed directly further down.
    if (animated) {
        if (auto d = delegate()) {
            gDefaultAnimationControllerAnswered = false;
            animator = d->navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
                this, operation, from, to);
            gDefaultAnimationControllerAnswered = false;
            // The delegate is asked for an interaction only if it supplied the animator.
            if (animator) interaction = d->navigationControllerInteractionControllerForAnimationController(this, animator);
        }
        if (!animator) {
            animator = std::make_shared<KVNavigationSlideAnimator>(operation);
            // The edge swipe drives only the built-in slide, never a delegate's animator.
            if (interactiveFromEdge && edgeInteraction_) interaction = edgeInteraction_;
        }
    }
    t->animator = animator;

    // Set before the appearance calls, so controllers can already tell in them whether they are
    // being pushed or popped.
    if (operation == UINavigationControllerOperation::Push) to->kvSetMovingToParent(UINavigationControllerKey{}, true);
    if (from && operation == UINavigationControllerOperation::Pop)
        from->kvSetMovingFromParent(UINavigationControllerKey{}, true);
    if (from) from->beginAppearanceTransition(false, animated);
    to->beginAppearanceTransition(true, animated);
    if (auto d = delegate()) d->navigationControllerWillShowViewControllerAnimated(this, to, animated);

    const CGRect bounds = kvContainerView()->bounds();
    KVTransitionContext::Setup setup;
    setup.container = container_;
    setup.from = from;
    setup.to = to;
    setup.fromInitialFrame = bounds;
    setup.fromFinalFrame = bounds;
    setup.toInitialFrame = bounds;
    setup.toFinalFrame = bounds;
    setup.animated = animated;
    setup.interactive = interaction != nullptr;
    // Weak on both sides: the record owns the context and the context owns this function, so a
    // strong pointer back would keep them alive for good.
    std::weak_ptr<Transition> weakT = t;
    std::weak_ptr<UINavigationController> weakSelf = self;
    setup.completion = [weakSelf, weakT](bool completed) {
        auto nav = weakSelf.lock();
        auto tr = weakT.lock();
        if (nav && tr) nav->finishTransition(tr, completed);
    };
    t->context = std::make_shared<KVTransitionContext>(std::move(setup));
    t->context->animator = animator;
    // Filled in after the context exists, because the animator needs it to answer for the
    // duration.
    t->context->coordinator = std::make_shared<UIViewControllerTransitionCoordinator>(
        t->context, animator ? animator->transitionDuration(t->context) : 0);
    if (from) from->kvSetTransitionCoordinator(UINavigationControllerKey{}, t->context->coordinator);
    to->kvSetTransitionCoordinator(UINavigationControllerKey{}, t->context->coordinator);
    // Set before the animation starts: an animator may complete at once, and finishTransition must
    // then find this record here to clear it.
    transition_ = t;

    auto context = t->context;
    if (!animator) {
        const auto& tv = to->view();
        tv->setFrame(bounds);
        tv->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        container_->addSubview(tv);
        tv->layoutIfNeeded();
        context->completeTransition(true);
        return;
    }
    to->view()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    if (interaction) {
        // A percent-driven interaction needs its context before it starts, or later progress
        // updates would have nothing to act on.
        if (auto percent = std::dynamic_pointer_cast<UIPercentDrivenInteractiveTransition>(interaction)) {
            percent->kvAttachContext(context);
        }
        interaction->startInteractiveTransition(context);
    } else {
        animator->animateTransition(context);
    }
    // Skipped if the transition ended during the call above, since finishTransition has then
    // already settled the views.
    if (!t->finished) to->view()->layoutIfNeeded();
}

void UINavigationController::finishTransition(const std::shared_ptr<Transition>& t, bool completed) {
    if (t->finished) return;
    t->finished = true;
    auto keep = KVSharedFromRaw(this);
    auto self = std::static_pointer_cast<UINavigationController>(keep);
    // Cleared before the calls below, so code they reach sees an idle controller and can start a
    // new change. The comparison leaves any other record alone.
    if (transition_ == t) transition_.reset();
    auto from = t->from;
    auto to = t->to;
    if (completed) {
        if (from && from != to) {
            if (auto fv = from->viewIfLoaded(); fv && fv->kvSuperview() == container_.get()) fv->removeFromSuperview();
        }
        const auto& tv = to->view();
        // An animator may leave the new view outside the container; it is put back here so the top
        // page is always shown.
        if (tv->kvSuperview() != container_.get()) container_->addSubview(tv);
        // Skipped while the animator has left a transform on the view, because its frame would
        // then not be its plain position and size.
        if (CGAffineTransformIsIdentity(tv->transform())) tv->setFrame(container_->bounds());
        if (from) from->endAppearanceTransition();
        to->endAppearanceTransition();
        // Popped controllers leave their parent only after the appearance calls have ended, so
        // they are still children while those run.
        for (const auto& r : t->removed) {
            if (r == to) continue;
            if (auto rv = r->viewIfLoaded(); rv && rv->kvSuperview() == container_.get()) rv->removeFromSuperview();
            r->removeFromParentViewController();
        }
        for (const auto& a : t->added) a->didMoveToParentViewController(self);
        if (auto d = delegate()) d->navigationControllerDidShowViewControllerAnimated(this, to, t->animated);
        lastShown_ = to;
    } else {
        stack_ = t->previousStack;
        updateBarItems();
        updateTabBarVisibility();
        if (auto tv = to->viewIfLoaded(); tv && tv->kvSuperview() == container_.get() && to != from) tv->removeFromSuperview();
        if (from) {
            const auto& fv = from->view();
            if (fv->kvSuperview() != container_.get()) container_->addSubview(fv);
        }
        // The new page had been told it would appear, so it gets a matching disappearance, and the
        // old page then gets its appearance back.
        to->beginAppearanceTransition(false, t->animated);
        to->endAppearanceTransition();
        if (from) {
            from->beginAppearanceTransition(true, t->animated);
            from->endAppearanceTransition();
        }
        // Answers the willMoveToParentViewController(nullptr) sent at the start: these controllers
        // are staying after all.
        for (const auto& r : t->removed) r->didMoveToParentViewController(self);
    }
    // Cleared on both outcomes; otherwise a later appearance would still look like part of this
    // push or pop.
    to->kvSetMovingToParent(UINavigationControllerKey{}, false);
    if (from) {
        from->kvSetMovingFromParent(UINavigationControllerKey{}, false);
        from->kvSetTransitionCoordinator(UINavigationControllerKey{}, nullptr);
    }
    to->kvSetTransitionCoordinator(UINavigationControllerKey{}, nullptr);
    if (t->context && t->context->coordinator) t->context->coordinator->kvTransitionEnded();
    // Comes last, so the animator hears of the end once stack, views and parents are settled.
    if (t->animator) t->animator->animationEnded(completed);
}

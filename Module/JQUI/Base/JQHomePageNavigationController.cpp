#include "JQUI/Base/JQHomePageNavigationController.h"

#include <algorithm>
#include <cmath>

#include "JQRouter/JQRouter.h"

OBJC_REGISTER(JQHomePageNavigationController);
OBJC_REGISTER(JQHomePageNavigationTransitionDelegate);
OBJC_REGISTER(JQNavigationPanGestureHandler);
OBJC_REGISTER(JQPushAnimator);
OBJC_REGISTER(JQPopHitAnimator);
OBJC_REGISTER(JQPopInteractiveAnimator);
OBJC_REGISTER(JQNavigationController);

namespace {

constexpr double kBackSwipeEdgeFraction = 0.15;

std::shared_ptr<UIView>& dimmingSlot() {
    static std::shared_ptr<UIView> view;
    return view;
}

CGFloat screenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

CGAffineTransform scaled(CGFloat s) { return CGAffineTransformMakeScale(s, s); }

void insertDimming(const std::shared_ptr<UIView>& host, const std::shared_ptr<UIView>& above) {
    auto dim = JQSharedTransitionDimmingView();
    if (auto parent = host ? host->superview() : nullptr) parent->insertSubviewBelowSubview(dim, above);
}

// Ends the transition with the context's own verdict.
void complete(const UIViewControllerContextTransitioningPtr& context) {
    context->completeTransition(!context->transitionWasCancelled());
}

}  // namespace

std::shared_ptr<UIView> JQSharedTransitionDimmingView() { return dimmingSlot(); }

void JQApplyPageShadow(UIView& view, CGRect pathBounds) {
    const auto& layer = view.layer();
    layer->setShadowOpacity(0.3f);
    layer->setCornerRadius(4);
    layer->setShadowOffset(CGSizeZero);
    layer->setShadowRadius(4);
    CGPath path;
    CGPathAddRect(path, nullptr, pathBounds);
    layer->setShadowPath(path);
}

// ---------------------------------------------------------------- navigation controller

std::shared_ptr<JQHomePageNavigationController> JQHomePageNavigationController::initWithRootViewController(
    const std::shared_ptr<UIViewController>& root) {
    auto nav = std::make_shared<JQHomePageNavigationController>(root);
    nav->doInit();
    return nav;
}

void JQHomePageNavigationController::doInit() {
    auto self = self_as<UINavigationController>();
    auto delegate = std::make_shared<JQHomePageNavigationTransitionDelegate>();
    delegate->initWithParentViewControllerGestureHandler(self, JQNavigationPanGestureHandler::class_());
    delegate->setMaxAllowedSlideDistanceToLeftEdge(static_cast<float>(kBackSwipeEdgeFraction * screenWidth()));
    transitionDelegate_ = delegate;
    setDelegate(delegate);
    if (isViewLoaded()) delegate->navigationViewDidLoad();
}

void JQHomePageNavigationController::viewDidLoad() {
    UINavigationController::viewDidLoad();
    if (transitionDelegate_) transitionDelegate_->navigationViewDidLoad();
}

std::shared_ptr<UIViewController> JQHomePageNavigationController::popViewControllerAnimated(bool animated) {
    if (auto top = JQRouter::instance()->topMostViewController(); top && top->respondsToSelector(JQNeedRecordActionSelector)) {
        objc::send<void()>(top, JQNeedRecordActionSelector);
    }
    return UINavigationController::popViewControllerAnimated(animated);
}

// ---------------------------------------------------------------- transition delegate

void JQHomePageNavigationTransitionDelegate::initWithParentViewControllerGestureHandler(
    const std::shared_ptr<UINavigationController>& navigationController, objc::Class* handlerClass) {
    LWNavigationCustomTransitionDelegate::initWithParentViewControllerGestureHandler(navigationController, handlerClass);
    setPopHitTransitionClass(JQPopHitAnimator::class_());
    setPushTransitionClass(JQPushAnimator::class_());
    setInteractiveTransitionClass(JQPopInteractiveAnimator::class_());
    if (!dimmingSlot()) {
        const CGRect screen = UIScreen::mainScreen()->bounds();
        const CGFloat shorter = std::floor(std::min(screen.size.width, screen.size.height));
        const CGFloat longer = std::floor(std::max(screen.size.width, screen.size.height));
        auto dim = std::make_shared<UIView>(CGRectMake(0, 0, shorter, longer));
        dim->setBackgroundColor(UIColor::blackColor().colorWithAlphaComponent(0.5));
        dim->setUserInteractionEnabled(false);
        dimmingSlot() = dim;
    }
}

std::shared_ptr<UIViewController> JQHomePageNavigationTransitionDelegate::getRootVCFrom(
    const std::shared_ptr<UIViewController>& container) {
    auto wrapper = std::dynamic_pointer_cast<LWContainerViewController>(container);
    if (!wrapper || !wrapper->rootNavigationController()) return nullptr;
    const auto& stack = wrapper->rootNavigationController()->viewControllers();
    return stack.empty() ? nullptr : stack.front();
}

// ---------------------------------------------------------------- push

void JQPushAnimator::animateTransition(const UIViewControllerContextTransitioningPtr& context) {
    auto container = context->containerView();
    auto from = context->viewForKey(UITransitionContextFromViewKey);
    auto to = context->viewForKey(UITransitionContextToViewKey);
    if (!container || !from || !to) {
        complete(context);
        return;
    }
    container->addSubview(from);
    container->addSubview(to);
    JQApplyPageShadow(*to, from->bounds());
    to->setTransform(CGAffineTransformMakeTranslation(screenWidth(), 0));
    from->setTransform(scaled(1));
    auto dim = JQSharedTransitionDimmingView();
    dim->setAlpha(0);
    insertDimming(from, to);
    UIView::animateWithDuration(
        transitionDuration(context), 0, 0,
        [dim, from, to] {
            dim->setAlpha(1);
            to->setTransform(CGAffineTransformIdentity);
            from->setTransform(scaled(JQPageBehindScale));
        },
        [dim, from, context](bool) {
            dim->removeFromSuperview();
            from->setTransform(CGAffineTransformIdentity);
            complete(context);
        });
}

// ---------------------------------------------------------------- pop by button

void JQPopHitAnimator::animateTransition(const UIViewControllerContextTransitioningPtr& context) {
    auto container = context->containerView();
    auto from = context->viewForKey(UITransitionContextFromViewKey);
    auto to = context->viewForKey(UITransitionContextToViewKey);
    if (!container || !from || !to) {
        complete(context);
        return;
    }
    container->addSubview(to);
    container->addSubview(from);
    JQApplyPageShadow(*from, from->bounds());
    from->setTransform(CGAffineTransformIdentity);
    to->setTransform(scaled(JQPageBehindScale));
    auto dim = JQSharedTransitionDimmingView();
    dim->setAlpha(1);
    insertDimming(to, from);
    UIView::animateWithDuration(
        transitionDuration(context), 0, 0,
        [dim, from, to] {
            dim->setAlpha(0);
            from->setTransform(CGAffineTransformMakeTranslation(screenWidth(), 0));
            to->setTransform(scaled(1));
        },
        [dim, to, context](bool) {
            dim->removeFromSuperview();
            to->setTransform(CGAffineTransformIdentity);
            complete(context);
        });
}

// ---------------------------------------------------------------- pop by edge swipe

void JQPopInteractiveAnimator::startInteractiveTransition(const UIViewControllerContextTransitioningPtr& context) {
    // The views move here, by the finger; the base's own animation of the
    // animator is not started.
    if (transitionContext() != context) kvAttachContext(context);
    if (!context) return;
    auto container = context->containerView();
    auto from = context->viewForKey(UITransitionContextFromViewKey);
    auto to = context->viewForKey(UITransitionContextToViewKey);
    if (!container || !from || !to) return;
    container->addSubview(to);
    container->addSubview(from);
    JQApplyPageShadow(*from, from->bounds());
}

void JQPopInteractiveAnimator::updateInteractiveTransition(CGFloat p) {
    UIPercentDrivenInteractiveTransition::updateInteractiveTransition(p);
    auto context = transitionContext();
    if (!context) return;
    auto from = context->viewForKey(UITransitionContextFromViewKey);
    auto to = context->viewForKey(UITransitionContextToViewKey);
    if (!from || !to) return;
    to->setTransform(scaled(JQPageBehindScale + (1 - JQPageBehindScale) * p));
    from->setTransform(CGAffineTransformMakeTranslation(screenWidth() * p, 0));
    auto dim = JQSharedTransitionDimmingView();
    dim->setAlpha(1 - p);
    insertDimming(to, from);
}

void JQPopInteractiveAnimator::finishInteractiveTransition() {
    auto context = transitionContext();
    if (context) {
        auto container = context->containerView();
        auto from = context->viewForKey(UITransitionContextFromViewKey);
        auto to = context->viewForKey(UITransitionContextToViewKey);
        auto dim = JQSharedTransitionDimmingView();
        if (from && to) {
            UIView::animateWithDuration(
                (1 - percentComplete()) * animationDuration(), 0, 0,
                [dim, from, to] {
                    from->setTransform(CGAffineTransformMakeTranslation(screenWidth(), 0));
                    to->setTransform(CGAffineTransformIdentity);
                    dim->setAlpha(0);
                },
                [dim, container, from, to, context](bool) {
                    dim->removeFromSuperview();
                    if (container) {
                        container->addSubview(from);
                        container->addSubview(to);
                    }
                    complete(context);
                });
        } else {
            complete(context);
        }
    }
    UIPercentDrivenInteractiveTransition::finishInteractiveTransition();
}

void JQPopInteractiveAnimator::cancelInteractiveTransition() {
    auto context = transitionContext();
    if (context) {
        auto from = context->viewForKey(UITransitionContextFromViewKey);
        auto to = context->viewForKey(UITransitionContextToViewKey);
        auto dim = JQSharedTransitionDimmingView();
        if (from && to) {
            UIView::animateWithDuration(
                (1 - percentComplete()) * animationDuration(), 0, 0,
                [dim, from, to] {
                    from->setTransform(CGAffineTransformIdentity);
                    to->setTransform(scaled(JQPageBehindScale));
                    dim->setAlpha(1);
                },
                [dim, to, context](bool) {
                    to->setTransform(CGAffineTransformIdentity);
                    complete(context);
                    dim->removeFromSuperview();
                });
        } else {
            complete(context);
        }
    }
    UIPercentDrivenInteractiveTransition::cancelInteractiveTransition();
}

#include "LWRouter/LWNavigationController.h"

#include <algorithm>

#include "UIKit/KVTargetAction.h"
#include "LWR3/LWUIAdditionalLogger.h"
#include "LWRouter/UIViewController+LWControllerTree.h"

#define LWTRANSITION_LOG(level, ...)                                                                             \
    LWUIAdditionalLogger::logWithLevel(level, "LWControllerRouter/Controller/LWNavigationTransitionAnimator", __LINE__, \
                                       "LWUI", __VA_ARGS__)

namespace {
const SEL kPanAction = "panGestureHandlerReceive:";
constexpr CGFloat kParallax = -40;

CGFloat mainScreenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

bool isPortrait() {
    const auto o = UIApplication::statusBarOrientation();
    return o == UIInterfaceOrientation::Portrait || o == UIInterfaceOrientation::PortraitUpsideDown;
}
bool isLandscape() {
    const auto o = UIApplication::statusBarOrientation();
    return o == UIInterfaceOrientation::LandscapeLeft || o == UIInterfaceOrientation::LandscapeRight;
}

// A cached animator is reused while it is of the class (or a subclass).
std::shared_ptr<UIViewControllerAnimatedTransitioning> animatorOfClass(
    objc::Class* cls, std::shared_ptr<UIViewControllerAnimatedTransitioning>& cache) {
    if (!cls) return nullptr;
    if (auto object = std::dynamic_pointer_cast<NSObject>(cache); object && object->isa()->isSubclassOfClass(cls))
        return cache;
    cache = std::dynamic_pointer_cast<UIViewControllerAnimatedTransitioning>(cls->createInstance());
    return cache;
}
}  // namespace

OBJC_REGISTER(LWNavigationController);
OBJC_REGISTER(LWNavigationPanGestureHandler, [](objc::Class* c) {
    c->addInstanceMethod(kPanAction, objc::IMP::of<UIActionSig>([](NSObject* self, const id& sender) {
        auto* handler = dynamic_cast<LWNavigationPanGestureHandler*>(self);
        auto* pan = dynamic_cast<UIPanGestureRecognizer*>(sender.get());
        if (handler && pan) handler->panGestureHandlerReceive(pan);
    }));
});
OBJC_REGISTER(LWNavigationSystemPanGestureHandler);
OBJC_REGISTER(LWPercentDrivenInteractiveTransition);
OBJC_REGISTER(LWNavigationTransitionAnimator);
OBJC_REGISTER(LWNavigationCustomTransitionDelegate);
OBJC_REGISTER(LWNavigationSystemTransitionDelegate);

// ================================================================== navigation controller

LWNavigationController::LWNavigationController(const std::shared_ptr<UIViewController>& rootViewController,
                                               objc::Class* delegateClass)
    : UINavigationController(rootViewController), delegateClass_(delegateClass) {}

std::shared_ptr<LWNavigationController> LWNavigationController::initWithRootViewController(
    const std::shared_ptr<UIViewController>& rootViewController, objc::Class* delegateClass) {
    auto nav = std::make_shared<LWNavigationController>(rootViewController, delegateClass);
    nav->makeNavigationDelegateIfNeeded();
    return nav;
}

void LWNavigationController::makeNavigationDelegateIfNeeded() {
    if (navigationDelegate_ || makingDelegate_) return;
    auto self = std::dynamic_pointer_cast<LWNavigationController>(weak_from_this().lock());
    if (!self) return;  // still being constructed
    makingDelegate_ = true;
    auto make = [&](objc::Class* cls) -> id { return cls ? cls->createInstance() : nullptr; };
    id object = make(delegateClass_);
    if (!std::dynamic_pointer_cast<UINavigationControllerDelegate>(object))
        object = make(LWNavigationCustomTransitionDelegate::class_());
    if (auto init = std::dynamic_pointer_cast<LWNavigationDelegateInitProtocol>(object))
        init->initWithParentViewController(self);
    makingDelegate_ = false;
    setNavigationDelegate(std::dynamic_pointer_cast<UINavigationControllerDelegate>(object));
}

std::shared_ptr<UINavigationControllerDelegate> LWNavigationController::navigationDelegate() {
    makeNavigationDelegateIfNeeded();
    return navigationDelegate_;
}

void LWNavigationController::setNavigationDelegate(const std::shared_ptr<UINavigationControllerDelegate>& delegate) {
    navigationDelegate_ = delegate;
    setDelegate(delegate);
    if (isViewLoaded())
        if (auto init = std::dynamic_pointer_cast<LWNavigationDelegateInitProtocol>(delegate)) init->navigationViewDidLoad();
}

void LWNavigationController::viewDidLoad() {
    UINavigationController::viewDidLoad();
    makeNavigationDelegateIfNeeded();
    if (auto init = std::dynamic_pointer_cast<LWNavigationDelegateInitProtocol>(navigationDelegate_))
        init->navigationViewDidLoad();
}

// ================================================================== pan handler

void LWNavigationPanGestureHandler::setUp(const std::shared_ptr<UINavigationController>& navigationController,
                                          const std::shared_ptr<LWNavigationGestureHandlerDelegate>& delegate) {
    navigationViewController_ = navigationController;
    gestureHandlerDelegate_ = delegate;
    auto self = std::static_pointer_cast<LWNavigationPanGestureHandler>(shared_from_this());
    recognizer_ = std::make_shared<UIPanGestureRecognizer>(self, kPanAction);
    recognizer_->setDelegate(self);
    attachToNavigationView();
}

void LWNavigationPanGestureHandler::attachToNavigationView() {
    if (attached_) return;
    auto nav = navigationViewController();
    if (!nav || !nav->isViewLoaded()) return;
    attached_ = true;
    nav->view()->addGestureRecognizer(recognizer_);
}

std::shared_ptr<UIViewController> LWNavigationPanGestureHandler::topmostConformedViewController() const {
    auto nav = navigationViewController();
    std::shared_ptr<UIViewController> found;
    for (auto current = nav ? nav->topViewController() : nullptr; current; current = lw_currentChildViewController(current))
        if (std::dynamic_pointer_cast<LWNavigationBackPanGestureProtocol>(current)) found = current;
    return found;
}

bool LWNavigationPanGestureHandler::gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer) {
    simultaneouslyScrollView_.reset();
    auto nav = navigationViewController();
    auto* pan = dynamic_cast<UIPanGestureRecognizer*>(recognizer);
    if (!nav || !pan || nav->viewControllers().size() < 2) return false;
    if (!isPortrait()) return false;
    if (auto page = std::dynamic_pointer_cast<LWNavigationBackPanGestureProtocol>(topmostConformedViewController()))
        if (!page->navigationControllerBackPanGestureRecognizerShouldBegin(pan)) return false;
    if (maxAllowedSlideDistanceToLeftEdge_ > 0) {
        // Where the finger went down: the pan only begins after some movement.
        auto view = recognizer->view();
        const CGFloat x = recognizer->locationInView(view.get()).x - pan->translationInView(view.get()).x;
        if (x > maxAllowedSlideDistanceToLeftEdge_) return false;
    }
    return pan->velocityInView(nav->view().get()).x > 0;
}

bool LWNavigationPanGestureHandler::gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
    UIGestureRecognizer* recognizer, UIGestureRecognizer* other) {
    if (bPanning_ || simultaneouslyScrollView_.lock()) return false;
    auto* pan = dynamic_cast<UIPanGestureRecognizer*>(recognizer);
    auto* otherPan = dynamic_cast<UIPanGestureRecognizer*>(other);
    if (!pan || !otherPan || isLandscape()) return false;
    auto scrollView = std::dynamic_pointer_cast<UIScrollView>(other->view());
    if (!scrollView) return false;
    simultaneouslyScrollView_ = scrollView;
    if (auto page = std::dynamic_pointer_cast<LWNavigationBackPanGestureProtocol>(topmostConformedViewController())) {
        if (!page->navigationControllerBackPanGestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(pan, other)) {
            simultaneouslyScrollView_.reset();
            simultaneouslyScrollViewEnable_ = true;
            return false;
        }
    }
    if (scrollView->contentOffset().x != 0) {
        simultaneouslyScrollViewEnable_ = true;
        simultaneouslyScrollView_.reset();
        return false;
    }
    if (otherPan->translationInView(other->view().get()).x > 0) {
        simultaneouslyScrollViewEnable_ = false;
        return true;
    }
    simultaneouslyScrollViewEnable_ = true;
    simultaneouslyScrollView_.reset();
    return false;
}

void LWNavigationPanGestureHandler::panGestureHandlerReceive(UIPanGestureRecognizer* recognizer) {
    auto keep = shared_from_this();
    switch (recognizer->state()) {
    case UIGestureRecognizerState::Began: panGestureHandlerReceiveBegin(recognizer); break;
    case UIGestureRecognizerState::Changed: panGestureHandlerReceiveChanged(recognizer); break;
    case UIGestureRecognizerState::Ended:
        panGestureHandlerReceiveEndedIsCanceled(recognizer, isCancelTransitionWhenGestureEnded(recognizer));
        break;
    case UIGestureRecognizerState::Cancelled:
    case UIGestureRecognizerState::Failed: panGestureHandlerReceiveEndedIsCanceled(recognizer, true); break;
    default: break;
    }
}

void LWNavigationPanGestureHandler::panGestureHandlerReceiveBegin(UIPanGestureRecognizer* recognizer) {
    if (auto page = std::dynamic_pointer_cast<LWNavigationBackPanGestureProtocol>(topmostConformedViewController()))
        page->navigationControllerBackPanGestureRecognizerBegin(recognizer);
    auto nav = navigationViewController();
    if (!nav) return;
    const auto& view = nav->view();
    if (recognizer->velocityInView(view.get()).x <= 0) return;
    bPanning_ = true;
    startPanPosition_ = recognizer->locationInView(view.get());
    pinImageSetContentScrollView();
    if (auto d = gestureHandlerDelegate()) d->navigationControllerPanGestureBegin(nav.get(), recognizer);
}

void LWNavigationPanGestureHandler::panGestureHandlerReceiveChanged(UIPanGestureRecognizer* recognizer) {
    auto nav = navigationViewController();
    if (auto d = gestureHandlerDelegate(); d && nav) d->navigationControllerPanGestureChanged(nav.get(), recognizer);
}

bool LWNavigationPanGestureHandler::isCancelTransitionWhenGestureEnded(UIPanGestureRecognizer* recognizer) {
    auto nav = navigationViewController();
    if (!nav) return true;
    const auto& view = nav->view();
    const CGFloat v = recognizer->velocityInView(view.get()).x;
    const CGFloat x = recognizer->locationInView(view.get()).x;
    const CGFloat width = view->frame().size.width;
    if (v > 500) return false;
    if (x - startPanPosition_.x <= width / 6) return true;
    return v < -60;
}

void LWNavigationPanGestureHandler::panGestureHandlerReceiveEndedIsCanceled(UIPanGestureRecognizer* recognizer,
                                                                            bool canceled) {
    if (auto page = std::dynamic_pointer_cast<LWNavigationBackPanGestureProtocol>(topmostConformedViewController()))
        page->navigationControllerBackPanGestureHandlerReceiveEndedIsCanceled(recognizer, canceled);
    bPanning_ = false;
    enableScrollViewAfterGestureRecognize();
    auto nav = navigationViewController();
    if (auto d = gestureHandlerDelegate(); d && nav) d->navigationControllerPanGestureEndedIsCanceled(nav.get(), recognizer, canceled);
}

void LWNavigationPanGestureHandler::pinImageSetContentScrollView() {
    if (auto scrollView = simultaneouslyScrollView_.lock(); scrollView && !simultaneouslyScrollViewEnable_)
        scrollView->setScrollEnabled(false);
}

void LWNavigationPanGestureHandler::enableScrollViewAfterGestureRecognize() {
    if (auto scrollView = simultaneouslyScrollView_.lock()) scrollView->setScrollEnabled(true);
    simultaneouslyScrollView_.reset();
}

// ------------------------------------------------------------ system handler

void LWNavigationSystemPanGestureHandler::setUp(const std::shared_ptr<UINavigationController>& navigationController,
                                                const std::shared_ptr<LWNavigationGestureHandlerDelegate>& delegate) {
    LWNavigationPanGestureHandler::setUp(navigationController, delegate);
    if (!navigationController) return;
    const auto& builtIn = navigationController->interactivePopGestureRecognizer();
    builtIn->setEnabled(false);
    auto targets = builtIn->targets();
    if (!targets.empty()) systemTarget_ = targets.front().target.lock();
    systemSelector_ = "handleNavigationTransition:";
}

void LWNavigationSystemPanGestureHandler::panGestureHandlerReceive(UIPanGestureRecognizer* recognizer) {
    auto keep = shared_from_this();
    LWNavigationPanGestureHandler::panGestureHandlerReceive(recognizer);
    if (systemTarget_ && systemTarget_->respondsToSelector(systemSelector_)) {
        id sender = std::static_pointer_cast<NSObject>(recognizer->shared_from_this());
        objc::send<UIActionSig>(systemTarget_, systemSelector_, sender);
    }
}

// ================================================================== shadow, animator, interactive pop

void LWNavigationApplyPageShadow(const std::shared_ptr<UIView>& view) {
    if (!view) return;
    const auto& layer = view->layer();
    layer->setShadowOpacity(0.3f);
    layer->setCornerRadius(4);
    layer->setShadowOffset(CGSizeZero);
    layer->setShadowRadius(4);
    layer->setShadowPath(CGPathCreateWithRect(view->bounds(), nullptr));
}

void LWNavigationTransitionAnimator::animateTransition(const UIViewControllerContextTransitioningPtr& context) {
    auto container = context->containerView();
    auto from = context->viewForKey(UITransitionContextFromViewKey);
    auto to = context->viewForKey(UITransitionContextToViewKey);
    if (!container || !from || !to) {
        context->completeTransition(!context->transitionWasCancelled());
        return;
    }
    container->addSubview(to);
    container->addSubview(from);
    LWNavigationApplyPageShadow(from);
    from->setTransform(CGAffineTransformIdentity);
    to->setTransform(CGAffineTransformMakeTranslation(kParallax, 0));
    LWTRANSITION_LOG(2, "animateTransition start");
    const CGFloat width = mainScreenWidth();
    UIView::animateWithDuration(
        transitionDuration(context), 0, 0,
        [&] {
            from->setTransform(CGAffineTransformMakeTranslation(width, 0));
            to->setTransform(CGAffineTransformIdentity);
        },
        [context, from, to](bool finished) {
            LWTRANSITION_LOG(2, "animateTransition complete :%d", finished ? 1 : 0);
            to->setTransform(CGAffineTransformIdentity);
            // The popped page's view may be reused (a cancelled pop): leave it unmoved.
            from->setTransform(CGAffineTransformIdentity);
            context->completeTransition(!context->transitionWasCancelled());
        });
}

void LWPercentDrivenInteractiveTransition::startInteractiveTransition(const UIViewControllerContextTransitioningPtr& context) {
    if (transitionContext() != context) kvAttachContext(context);
    if (!context) return;
    auto container = context->containerView();
    auto from = context->viewForKey(UITransitionContextFromViewKey);
    auto to = context->viewForKey(UITransitionContextToViewKey);
    if (container && to) container->addSubview(to);
    if (container && from) container->addSubview(from);
    LWNavigationApplyPageShadow(from);
}

void LWPercentDrivenInteractiveTransition::updateInteractiveTransition(CGFloat p) {
    UIPercentDrivenInteractiveTransition::updateInteractiveTransition(p);
    auto context = transitionContext();
    if (!context) return;
    if (auto to = context->viewForKey(UITransitionContextToViewKey))
        to->setTransform(CGAffineTransformMakeTranslation((1 - p) * kParallax, 0));
    if (auto from = context->viewForKey(UITransitionContextFromViewKey))
        from->setTransform(CGAffineTransformMakeTranslation(mainScreenWidth() * p, 0));
}

void LWPercentDrivenInteractiveTransition::finishInteractiveTransition() {
    auto context = transitionContext();
    if (context) {
        auto container = context->containerView();
        auto from = context->viewForKey(UITransitionContextFromViewKey);
        auto to = context->viewForKey(UITransitionContextToViewKey);
        const CGFloat width = mainScreenWidth();
        UIView::animateWithDuration(
            (1 - percentComplete()) * animationDuration(), 0, 0,
            [&] {
                if (from) from->setTransform(CGAffineTransformMakeTranslation(width, 0));
                if (to) to->setTransform(CGAffineTransformIdentity);
            },
            [context, container, from, to](bool) {
                if (from) from->setTransform(CGAffineTransformIdentity);
                if (container && from) container->addSubview(from);
                if (container && to) container->addSubview(to);
                context->completeTransition(!context->transitionWasCancelled());
            });
    }
    UIPercentDrivenInteractiveTransition::finishInteractiveTransition();
}

void LWPercentDrivenInteractiveTransition::cancelInteractiveTransition() {
    auto context = transitionContext();
    if (context) {
        auto from = context->viewForKey(UITransitionContextFromViewKey);
        auto to = context->viewForKey(UITransitionContextToViewKey);
        UIView::animateWithDuration(
            (1 - percentComplete()) * animationDuration(), 0, 0,
            [&] {
                if (from) from->setTransform(CGAffineTransformIdentity);
                if (to) to->setTransform(CGAffineTransformMakeTranslation(kParallax, 0));
            },
            [context, to](bool) {
                if (to) to->setTransform(CGAffineTransformIdentity);
                context->completeTransition(!context->transitionWasCancelled());
            });
    }
    UIPercentDrivenInteractiveTransition::cancelInteractiveTransition();
}

// ================================================================== custom delegate

namespace {
LWNavigationCustomTransitionDelegate::GlobalSlots& customGlobalSlots() {
    static LWNavigationCustomTransitionDelegate::GlobalSlots slots;
    return slots;
}
LWNavigationCustomTransitionDelegate::GlobalSlots& systemGlobalSlots() {
    static LWNavigationCustomTransitionDelegate::GlobalSlots slots;
    return slots;
}
}  // namespace

LWNavigationCustomTransitionDelegate::GlobalSlots& LWNavigationCustomTransitionDelegate::globalSlots() const {
    return customGlobalSlots();
}

#define LW_DEFINE_GLOBAL_SLOT(Owner, Slots, getter, setter, field)         \
    objc::Class* Owner::getter() { return Slots().field; }                  \
    void Owner::setter(objc::Class* cls) { Slots().field = cls; }
#define LW_DEFINE_GLOBAL_SLOTS(Owner, Slots)                                                                  \
    LW_DEFINE_GLOBAL_SLOT(Owner, Slots, popHitTransitionClassGlobal, setPopHitTransitionClassGlobal, popHit)   \
    LW_DEFINE_GLOBAL_SLOT(Owner, Slots, popInteractiveTransitionClassGlobal, setPopInteractiveTransitionClassGlobal, \
                          popInteractive)                                                                      \
    LW_DEFINE_GLOBAL_SLOT(Owner, Slots, pushTransitionClassGlobal, setPushTransitionClassGlobal, push)         \
    LW_DEFINE_GLOBAL_SLOT(Owner, Slots, interactiveTransitionClassGlobal, setInteractiveTransitionClassGlobal, \
                          interactive)
LW_DEFINE_GLOBAL_SLOTS(LWNavigationCustomTransitionDelegate, customGlobalSlots)
LW_DEFINE_GLOBAL_SLOTS(LWNavigationSystemTransitionDelegate, systemGlobalSlots)
objc::Class* LWNavigationCustomTransitionDelegate::defaultHandlerClass() const {
    return LWNavigationPanGestureHandler::class_();
}

void LWNavigationCustomTransitionDelegate::initWithParentViewControllerGestureHandler(
    const std::shared_ptr<UINavigationController>& navigationController, objc::Class* handlerClass) {
    navigationViewController_ = navigationController;
    popHitTransitionClass_ = nullptr;
    popInteractiveTransitionClass_ = LWNavigationTransitionAnimator::class_();
    pushTransitionClass_ = nullptr;
    interactiveTransitionClass_ = LWPercentDrivenInteractiveTransition::class_();
    auto handler = std::dynamic_pointer_cast<LWNavigationPanGestureHandler>(
        (handlerClass ? handlerClass : defaultHandlerClass())->createInstance());
    if (!handler) handler = std::make_shared<LWNavigationPanGestureHandler>();
    handler->setUp(navigationController, std::dynamic_pointer_cast<LWNavigationGestureHandlerDelegate>(shared_from_this()));
    gestureHandler_ = handler;
}

void LWNavigationCustomTransitionDelegate::navigationViewDidLoad() {
    if (gestureHandler_) gestureHandler_->attachToNavigationView();
}

void LWNavigationCustomTransitionDelegate::setPopHitTransitionClass(objc::Class* cls) {
    popHitTransitionClass_ = cls;
    hitPopAnimator_.reset();
}
void LWNavigationCustomTransitionDelegate::setPopInteractiveTransitionClass(objc::Class* cls) {
    popInteractiveTransitionClass_ = cls;
    interactionPopAnimator_.reset();
}
void LWNavigationCustomTransitionDelegate::setPushTransitionClass(objc::Class* cls) {
    pushTransitionClass_ = cls;
    pushAnimator_.reset();
}
void LWNavigationCustomTransitionDelegate::setInteractiveTransitionClass(objc::Class* cls) {
    interactiveTransitionClass_ = cls;
    interactionController_.reset();
}

float LWNavigationCustomTransitionDelegate::maxAllowedSlideDistanceToLeftEdge() const {
    return gestureHandler_ ? gestureHandler_->maxAllowedSlideDistanceToLeftEdge() : 0;
}
void LWNavigationCustomTransitionDelegate::setMaxAllowedSlideDistanceToLeftEdge(float distance) {
    if (gestureHandler_) gestureHandler_->setMaxAllowedSlideDistanceToLeftEdge(distance);
}

std::shared_ptr<UIPercentDrivenInteractiveTransition> LWNavigationCustomTransitionDelegate::makeInteractionController() const {
    objc::Class* cls = globalSlots().interactive ? globalSlots().interactive : interactiveTransitionClass_;
    return cls ? std::dynamic_pointer_cast<UIPercentDrivenInteractiveTransition>(cls->createInstance()) : nullptr;
}

void LWNavigationCustomTransitionDelegate::beginInteraction(UINavigationController* navigationController) {
    if (!interactionController_) interactionController_ = makeInteractionController();
    navigationController->popViewControllerAnimated(true);
}

void LWNavigationCustomTransitionDelegate::navigationControllerPanGestureBegin(UINavigationController* navigationController,
                                                                              UIPanGestureRecognizer*) {
    auto keep = shared_from_this();
    beginInteraction(navigationController);
}

void LWNavigationCustomTransitionDelegate::navigationControllerPanGestureChanged(UINavigationController* navigationController,
                                                                                UIPanGestureRecognizer* recognizer) {
    if (!interactionController_) return;
    const CGFloat width = mainScreenWidth();
    const CGFloat translation = recognizer->translationInView(navigationController->view().get()).x;
    interactionController_->updateInteractiveTransition(std::clamp<CGFloat>(width > 0 ? translation / width : 0, 0, 1));
}

void LWNavigationCustomTransitionDelegate::navigationControllerPanGestureEndedIsCanceled(UINavigationController*,
                                                                                        UIPanGestureRecognizer*,
                                                                                        bool canceled) {
    auto keep = shared_from_this();
    auto interaction = std::move(interactionController_);
    interactionController_.reset();
    if (!interaction) return;
    if (canceled) interaction->cancelInteractiveTransition();
    else interaction->finishInteractiveTransition();
}

std::shared_ptr<UIViewControllerAnimatedTransitioning>
LWNavigationCustomTransitionDelegate::navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
    UINavigationController*, UINavigationControllerOperation operation, const std::shared_ptr<UIViewController>&,
    const std::shared_ptr<UIViewController>&) {
    const auto& slots = globalSlots();
    switch (operation) {
    case UINavigationControllerOperation::Push:
        return animatorOfClass(slots.push ? slots.push : pushTransitionClass_, pushAnimator_);
    case UINavigationControllerOperation::Pop:
        if (gestureHandler_ && gestureHandler_->bPanning())
            return animatorOfClass(slots.popInteractive ? slots.popInteractive : popInteractiveTransitionClass_,
                                   interactionPopAnimator_);
        return animatorOfClass(slots.popHit ? slots.popHit : popHitTransitionClass_, hitPopAnimator_);
    default: return nullptr;
    }
}

std::shared_ptr<UIViewControllerInteractiveTransitioning>
LWNavigationCustomTransitionDelegate::navigationControllerInteractionControllerForAnimationController(
    UINavigationController*, const std::shared_ptr<UIViewControllerAnimatedTransitioning>&) {
    return interactionController_;
}

// ================================================================== system delegate

LWNavigationCustomTransitionDelegate::GlobalSlots& LWNavigationSystemTransitionDelegate::globalSlots() const {
    return systemGlobalSlots();
}

objc::Class* LWNavigationSystemTransitionDelegate::defaultHandlerClass() const {
    return LWNavigationSystemPanGestureHandler::class_();
}

void LWNavigationSystemTransitionDelegate::initWithParentViewControllerGestureHandler(
    const std::shared_ptr<UINavigationController>& navigationController, objc::Class* handlerClass) {
    LWNavigationCustomTransitionDelegate::initWithParentViewControllerGestureHandler(navigationController, handlerClass);
    popHitTransitionClass_ = nullptr;
    popInteractiveTransitionClass_ = nullptr;
    pushTransitionClass_ = nullptr;
    interactiveTransitionClass_ = nullptr;
}

void LWNavigationSystemTransitionDelegate::beginInteraction(UINavigationController*) {
    // The platform's own pop runs the swipe; an interaction controller only
    // when a class is configured.
    if (!interactionController_) interactionController_ = makeInteractionController();
}

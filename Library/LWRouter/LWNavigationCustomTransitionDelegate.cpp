/*
 * Picks the animators for push and pop and lets a pan drive the pop. When the pan begins, an
 * interaction controller is made and the pop started; the navigation controller then asks this
 * delegate for both the animator and that interaction controller. Pan changes become progress from
 * 0 to 1, and the end of the pan finishes or cancels the pop. Classes in globalSlots() take
 * precedence over those set on the delegate, and a null animator leaves the transition to the
 * platform.
 */
#include "LWRouter/LWNavigationCustomTransitionDelegate.h"

#include <algorithm>

#include "LWRouter/LWNavigationPageSlide.h"
#include "LWRouter/LWNavigationTransitionAnimator.h"
#include "LWRouter/LWPercentDrivenInteractiveTransition.h"

namespace {
// A cached animator is reused while it is of the class (or a subclass).
std::shared_ptr<UIViewControllerAnimatedTransitioning> animatorOfClass(
    objc::Class* cls, std::shared_ptr<UIViewControllerAnimatedTransitioning>& cache) {
    // Leaves the cache alone, so an animator made earlier can serve again once a class is set.
    if (!cls) return nullptr;
    // Testing the class on each request lets a changed global slot take effect without a reset,
    // unless the cached object is of a subclass of the new class.
    if (auto object = std::dynamic_pointer_cast<NSObject>(cache); object && object->isa()->isSubclassOfClass(cls))
        return cache;
    cache = std::dynamic_pointer_cast<UIViewControllerAnimatedTransitioning>(cls->createInstance());
    return cache;
}
}  // namespace

OBJC_REGISTER(LWNavigationCustomTransitionDelegate);

objc::Class* LWNavigationCustomTransitionDelegate::defaultHandlerClass() const {
    return LWNavigationPanGestureHandler::class_();
}

// Must run on an object owned by a shared_ptr, as shared_from_this() throws otherwise. It
// overwrites the four transition classes, so custom ones have to be set afterwards.
void LWNavigationCustomTransitionDelegate::initWithParentViewControllerGestureHandler(
    const std::shared_ptr<UINavigationController>& navigationController, objc::Class* handlerClass) {
    navigationViewController_ = navigationController;
    // Null here and for push means the platform's own transition; by default only the pop driven
    // by a pan has a custom animator.
    popHitTransitionClass_ = nullptr;
    popInteractiveTransitionClass_ = LWNavigationTransitionAnimator::class_();
    pushTransitionClass_ = nullptr;
    interactiveTransitionClass_ = LWPercentDrivenInteractiveTransition::class_();
    auto handler = std::dynamic_pointer_cast<LWNavigationPanGestureHandler>(
        (handlerClass ? handlerClass : defaultHandlerClass())->createInstance());
    // A handler class of the wrong type falls back to the standard handler, so gestureHandler_ is
    // set after this call.
    if (!handler) handler = std::make_shared<LWNavigationPanGestureHandler>();
    handler->setUp(navigationController, std::dynamic_pointer_cast<LWNavigationGestureHandlerDelegate>(shared_from_this()));
    gestureHandler_ = handler;
}

void LWNavigationCustomTransitionDelegate::navigationViewDidLoad() {
    // There is no handler until the setup above has run, hence the test.
    if (gestureHandler_) gestureHandler_->attachToNavigationView();
}

void LWNavigationCustomTransitionDelegate::setPopHitTransitionClass(objc::Class* cls) {
    popHitTransitionClass_ = cls;
    // Dropping the cached animator makes the new class count even if the old object is of a
    // subclass, which animatorOfClass would go on using.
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

// The distance lives in the handler: before setup it reads as 0, and a value set then is dropped.
float LWNavigationCustomTransitionDelegate::maxAllowedSlideDistanceToLeftEdge() const {
    return gestureHandler_ ? gestureHandler_->maxAllowedSlideDistanceToLeftEdge() : 0;
}
void LWNavigationCustomTransitionDelegate::setMaxAllowedSlideDistanceToLeftEdge(float distance) {
    if (gestureHandler_) gestureHandler_->setMaxAllowedSlideDistanceToLeftEdge(distance);
}

// Null, from a missing or unsuitable class, leaves the pop without interaction, and later pan
// changes and the end of the pan are ignored.
std::shared_ptr<UIPercentDrivenInteractiveTransition> LWNavigationCustomTransitionDelegate::makeInteractionController() const {
    objc::Class* cls = globalSlots().interactive ? globalSlots().interactive : interactiveTransitionClass_;
    return cls ? std::dynamic_pointer_cast<UIPercentDrivenInteractiveTransition>(cls->createInstance()) : nullptr;
}

void LWNavigationCustomTransitionDelegate::beginInteraction(UINavigationController* navigationController) {
    // Must precede the pop, during which the navigation controller can ask for the interaction
    // controller; made later, it would not be found.
    if (!interactionController_) interactionController_ = makeInteractionController();
    navigationController->popViewControllerAnimated(true);
}

void LWNavigationCustomTransitionDelegate::navigationControllerPanGestureBegin(UINavigationController* navigationController,
                                                                              UIPanGestureRecognizer*) {
    // The pop can run code that releases the navigation controller and, with it, this delegate;
    // the local reference keeps the object alive until the method returns.
    auto keep = shared_from_this();
    beginInteraction(navigationController);
}

void LWNavigationCustomTransitionDelegate::navigationControllerPanGestureChanged(UINavigationController* navigationController,
                                                                                UIPanGestureRecognizer* recognizer) {
    if (!interactionController_) return;
    const CGFloat width = LWNavigationSlideWidth();
    const CGFloat translation = recognizer->translationInView(navigationController->view().get()).x;
    // With a width of 320, a translation of 80 gives 0.25, -40 gives 0 and 400 gives 1. A width of
    // 0 counts as no progress instead of dividing by zero.
    interactionController_->updateInteractiveTransition(std::clamp<CGFloat>(width > 0 ? translation / width : 0, 0, 1));
}

void LWNavigationCustomTransitionDelegate::navigationControllerPanGestureEndedIsCanceled(UINavigationController*,
                                                                                        UIPanGestureRecognizer*,
                                                                                        bool canceled) {
    auto keep = shared_from_this();
    // The member is emptied before the transition ends, so a navigation started from a completion
    // callback is not handed the old interaction controller.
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
        // The handler must already report bPanning when it announces the start of the pan, since
        // the pop begins within that call. Each kind of pop has its own cache, so switching
        // between them does not discard animators.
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
    // Null outside a pan, which makes the platform play the animation straight through.
    return interactionController_;
}

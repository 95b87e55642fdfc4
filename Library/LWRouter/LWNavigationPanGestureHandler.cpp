/*
 * Turns one pan recogniser on the navigation view into begin, changed and ended calls to a
 * navigation delegate. The recogniser asks whether it may begin and whether it may share the touch
 * with a scroll view; after that its action dispatches on the state. The scroll view accepted for
 * sharing is remembered weakly, switched off when the swipe begins and switched on again when it
 * ends. Pages that adopt LWNavigationBackPanGestureProtocol can refuse either request, and they
 * hear of the begin and the end before the delegate does.
 */
#include "LWRouter/LWNavigationPanGestureHandler.h"

#include "LWRouter/UIViewController+LWControllerTree.h"
#include "UIKit/KVTargetAction.h"

namespace {
const SEL kPanAction = "panGestureHandlerReceive:";

// Not the opposite of isLandscape: an unknown orientation is neither, so
// gestureRecognizerShouldBegin refuses it while the simultaneous check lets it through.
bool isPortrait() {
    const auto o = UIApplication::statusBarOrientation();
    return o == UIInterfaceOrientation::Portrait || o == UIInterfaceOrientation::PortraitUpsideDown;
}
bool isLandscape() {
    const auto o = UIApplication::statusBarOrientation();
    return o == UIInterfaceOrientation::LandscapeLeft || o == UIInterfaceOrientation::LandscapeRight;
}
}  // namespace

// Binds the action selector to a virtual call, so a subclass's panGestureHandlerReceive gets the
// event. A sender that is not a pan recogniser is ignored.
OBJC_REGISTER(LWNavigationPanGestureHandler, [](objc::Class* c) {
    c->addInstanceMethod(kPanAction, objc::IMP::of<UIActionSig>([](NSObject* self, const id& sender) {
        auto* handler = dynamic_cast<LWNavigationPanGestureHandler*>(self);
        auto* pan = dynamic_cast<UIPanGestureRecognizer*>(sender.get());
        if (handler && pan) handler->panGestureHandlerReceive(pan);
    }));
});

void LWNavigationPanGestureHandler::setUp(const std::shared_ptr<UINavigationController>& navigationController,
                                          const std::shared_ptr<LWNavigationGestureHandlerDelegate>& delegate) {
    navigationViewController_ = navigationController;
    gestureHandlerDelegate_ = delegate;
    // shared_from_this needs a shared_ptr that already owns the handler, so this work cannot move
    // into the constructor; initWithNavigationController creates the object first.
    auto self = std::static_pointer_cast<LWNavigationPanGestureHandler>(shared_from_this());
    recognizer_ = std::make_shared<UIPanGestureRecognizer>(self, kPanAction);
    recognizer_->setDelegate(self);
    attachToNavigationView();
}

void LWNavigationPanGestureHandler::attachToNavigationView() {
    if (attached_) return;
    auto nav = navigationViewController();
    // Asking isViewLoaded first avoids forcing the view to load. attached_ is still false here, so
    // a later call can try again.
    if (!nav || !nav->isViewLoaded()) return;
    attached_ = true;
    nav->view()->addGestureRecognizer(recognizer_);
}

std::shared_ptr<UIViewController> LWNavigationPanGestureHandler::topmostConformedViewController() const {
    auto nav = navigationViewController();
    std::shared_ptr<UIViewController> found;
    // A later match overwrites an earlier one. If the top page and its grandchild adopt the hooks
    // but the child between them does not, the grandchild is returned.
    for (auto current = nav ? nav->topViewController() : nullptr; current; current = lw_currentChildViewController(current))
        if (std::dynamic_pointer_cast<LWNavigationBackPanGestureProtocol>(current)) found = current;
    return found;
}

bool LWNavigationPanGestureHandler::gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer) {
    // A scroll view remembered from an earlier touch would make the simultaneous check refuse at
    // once.
    simultaneouslyScrollView_.reset();
    auto nav = navigationViewController();
    auto* pan = dynamic_cast<UIPanGestureRecognizer*>(recognizer);
    // With a single page on the stack there is nothing to pop to.
    if (!nav || !pan || nav->viewControllers().size() < 2) return false;
    if (!isPortrait()) return false;
    if (auto page = std::dynamic_pointer_cast<LWNavigationBackPanGestureProtocol>(topmostConformedViewController()))
        if (!page->navigationControllerBackPanGestureRecognizerShouldBegin(pan)) return false;
    // Zero, the default, means the swipe may start anywhere.
    if (maxAllowedSlideDistanceToLeftEdge_ > 0) {
        // Where the finger went down: the pan only begins after some movement.
        auto view = recognizer->view();
        // With the finger at 60 after moving 15, the touch began at 45 and passes a limit of 50,
        // although the current position would not.
        const CGFloat x = recognizer->locationInView(view.get()).x - pan->translationInView(view.get()).x;
        if (x > maxAllowedSlideDistanceToLeftEdge_) return false;
    }
    // Strictly rightward: a purely vertical pan has an x velocity of 0 and is refused.
    return pan->velocityInView(nav->view().get()).x > 0;
}

bool LWNavigationPanGestureHandler::gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
    UIGestureRecognizer* recognizer, UIGestureRecognizer* other) {
    // One scroll view per swipe: once one is accepted, or the swipe is running, further
    // recognisers are refused.
    if (bPanning_ || simultaneouslyScrollView_.lock()) return false;
    auto* pan = dynamic_cast<UIPanGestureRecognizer*>(recognizer);
    auto* otherPan = dynamic_cast<UIPanGestureRecognizer*>(other);
    if (!pan || !otherPan || isLandscape()) return false;
    auto scrollView = std::dynamic_pointer_cast<UIScrollView>(other->view());
    if (!scrollView) return false;
    // Stored before the checks, so each refusal below has to reset it; it stays set only when both
    // gestures may run together.
    simultaneouslyScrollView_ = scrollView;
    if (auto page = std::dynamic_pointer_cast<LWNavigationBackPanGestureProtocol>(topmostConformedViewController())) {
        if (!page->navigationControllerBackPanGestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(pan, other)) {
            simultaneouslyScrollView_.reset();
            simultaneouslyScrollViewEnable_ = true;
            return false;
        }
    }
    // Only a scroll view resting at horizontal offset 0 shares the touch. At offset 30, a
    // rightward drag still has content to scroll back.
    if (scrollView->contentOffset().x != 0) {
        simultaneouslyScrollViewEnable_ = true;
        simultaneouslyScrollView_.reset();
        return false;
    }
    if (otherPan->translationInView(other->view().get()).x > 0) {
        // False tells pinImageSetContentScrollView to stop the scrolling once the swipe begins.
        simultaneouslyScrollViewEnable_ = false;
        return true;
    }
    simultaneouslyScrollViewEnable_ = true;
    simultaneouslyScrollView_.reset();
    return false;
}

void LWNavigationPanGestureHandler::panGestureHandlerReceive(UIPanGestureRecognizer* recognizer) {
    // Keeps the handler alive until this returns, even if a callback drops its last other owner.
    auto keep = shared_from_this();
    switch (recognizer->state()) {
    case UIGestureRecognizerState::Began: panGestureHandlerReceiveBegin(recognizer); break;
    case UIGestureRecognizerState::Changed: panGestureHandlerReceiveChanged(recognizer); break;
    case UIGestureRecognizerState::Ended:
        panGestureHandlerReceiveEndedIsCanceled(recognizer, isCancelTransitionWhenGestureEnded(recognizer));
        break;
    case UIGestureRecognizerState::Cancelled:
    // An interrupted gesture cancels the pop whatever its distance or speed.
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
    // A pan that has stopped moving right ends here: bPanning_ stays false and the delegate gets
    // no begin, though later changed and ended calls still reach it.
    if (recognizer->velocityInView(view.get()).x <= 0) return;
    bPanning_ = true;
    // The release decision measures the travelled distance from this point.
    startPanPosition_ = recognizer->locationInView(view.get());
    pinImageSetContentScrollView();
    if (auto d = gestureHandlerDelegate()) d->navigationControllerPanGestureBegin(nav.get(), recognizer);
}

void LWNavigationPanGestureHandler::panGestureHandlerReceiveChanged(UIPanGestureRecognizer* recognizer) {
    auto nav = navigationViewController();
    if (auto d = gestureHandlerDelegate(); d && nav) d->navigationControllerPanGestureChanged(nav.get(), recognizer);
}

// Speed is tested first, then distance. On a view 390 wide a sixth is 65: a release at velocity
// 600 finishes the pop after any distance, one at 100 after 50 points cancels, and one after 80
// points finishes unless it moves left faster than 60. Exactly 65 points still counts as too
// short.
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
    // Done before the navigation controller and delegate are looked up, so the state and the
    // scroll view are restored even if either is gone.
    bPanning_ = false;
    enableScrollViewAfterGestureRecognize();
    auto nav = navigationViewController();
    if (auto d = gestureHandlerDelegate(); d && nav) d->navigationControllerPanGestureEndedIsCanceled(nav.get(), recognizer, canceled);
}

void LWNavigationPanGestureHandler::pinImageSetContentScrollView() {
    // Without this the content would scroll along with the sliding page.
    if (auto scrollView = simultaneouslyScrollView_.lock(); scrollView && !simultaneouslyScrollViewEnable_)
        scrollView->setScrollEnabled(false);
}

void LWNavigationPanGestureHandler::enableScrollViewAfterGestureRecognize() {
    if (auto scrollView = simultaneouslyScrollView_.lock()) scrollView->setScrollEnabled(true);
    simultaneouslyScrollView_.reset();
}

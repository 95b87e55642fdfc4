// The navigation controller of routed pages and its transitions: a delegate
// object that picks the push and pop animators, and a back-swipe (a pan over
// the whole navigation view) that pops the top page interactively, following
// the finger, with a drop shadow on the page that slides away and a small
// parallax movement of the page below.
//
// Pages take part through the optional hooks of
// LWNavigationBackPanGestureProtocol. Other navigation controllers reuse
// LWNavigationCustomTransitionDelegate as a base class and install their own
// animator classes through its setters.
#pragma once

#include <memory>

#include "UIKit/UIKit.h"

class LWNavigationPanGestureHandler;

// Made by the navigation controller from a class: the navigation delegate
// learns its navigation controller here.
class LWNavigationDelegateInitProtocol {
public:
    virtual ~LWNavigationDelegateInitProtocol() = default;
    virtual void initWithParentViewController(const std::shared_ptr<UINavigationController>& navigationController) = 0;
    // The navigation controller's view has been loaded (gestures go on it).
    virtual void navigationViewDidLoad() {}
};

// Handler -> navigation delegate; all optional.
class LWNavigationGestureHandlerDelegate {
public:
    virtual ~LWNavigationGestureHandlerDelegate() = default;
    virtual void navigationControllerPanGestureBegin(UINavigationController*, UIPanGestureRecognizer*) {}
    virtual void navigationControllerPanGestureChanged(UINavigationController*, UIPanGestureRecognizer*) {}
    virtual void navigationControllerPanGestureEndedIsCanceled(UINavigationController*, UIPanGestureRecognizer*,
                                                               bool canceled) {}
};

// Handler -> page (the topmost controller adopting it); all optional. The
// defaults are the answers of a page that does not implement the hook.
class LWNavigationBackPanGestureProtocol {
public:
    virtual ~LWNavigationBackPanGestureProtocol() = default;
    // NO vetoes the back-swipe.
    virtual bool navigationControllerBackPanGestureRecognizerShouldBegin(UIPanGestureRecognizer*) { return true; }
    virtual void navigationControllerBackPanGestureRecognizerBegin(UIPanGestureRecognizer*) {}
    virtual void navigationControllerBackPanGestureHandlerReceiveEndedIsCanceled(UIPanGestureRecognizer*, bool canceled) {}
    // NO refuses running together with another pan (a scroll view's).
    virtual bool navigationControllerBackPanGestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
        UIPanGestureRecognizer*, UIGestureRecognizer* other) {
        return true;
    }
};

class LWNavigationController : public UINavigationController {
    OBJC_CLASS(LWNavigationController, UINavigationController)
public:
    LWNavigationController() = default;
    // The navigation delegate is made from `delegateClass` (nullptr: the
    // custom transition delegate) as soon as the controller is owned by a
    // shared pointer and first needs it (its view loads, or it is asked for).
    explicit LWNavigationController(const std::shared_ptr<UIViewController>& rootViewController,
                                    objc::Class* delegateClass = nullptr);
    // Makes the controller and its navigation delegate at once.
    static std::shared_ptr<LWNavigationController> initWithRootViewController(
        const std::shared_ptr<UIViewController>& rootViewController, objc::Class* delegateClass = nullptr);

    // Held strongly and installed as the platform delegate.
    std::shared_ptr<UINavigationControllerDelegate> navigationDelegate();
    void setNavigationDelegate(const std::shared_ptr<UINavigationControllerDelegate>& delegate);

    void viewDidLoad() override;

private:
    void makeNavigationDelegateIfNeeded();
    objc::Class* delegateClass_ = nullptr;
    std::shared_ptr<UINavigationControllerDelegate> navigationDelegate_;
    bool makingDelegate_ = false;
};

// The back-swipe: decides when it may start, how it runs together with a
// scroll view, and whether a release finishes or cancels the pop.
class LWNavigationPanGestureHandler : public NSObject,
                                      public UIGestureRecognizerDelegate,
                                      public LWNavigationBackPanGestureProtocol {
    OBJC_CLASS(LWNavigationPanGestureHandler, NSObject)
public:
    LWNavigationPanGestureHandler() = default;
    // Makes the handler and its pan recogniser (target and delegate: the
    // handler); the recogniser goes on the navigation view once it exists.
    template <class H = LWNavigationPanGestureHandler>
    static std::shared_ptr<H> initWithNavigationController(
        const std::shared_ptr<UINavigationController>& navigationController,
        const std::shared_ptr<LWNavigationGestureHandlerDelegate>& delegate) {
        auto handler = std::make_shared<H>();
        handler->setUp(navigationController, delegate);
        return handler;
    }
    virtual void setUp(const std::shared_ptr<UINavigationController>& navigationController,
                       const std::shared_ptr<LWNavigationGestureHandlerDelegate>& delegate);
    // Adds the recogniser to the navigation view (once; when it is loaded).
    virtual void attachToNavigationView();

    // The deepest controller adopting the page hooks on the walk down from
    // the top of the stack through the current children.
    std::shared_ptr<UIViewController> topmostConformedViewController() const;

    bool gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer) override;
    bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(UIGestureRecognizer* recognizer,
                                                                            UIGestureRecognizer* other) override;

    // The recogniser's action.
    virtual void panGestureHandlerReceive(UIPanGestureRecognizer* recognizer);
    virtual void panGestureHandlerReceiveBegin(UIPanGestureRecognizer* recognizer);
    virtual void panGestureHandlerReceiveChanged(UIPanGestureRecognizer* recognizer);
    virtual bool isCancelTransitionWhenGestureEnded(UIPanGestureRecognizer* recognizer);
    virtual void panGestureHandlerReceiveEndedIsCanceled(UIPanGestureRecognizer* recognizer, bool canceled);
    void pinImageSetContentScrollView();
    void enableScrollViewAfterGestureRecognize();

    bool bPanning() const { return bPanning_; }
    bool simultaneouslyScrollViewEnable() const { return simultaneouslyScrollViewEnable_; }
    float maxAllowedSlideDistanceToLeftEdge() const { return maxAllowedSlideDistanceToLeftEdge_; }
    void setMaxAllowedSlideDistanceToLeftEdge(float distance) { maxAllowedSlideDistanceToLeftEdge_ = distance; }
    std::shared_ptr<UINavigationController> navigationViewController() const { return navigationViewController_.lock(); }
    std::shared_ptr<LWNavigationGestureHandlerDelegate> gestureHandlerDelegate() const { return gestureHandlerDelegate_.lock(); }
    std::shared_ptr<UIScrollView> simultaneouslyScrollView() const { return simultaneouslyScrollView_.lock(); }
    CGPoint startPanPosition() const { return startPanPosition_; }
    const std::shared_ptr<UIPanGestureRecognizer>& panGestureRecognizer() const { return recognizer_; }

protected:
    bool bPanning_ = false;
    bool simultaneouslyScrollViewEnable_ = false;
    float maxAllowedSlideDistanceToLeftEdge_ = 0;
    std::weak_ptr<UINavigationController> navigationViewController_;
    std::weak_ptr<LWNavigationGestureHandlerDelegate> gestureHandlerDelegate_;
    std::weak_ptr<UIScrollView> simultaneouslyScrollView_;
    CGPoint startPanPosition_{};
    std::shared_ptr<UIPanGestureRecognizer> recognizer_;
    bool attached_ = false;
};

// Keeps the platform's own interactive pop: every gesture event is handled
// as by the base handler and then passed to the built-in back-swipe's target.
class LWNavigationSystemPanGestureHandler : public LWNavigationPanGestureHandler {
    OBJC_CLASS(LWNavigationSystemPanGestureHandler, LWNavigationPanGestureHandler)
public:
    void setUp(const std::shared_ptr<UINavigationController>& navigationController,
               const std::shared_ptr<LWNavigationGestureHandlerDelegate>& delegate) override;
    void panGestureHandlerReceive(UIPanGestureRecognizer* recognizer) override;
    id systemTarget() const { return systemTarget_; }
    const SEL& systemSelector() const { return systemSelector_; }

private:
    id systemTarget_;
    SEL systemSelector_;
};

// The interactive pop of the back-swipe: moves the two views with
// transforms, 0.25 s for a whole pop.
class LWPercentDrivenInteractiveTransition : public UIPercentDrivenInteractiveTransition {
    OBJC_CLASS(LWPercentDrivenInteractiveTransition, UIPercentDrivenInteractiveTransition)
public:
    static constexpr double kAnimationDuration = 0.25;
    double animationDuration() const { return kAnimationDuration; }
    void startInteractiveTransition(const UIViewControllerContextTransitioningPtr& context) override;
    void updateInteractiveTransition(CGFloat percentComplete) override;
    void finishInteractiveTransition() override;
    void cancelInteractiveTransition() override;

};

// The pop animation of the back-swipe when not interactive: the page slides
// right with a shadow over the page below, which moves in from -40 points.
class LWNavigationTransitionAnimator : public NSObject, public UIViewControllerAnimatedTransitioning {
    OBJC_CLASS(LWNavigationTransitionAnimator, NSObject)
public:
    double transitionDuration(const UIViewControllerContextTransitioningPtr&) override { return 0.25; }
    void animateTransition(const UIViewControllerContextTransitioningPtr& context) override;
};

// The shadow a sliding page casts (opacity 0.3, radius 4, explicit path).
void LWNavigationApplyPageShadow(const std::shared_ptr<UIView>& view);

// The default navigation delegate: custom animators by class, the back-swipe
// through an LWPercentDrivenInteractiveTransition.
class LWNavigationCustomTransitionDelegate : public NSObject,
                                             public UIGestureRecognizerDelegate,
                                             public LWNavigationGestureHandlerDelegate,
                                             public UINavigationControllerDelegate,
                                             public LWNavigationDelegateInitProtocol {
    OBJC_CLASS(LWNavigationCustomTransitionDelegate, NSObject)
public:
    LWNavigationCustomTransitionDelegate() = default;

    // Handler class nullptr: LWNavigationPanGestureHandler.
    void initWithParentViewController(const std::shared_ptr<UINavigationController>& navigationController) override {
        initWithParentViewControllerGestureHandler(navigationController, nullptr);
    }
    virtual void initWithParentViewControllerGestureHandler(
        const std::shared_ptr<UINavigationController>& navigationController, objc::Class* handlerClass);
    void navigationViewDidLoad() override;

    // Process-wide classes; a class set here wins over the instance's.
    static objc::Class* popHitTransitionClassGlobal();
    static void setPopHitTransitionClassGlobal(objc::Class* cls);
    static objc::Class* popInteractiveTransitionClassGlobal();
    static void setPopInteractiveTransitionClassGlobal(objc::Class* cls);
    static objc::Class* pushTransitionClassGlobal();
    static void setPushTransitionClassGlobal(objc::Class* cls);
    static objc::Class* interactiveTransitionClassGlobal();
    static void setInteractiveTransitionClassGlobal(objc::Class* cls);

    objc::Class* popHitTransitionClass() const { return popHitTransitionClass_; }
    void setPopHitTransitionClass(objc::Class* cls);
    objc::Class* popInteractiveTransitionClass() const { return popInteractiveTransitionClass_; }
    void setPopInteractiveTransitionClass(objc::Class* cls);
    objc::Class* pushTransitionClass() const { return pushTransitionClass_; }
    void setPushTransitionClass(objc::Class* cls);
    objc::Class* interactiveTransitionClass() const { return interactiveTransitionClass_; }
    void setInteractiveTransitionClass(objc::Class* cls);

    float maxAllowedSlideDistanceToLeftEdge() const;
    void setMaxAllowedSlideDistanceToLeftEdge(float distance);

    std::shared_ptr<UINavigationController> navigationViewController() const { return navigationViewController_.lock(); }
    const std::shared_ptr<LWNavigationPanGestureHandler>& gestureHandler() const { return gestureHandler_; }
    const std::shared_ptr<UIPercentDrivenInteractiveTransition>& interactionController() const { return interactionController_; }

    void navigationControllerPanGestureBegin(UINavigationController*, UIPanGestureRecognizer*) override;
    void navigationControllerPanGestureChanged(UINavigationController*, UIPanGestureRecognizer*) override;
    void navigationControllerPanGestureEndedIsCanceled(UINavigationController*, UIPanGestureRecognizer*,
                                                       bool canceled) override;

    std::shared_ptr<UIViewControllerAnimatedTransitioning>
    navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
        UINavigationController* navigationController, UINavigationControllerOperation operation,
        const std::shared_ptr<UIViewController>& from, const std::shared_ptr<UIViewController>& to) override;
    std::shared_ptr<UIViewControllerInteractiveTransitioning> navigationControllerInteractionControllerForAnimationController(
        UINavigationController* navigationController,
        const std::shared_ptr<UIViewControllerAnimatedTransitioning>& animationController) override;

    // The process-wide slots of one delegate class.
    struct GlobalSlots {
        objc::Class* popHit = nullptr;
        objc::Class* popInteractive = nullptr;
        objc::Class* push = nullptr;
        objc::Class* interactive = nullptr;
    };

protected:
    virtual GlobalSlots& globalSlots() const;
    virtual objc::Class* defaultHandlerClass() const;
    // Begin of a swipe: makes the interaction controller; the custom
    // delegate then pops.
    virtual void beginInteraction(UINavigationController* navigationController);
    std::shared_ptr<UIPercentDrivenInteractiveTransition> makeInteractionController() const;

    objc::Class* popHitTransitionClass_ = nullptr;
    objc::Class* popInteractiveTransitionClass_ = nullptr;
    objc::Class* pushTransitionClass_ = nullptr;
    objc::Class* interactiveTransitionClass_ = nullptr;
    std::weak_ptr<UINavigationController> navigationViewController_;
    std::shared_ptr<LWNavigationPanGestureHandler> gestureHandler_;
    std::shared_ptr<UIPercentDrivenInteractiveTransition> interactionController_;
    std::shared_ptr<UIViewControllerAnimatedTransitioning> hitPopAnimator_;
    std::shared_ptr<UIViewControllerAnimatedTransitioning> interactionPopAnimator_;
    std::shared_ptr<UIViewControllerAnimatedTransitioning> pushAnimator_;
};

// The alternative delegate: no classes by default, so the platform animates
// every push and pop, the back-swipe included.
class LWNavigationSystemTransitionDelegate : public LWNavigationCustomTransitionDelegate {
    OBJC_CLASS(LWNavigationSystemTransitionDelegate, LWNavigationCustomTransitionDelegate)
public:
    void initWithParentViewControllerGestureHandler(const std::shared_ptr<UINavigationController>& navigationController,
                                                    objc::Class* handlerClass) override;

    // Its own process-wide slots (none set by default).
    static objc::Class* popHitTransitionClassGlobal();
    static void setPopHitTransitionClassGlobal(objc::Class* cls);
    static objc::Class* popInteractiveTransitionClassGlobal();
    static void setPopInteractiveTransitionClassGlobal(objc::Class* cls);
    static objc::Class* pushTransitionClassGlobal();
    static void setPushTransitionClassGlobal(objc::Class* cls);
    static objc::Class* interactiveTransitionClassGlobal();
    static void setInteractiveTransitionClassGlobal(objc::Class* cls);

protected:
    GlobalSlots& globalSlots() const override;
    objc::Class* defaultHandlerClass() const override;
    void beginInteraction(UINavigationController* navigationController) override;
};

// The back-swipe: a pan over the whole navigation view that decides when it
// may start, how it runs together with a scroll view, and whether a release
// finishes or cancels the pop. It reports to its delegate (the navigation
// delegate) and asks the page through LWNavigationBackPanGestureProtocol.
#pragma once

#include <memory>

#include "LWRouter/LWNavigationBackPanGestureProtocol.h"
#include "UIKit/UIKit.h"

// Handler -> navigation delegate; all optional.
class LWNavigationGestureHandlerDelegate {
public:
    virtual ~LWNavigationGestureHandlerDelegate() = default;
    virtual void navigationControllerPanGestureBegin(UINavigationController*, UIPanGestureRecognizer*) {}
    virtual void navigationControllerPanGestureChanged(UINavigationController*, UIPanGestureRecognizer*) {}
    virtual void navigationControllerPanGestureEndedIsCanceled(UINavigationController*, UIPanGestureRecognizer*,
                                                               bool canceled) {}
};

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

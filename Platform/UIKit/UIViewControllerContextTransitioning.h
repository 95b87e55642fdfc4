// The context a controller transition runs in.
#pragma once

#include <memory>
#include <string>

#include "Graphics/CGGeometry.h"
#include "UIKit/UIModalPresentationStyle.h"
#include "UIKit/UIView.h"

class UIViewController;

inline const char* const UITransitionContextFromViewControllerKey = "UITransitionContextFromViewControllerKey";
inline const char* const UITransitionContextToViewControllerKey = "UITransitionContextToViewControllerKey";
inline const char* const UITransitionContextFromViewKey = "UITransitionContextFromViewKey";
inline const char* const UITransitionContextToViewKey = "UITransitionContextToViewKey";

// What a transition runs in: the container view, the two controllers and
// their views, and the calls that end it.
class UIViewControllerContextTransitioning {
public:
    virtual ~UIViewControllerContextTransitioning() = default;
    virtual std::shared_ptr<UIView> containerView() const = 0;
    virtual bool isAnimated() const = 0;
    virtual bool isInteractive() const = 0;
    virtual bool transitionWasCancelled() const = 0;
    virtual UIModalPresentationStyle presentationStyle() const = 0;
    virtual void updateInteractiveTransition(CGFloat percentComplete) = 0;
    virtual void finishInteractiveTransition() = 0;
    virtual void cancelInteractiveTransition() = 0;
    virtual void pauseInteractiveTransition() = 0;
    // Ends the transition: true when it completed, false when cancelled.
    virtual void completeTransition(bool didComplete) = 0;
    virtual std::shared_ptr<UIViewController> viewControllerForKey(const std::string& key) const = 0;
    virtual std::shared_ptr<UIView> viewForKey(const std::string& key) const = 0;
    virtual CGAffineTransform targetTransform() const = 0;
    virtual CGRect initialFrameForViewController(const UIViewController* controller) const = 0;
    virtual CGRect finalFrameForViewController(const UIViewController* controller) const = 0;
};
using UIViewControllerContextTransitioningPtr = std::shared_ptr<UIViewControllerContextTransitioning>;

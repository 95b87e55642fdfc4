// The facts of one bridge, fixed when it is made.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Runtime/Runtime.h"

// Carries a bridge's module mask, its id and the view and controllers around it. The factories
// fill these once, and the getters lock the weak references on each call, so two calls can differ
// if the object dies in between.
class UIView;
class UIViewController;
class UINavigationController;

class JQNativeBridgeContext : public NSObject {
    OBJC_CLASS(JQNativeBridgeContext, NSObject)
public:
    // The caller keeps ownership of the three UIKit objects; passing null for one makes its getter
    // return null.
    static std::shared_ptr<JQNativeBridgeContext> contextWithBridgeType(
        int64_t bridgeType, std::string contextID, const std::shared_ptr<UIViewController>& viewController,
        const std::shared_ptr<UIView>& containerView, const std::shared_ptr<UINavigationController>& navigationController);
    static std::shared_ptr<JQNativeBridgeContext> contextWithBridgeType(int64_t bridgeType);

    // Bit mask of the kinds of module the bridge admits (the web page screen uses 2).
    int64_t bridgeType() const { return bridgeType_; }
    // Test the result for null and hold it while using it, since nothing here keeps the controller
    // alive.
    std::shared_ptr<UIViewController> viewController() const { return viewController_.lock(); }
    std::shared_ptr<UINavigationController> navigationController() const { return navigationController_.lock(); }
    std::shared_ptr<UIView> containerView() const { return containerView_.lock(); }
    const std::string& contextID() const { return contextID_; }

private:
    int64_t bridgeType_ = 0;
    std::weak_ptr<UIViewController> viewController_;
    std::weak_ptr<UINavigationController> navigationController_;
    // JQNativeBridgeJS casts this view to WKWebView to find the page it serves.
    std::weak_ptr<UIView> containerView_;
    std::string contextID_;
};

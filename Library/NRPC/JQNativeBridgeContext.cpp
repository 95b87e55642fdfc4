/*
 * Builds bridge contexts by filling the private fields of a fresh object, which has no setters to
 * change them afterwards. The view and controllers are stored as weak references, so a context
 * does not keep a screen alive.
 */
#include "NRPC/JQNativeBridgeContext.h"

#include "UIKit/UINavigationController.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"

OBJC_REGISTER(JQNativeBridgeContext);

std::shared_ptr<JQNativeBridgeContext> JQNativeBridgeContext::contextWithBridgeType(
    int64_t bridgeType, std::string contextID, const std::shared_ptr<UIViewController>& viewController,
    const std::shared_ptr<UIView>& containerView, const std::shared_ptr<UINavigationController>& navigationController) {
    auto context = std::make_shared<JQNativeBridgeContext>();
    context->bridgeType_ = bridgeType;
    context->contextID_ = std::move(contextID);
    context->viewController_ = viewController;
    context->containerView_ = containerView;
    context->navigationController_ = navigationController;
    return context;
}

// Leaves the id empty and the view and controllers null, so JQNativeBridgeJS::webview() finds no
// web view for such a context.
std::shared_ptr<JQNativeBridgeContext> JQNativeBridgeContext::contextWithBridgeType(int64_t bridgeType) {
    auto context = std::make_shared<JQNativeBridgeContext>();
    context->bridgeType_ = bridgeType;
    return context;
}

/*
 * Holds the steps and the single dimming view that the page animators share. An animator asks for
 * the views of the transition, puts the pages into the container, adds shadow and dimming, and
 * finally reports the result to the context. The dimming view is made once and then reused, so an
 * animator has to take it out of the hierarchy when it is done.
 */
#include "JQUI/Base/JQPageTransition.h"

#include <algorithm>
#include <cmath>

namespace {

// Returned by reference so that the maker below can fill the slot; until then it holds nullptr.
std::shared_ptr<UIView>& dimmingSlot() {
    static std::shared_ptr<UIView> view;
    return view;
}

}  // namespace

std::shared_ptr<UIView> JQSharedTransitionDimmingView() { return dimmingSlot(); }

void JQMakeSharedTransitionDimmingView() {
    if (dimmingSlot()) return;
    const CGRect screen = UIScreen::mainScreen()->bounds();
    // Sorting the sides makes the size independent of the current orientation: 844 x 390 and 390 x
    // 844 both give 390 x 844.
    const CGFloat shorter = std::floor(std::min(screen.size.width, screen.size.height));
    const CGFloat longer = std::floor(std::max(screen.size.width, screen.size.height));
    auto dim = std::make_shared<UIView>(CGRectMake(0, 0, shorter, longer));
    dim->setBackgroundColor(UIColor::blackColor().colorWithAlphaComponent(0.5));
    dim->setUserInteractionEnabled(false);
    dimmingSlot() = dim;
}

void JQInsertTransitionDimming(const std::shared_ptr<UIView>& page, const std::shared_ptr<UIView>& above) {
    auto dim = JQSharedTransitionDimmingView();
    // A page without a superview leaves the dimming view where it was, so callers add both pages
    // to the container first.
    if (auto parent = page ? page->superview() : nullptr) parent->insertSubviewBelowSubview(dim, above);
}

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

CGFloat JQPageSlideDistance() { return UIScreen::mainScreen()->bounds().size.width; }

JQTransitionViews JQTransitionViewsOf(const UIViewControllerContextTransitioningPtr& context) {
    if (!context) return {};
    return {context->containerView(), context->viewForKey(UITransitionContextFromViewKey),
            context->viewForKey(UITransitionContextToViewKey)};
}

std::optional<JQTransitionViews> JQTransitionViewsOrComplete(const UIViewControllerContextTransitioningPtr& context) {
    JQTransitionViews views = JQTransitionViewsOf(context);
    if (views.complete()) return views;
    // A started transition has to be completed even when there is nothing to animate, or the
    // navigation controller would stay in the middle of it.
    JQCompleteTransition(context);
    return std::nullopt;
}

void JQCompleteTransition(const UIViewControllerContextTransitioningPtr& context) {
    // A cancelled transition reports false, which tells the navigation controller to keep the old
    // page.
    context->completeTransition(!context->transitionWasCancelled());
}

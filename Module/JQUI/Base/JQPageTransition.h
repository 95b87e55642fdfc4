// What the app's page transitions share: a push slides the new page in from
// the right over a shrinking, darkening old page; a pop slides the page out
// to the right. Their timing, the scale of the page behind, the one dimming
// view of the process, the page shadow and the steps every animator takes.
#pragma once

#include <memory>
#include <optional>

#include "UIKit/UIKit.h"

inline constexpr double JQPageTransitionDuration = 0.4;
inline constexpr CGFloat JQPageBehindScale = 0.95;

// The one dimming view of the process (black at 0.5, no interaction, as
// large as the screen held upright); nullptr until the first transition
// delegate has made it.
std::shared_ptr<UIView> JQSharedTransitionDimmingView();
// Makes the dimming view unless it exists.
void JQMakeSharedTransitionDimmingView();
// Puts the dimming view into the superview of `page`, just below `above`.
void JQInsertTransitionDimming(const std::shared_ptr<UIView>& page, const std::shared_ptr<UIView>& above);

// The page shadow: opacity 0.3, corner radius 4, zero offset, radius 4, path
// = the rectangle of `pathBounds`.
void JQApplyPageShadow(UIView& view, CGRect pathBounds);

// How far a page slides: the main screen's width.
CGFloat JQPageSlideDistance();

// The views a transition moves; each empty when the context has none.
struct JQTransitionViews {
    std::shared_ptr<UIView> container;
    std::shared_ptr<UIView> from;
    std::shared_ptr<UIView> to;

    bool complete() const { return container && from && to; }
};
JQTransitionViews JQTransitionViewsOf(const UIViewControllerContextTransitioningPtr& context);
// The views of an animated transition when it has all three; otherwise the
// transition ends at once and nullopt comes back.
std::optional<JQTransitionViews> JQTransitionViewsOrComplete(const UIViewControllerContextTransitioningPtr& context);

// Ends the transition with the context's own verdict.
void JQCompleteTransition(const UIViewControllerContextTransitioningPtr& context);

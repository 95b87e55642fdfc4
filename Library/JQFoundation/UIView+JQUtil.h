// View helpers of the foundation library: one-pixel hairlines pinned to a
// view's edges with constraints, rounded-corner masks, colouring of the
// gradient views, sub-tree switches, centring in a parent and snapshots.
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Graphics/CGGeometry.h"
#include "Graphics/UIColor.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIView.h"

class CALayer;
class JQGradientButton;
class JQGradientLabel;
class JQGradientView;

// ------------------------------------------------------------------ hairlines

// Where a hairline goes: the two horizontal edges, then the two vertical.
enum JQLinePosition : unsigned {
    JQLinePositionTop = 0,
    JQLinePositionBottom = 1,
    JQLinePositionLeft = 2,
    JQLinePositionRight = 3,
};

// +jq_line: a new image view showing a solid image of the foundation
// settings' separatorLineColor, one device pixel square at (0, 0).
std::shared_ptr<UIImageView> UIView_jq_line();
// +jq_lineWithColor: the same in the given colour.
std::shared_ptr<UIImageView> UIView_jq_lineWithColor(const UIColor& color);

// The view's hairline of that edge, made with UIView_jq_line and kept on the
// view on first use (also when it is only asked for).
std::shared_ptr<UIView> jq_getLineByPosition(UIView& view, JQLinePosition position);

// A horizontal hairline: the view's top (0) or bottom (1) line, for any
// other position a new plain view. It is moved into the view (a table
// cell's contentView), loses its old constraints and is pinned: width =
// screen width - left - right, height one device pixel, left = left offset,
// and for 0 / 1 top / bottom to the view's edge. Returns the line.
std::shared_ptr<UIView> jq_addLineLinePositonLeftOffetAndRightOffset(UIView& view, unsigned position, CGFloat left,
                                                                     CGFloat right);
// A vertical hairline at the left (2) or right (3) edge: one device pixel
// wide, top = top offset, bottom = bottom edge - bottom offset, pinned to
// that side. nullptr and nothing done for any other position.
std::shared_ptr<UIView> jq_addLineLinePositonTopOffsetBottomOffset(UIView& view, unsigned position, CGFloat top,
                                                                   CGFloat bottom);
std::shared_ptr<UIView> jq_addLineAtTop(UIView& view);
std::shared_ptr<UIView> jq_addLineAtBottom(UIView& view);
std::shared_ptr<UIView> jq_addLineAtTopWithLeftOffsetAndRightOffset(UIView& view, CGFloat left, CGFloat right);
std::shared_ptr<UIView> jq_addLineAtBottomWithLeftOffsetAndRightOffset(UIView& view, CGFloat left, CGFloat right);
std::shared_ptr<UIView> jq_addLineAtLeft(UIView& view);
std::shared_ptr<UIView> jq_addLineAtRight(UIView& view);
std::shared_ptr<UIView> jq_addLineAtLeftWithTopOffsetAndBottomOffset(UIView& view, CGFloat top, CGFloat bottom);
std::shared_ptr<UIView> jq_addLineAtRightWithTopOffsetAndBottomOffset(UIView& view, CGFloat top, CGFloat bottom);
// Takes the edge's hairline (making one when there is none) and removes it
// from its superview; it stays kept for a later add.
void jq_removeLineAtTop(UIView& view);
void jq_removeLineAtBottom(UIView& view);
void jq_removeLineAtLeft(UIView& view);
void jq_removeLineAtRight(UIView& view);

// ------------------------------------------------------------------ rounded corners

// The layer's mask becomes a new shape layer with the rounded rectangle of
// the current bounds (or of `rect`), rounding the given corners
// (UIRectCorner bits: 1 top left, 2 top right, 4 bottom left, 8 bottom
// right). It replaces any earlier mask and does not follow later resizes.
void addRoundedCornersWithRadii(UIView& view, unsigned corners, CGSize radii);
void addRoundedCornersWithRadiiViewRect(UIView& view, unsigned corners, CGSize radii, CGRect rect);

// ------------------------------------------------------------------ gradients

std::shared_ptr<JQGradientLabel> UIView_gradientLabel();
std::shared_ptr<JQGradientButton> UIView_gradientButton();
std::shared_ptr<JQGradientView> UIView_gradientView();
// Only when both colours are given and the view is one of the three
// gradient classes (label, button, view): its gradient layer gets the
// points and the colours [start, end].
void setStartColor(UIView& view, const std::optional<UIColor>& startColor, const std::optional<UIColor>& endColor,
                   CGPoint startPoint, CGPoint endPoint);
// Only for a JQGradientView (not the gradient label or button): its
// gradient layer gets the colours, locations and points as given.
void setColors(UIView& view, const std::vector<UIColor>& colors, const std::vector<CGFloat>& locations,
               CGPoint startPoint, CGPoint endPoint);
// A layer kept for the view; nothing reads it.
std::shared_ptr<CALayer> gradientLayer(const UIView& view);
void setGradientLayer(UIView& view, std::shared_ptr<CALayer> layer);

// ------------------------------------------------------------------ sub-tree switches

// Every scroll view of the sub-tree (the view included, depth first) stops
// scrolling to the top on a status-bar tap.
void disableAllScrollToTop(UIView& view);
// Every scroll view of the sub-tree (the view included, depth first) hands
// touches to its content at once.
void disableAllDelaysContentTouches(UIView& view);

// ------------------------------------------------------------------ centring

// Each first sizes the view to fit, then places it in the parent's bounds.
void centerizeWidthOfParentViewWithTopPadding(UIView& view, const UIView& parent, CGFloat padding);
void centerizeWidthOfParentViewWithBottomPadding(UIView& view, const UIView& parent, CGFloat padding);
void centerizeHeightOfParentViewWithLeftPadding(UIView& view, const UIView& parent, CGFloat padding);
void centerizeHeightOfParentViewWithRightPadding(UIView& view, const UIView& parent, CGFloat padding);
// The view's centre becomes the parent's centre (a point in the parent's
// own superview).
void centerizeWidthAndHeightOfParentView(UIView& view, const UIView& parent);

// ------------------------------------------------------------------ snapshots

// The view drawn into a transparent canvas of its bounds' size / frame's
// size at the screen's scale. nullptr for a view without pixels.
std::shared_ptr<UIImage> toImage(UIView& view);
std::shared_ptr<UIImage> imageFromView(UIView& view);
// The part of the view inside rect (its own coordinates) on an opaque
// canvas of the rect's size at the screen's scale, the rect's top-left
// corner at the canvas's origin.
std::shared_ptr<UIImage> imageInRect(UIView& view, CGRect rect);

/*
 * Decorates, places and draws views: hairlines along the edges, corner masks, gradients, centring
 * and snapshots. Edge lines are created on first use and kept on the view as associated objects,
 * so adding one again moves the same line and gives it new constraints. The gradient setters act
 * only on the gradient classes, whose own layer is the gradient, and leave other views alone. The
 * snapshot functions share one renderer and differ in the rect and the opacity they pass.
 */
#include "JQFoundation/UIView+JQUtil.h"

#include <array>
#include <cmath>
#include <limits>

#include "UIKit/CALayer.h"
#include "JQFoundation/JQFConfig.h"
#include "JQFoundation/JQGradientButton.h"
#include "JQFoundation/JQGradientLabel.h"
#include "JQFoundation/JQGradientView.h"
#include "UIKit/KVLayout.h"
#include "UIKit/KVViewRenderer.h"
#include "Graphics/UIBezierPath.h"
#include "JQFoundation/UIImage+JQColor.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UITableView.h"
#include "UIKit/CAShapeLayer.h"

namespace {

// One key per edge: the hairline of that edge, kept on the view.
std::array<char, 4> lineKeys;
char gradientLayerKey;

CGFloat screenScale() { return UIScreen::mainScreen()->scale(); }
CGFloat screenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

// Where a hairline of the view goes: a table cell's lines go into its
// content view, as everything shown in a cell does.
UIView& lineHost(UIView& view) {
    if (auto* cell = dynamic_cast<UITableViewCell*>(&view); cell && cell->contentView()) return *cell->contentView();
    return view;
}

// Moves the line into the host, dropping the constraints it had.
void attach(UIView& host, const std::shared_ptr<UIView>& line) {
    line->removeFromSuperview();
    host.addSubview(line);
    // Callers build new constraints right after this; without the removal, those of an earlier
    // call with other offsets would still apply beside them.
    KVLayout::remove(line);
}

// The part `rect` (the view's own coordinates) of the view drawn into a
// canvas of the rect's size at the screen's scale.
std::shared_ptr<UIImage> snapshot(UIView& view, CGRect rect, bool opaque) {
    const CGFloat scale = screenScale();
    // The canvas is measured in pixels and rounded up so that no part is cut off: 10.5 points at
    // scale 3 is 31.5, giving 32 pixels.
    const double w = std::ceil(rect.size.width * scale), h = std::ceil(rect.size.height * scale);
    // Written as a negation so that a NaN size is turned away too, along with empty and negative
    // ones.
    if (!(w >= 1 && h >= 1)) return nullptr;
    const auto context = CGContext::create(static_cast<size_t>(w), static_cast<size_t>(h), scale, opaque);
    if (!context) return nullptr;
    // Pending layout is applied first, so that subviews are drawn where they belong.
    view.layoutIfNeeded();
    // Moves the rect's origin to the canvas origin: for a rect at (20, 30), the view's point (20,
    // 30) lands on (0, 0). The clip comes after the shift and can therefore use the view's own
    // coordinates.
    CGContextTranslateCTM(context, -rect.origin.x, -rect.origin.y);
    CGContextClipToRect(context, rect);
    KVDrawViewInContext(context, view.self_as<UIView>());
    return UIImage::imageWithCGImage(CGBitmapContextCreateImage(context), scale);
}

}  // namespace

// ------------------------------------------------------------------ hairlines

std::shared_ptr<UIImageView> UIView_jq_line() {
    return UIView_jq_lineWithColor(JQFConfig::sharedInstance().separatorLineColor());
}

std::shared_ptr<UIImageView> UIView_jq_lineWithColor(const UIColor& color) {
    auto line = std::make_shared<UIImageView>(UIImage_imageWithColor(color));
    // One device pixel in points, for example 0.5 at scale 2. Callers stretch the line along the
    // side they need by frame or by constraints.
    const CGFloat pixel = 1 / screenScale();
    line->setFrame(CGRectMake(0, 0, pixel, pixel));
    return line;
}

std::shared_ptr<UIView> jq_getLineByPosition(UIView& view, JQLinePosition position) {
    // The mask keeps the index within the four keys for whatever position value comes in.
    const void* key = &lineKeys[static_cast<size_t>(position) & 3];
    const std::any stored = view.associatedObject(key);
    if (const auto* line = std::any_cast<std::shared_ptr<UIView>>(&stored); line && *line) return *line;
    // The type is spelled out instead of auto because any_cast above matches exact types: a stored
    // shared_ptr<UIImageView> would not be found, and each call would create another line.
    std::shared_ptr<UIView> line = UIView_jq_line();
    view.setAssociatedObject(key, line);
    return line;
}

std::shared_ptr<UIView> jq_addLineLinePositonLeftOffetAndRightOffset(UIView& view, unsigned position, CGFloat left,
                                                                     CGFloat right) {
    std::shared_ptr<UIView> line;
    if (position == JQLinePositionTop || position == JQLinePositionBottom) {
        line = jq_getLineByPosition(view, static_cast<JQLinePosition>(position));
    } else {
        line = std::make_shared<UIView>();
    }
    attach(lineHost(view), line);
    const CGFloat width = screenWidth() - left - right;
    const CGFloat thickness = 1 / screenScale();
    KVLayout::make(line, [&](KVConstraintMaker& m) {
        m.width.equalTo(width);
        m.height.equalTo(thickness);
        m.left.equalToSuperview().offset(left);
        if (position == JQLinePositionTop) m.top.equalToSuperview();
        if (position == JQLinePositionBottom) m.bottom.equalToSuperview();
    });
    return line;
}

std::shared_ptr<UIView> jq_addLineLinePositonTopOffsetBottomOffset(UIView& view, unsigned position, CGFloat top,
                                                                   CGFloat bottom) {
    // Other positions are refused with null before a line is created or attached.
    if (position != JQLinePositionLeft && position != JQLinePositionRight) return nullptr;
    std::shared_ptr<UIView> line = jq_getLineByPosition(view, static_cast<JQLinePosition>(position));
    attach(lineHost(view), line);
    const CGFloat thickness = 1 / screenScale();
    KVLayout::make(line, [&](KVConstraintMaker& m) {
        m.width.equalTo(thickness);
        m.top.equalToSuperview().offset(top);
        m.bottom.equalToSuperview().offset(-bottom);
        if (position == JQLinePositionLeft) {
            m.left.equalToSuperview();
        } else {
            m.right.equalToSuperview();
        }
    });
    return line;
}

// The platform's CGFLOAT_MIN: the smallest positive double, in effect 0.
static constexpr CGFloat kMinOffset = std::numeric_limits<CGFloat>::min();

std::shared_ptr<UIView> jq_addLineAtTop(UIView& view) {
    return jq_addLineLinePositonLeftOffetAndRightOffset(view, JQLinePositionTop, kMinOffset, kMinOffset);
}
std::shared_ptr<UIView> jq_addLineAtBottom(UIView& view) {
    return jq_addLineLinePositonLeftOffetAndRightOffset(view, JQLinePositionBottom, kMinOffset, kMinOffset);
}
std::shared_ptr<UIView> jq_addLineAtTopWithLeftOffsetAndRightOffset(UIView& view, CGFloat left, CGFloat right) {
    return jq_addLineLinePositonLeftOffetAndRightOffset(view, JQLinePositionTop, left, right);
}
std::shared_ptr<UIView> jq_addLineAtBottomWithLeftOffsetAndRightOffset(UIView& view, CGFloat left, CGFloat right) {
    return jq_addLineLinePositonLeftOffetAndRightOffset(view, JQLinePositionBottom, left, right);
}
std::shared_ptr<UIView> jq_addLineAtLeft(UIView& view) {
    return jq_addLineLinePositonTopOffsetBottomOffset(view, JQLinePositionLeft, kMinOffset, kMinOffset);
}
std::shared_ptr<UIView> jq_addLineAtRight(UIView& view) {
    return jq_addLineLinePositonTopOffsetBottomOffset(view, JQLinePositionRight, kMinOffset, kMinOffset);
}
std::shared_ptr<UIView> jq_addLineAtLeftWithTopOffsetAndBottomOffset(UIView& view, CGFloat top, CGFloat bottom) {
    return jq_addLineLinePositonTopOffsetBottomOffset(view, JQLinePositionLeft, top, bottom);
}
std::shared_ptr<UIView> jq_addLineAtRightWithTopOffsetAndBottomOffset(UIView& view, CGFloat top, CGFloat bottom) {
    return jq_addLineLinePositonTopOffsetBottomOffset(view, JQLinePositionRight, top, bottom);
}

// The lookup creates a line when the view has none, so its result can be dereferenced without a
// check. The line stays stored on the view after removal, and adding the edge again reuses it.
void jq_removeLineAtTop(UIView& view) { jq_getLineByPosition(view, JQLinePositionTop)->removeFromSuperview(); }
void jq_removeLineAtBottom(UIView& view) { jq_getLineByPosition(view, JQLinePositionBottom)->removeFromSuperview(); }
void jq_removeLineAtLeft(UIView& view) { jq_getLineByPosition(view, JQLinePositionLeft)->removeFromSuperview(); }
void jq_removeLineAtRight(UIView& view) { jq_getLineByPosition(view, JQLinePositionRight)->removeFromSuperview(); }

// ------------------------------------------------------------------ rounded corners

void addRoundedCornersWithRadii(UIView& view, unsigned corners, CGSize radii) {
    // The bounds are read at the time of the call, and the mask does not follow a later resize.
    // Call this once the view has its final size, and again when that changes.
    addRoundedCornersWithRadiiViewRect(view, corners, radii, view.bounds());
}

void addRoundedCornersWithRadiiViewRect(UIView& view, unsigned corners, CGSize radii, CGRect rect) {
    auto mask = CAShapeLayer::layer();
    mask->path = UIBezierPath::bezierPathWithRoundedRectByRoundingCornersCornerRadii(rect, corners, radii).CGPath();
    // The mask takes the place of one set before, including a mask from an earlier call with other
    // corners, so corners do not add up over several calls.
    view.layer()->setMask(mask);
}

// ------------------------------------------------------------------ gradients

std::shared_ptr<JQGradientLabel> UIView_gradientLabel() { return std::make_shared<JQGradientLabel>(); }
std::shared_ptr<JQGradientButton> UIView_gradientButton() { return std::make_shared<JQGradientButton>(); }
std::shared_ptr<JQGradientView> UIView_gradientView() { return std::make_shared<JQGradientView>(); }

namespace {

// The view's gradient layer when it is one of the gradient classes.
std::shared_ptr<CAGradientLayer> gradientOf(UIView& view) {
    if (dynamic_cast<JQGradientView*>(&view) || dynamic_cast<JQGradientLabel*>(&view) ||
        dynamic_cast<JQGradientButton*>(&view)) {
        // Gives null if the layer is of another kind, which is why the callers check the result.
        return std::dynamic_pointer_cast<CAGradientLayer>(view.layer());
    }
    return nullptr;
}

}  // namespace

void setStartColor(UIView& view, const std::optional<UIColor>& startColor, const std::optional<UIColor>& endColor,
                   CGPoint startPoint, CGPoint endPoint) {
    // Both colours are required; with one missing, the gradient set before stays untouched.
    if (!startColor || !endColor) return;
    const auto layer = gradientOf(view);
    if (!layer) return;
    layer->startPoint = startPoint;
    layer->endPoint = endPoint;
    layer->colors = {startColor->CGColor(), endColor->CGColor()};
    view.setNeedsDisplay();
}

void setColors(UIView& view, const std::vector<UIColor>& colors, const std::vector<CGFloat>& locations,
               CGPoint startPoint, CGPoint endPoint) {
    // Narrower than setStartColor: gradient labels and buttons are ignored here.
    if (!dynamic_cast<JQGradientView*>(&view)) return;
    const auto layer = gradientOf(view);
    if (!layer) return;
    layer->colors.clear();
    for (const UIColor& colour : colors) layer->colors.push_back(colour.CGColor());
    // Locations pair with colours by index, so the caller passes as many locations as colours.
    layer->locations = locations;
    layer->startPoint = startPoint;
    layer->endPoint = endPoint;
    view.setNeedsDisplay();
}

std::shared_ptr<CALayer> gradientLayer(const UIView& view) {
    const std::any value = view.associatedObject(&gradientLayerKey);
    if (const auto* layer = std::any_cast<std::shared_ptr<CALayer>>(&value)) return *layer;
    return nullptr;
}

void setGradientLayer(UIView& view, std::shared_ptr<CALayer> layer) {
    // The any holds exactly shared_ptr<CALayer>, the type gradientLayer casts to. Null goes in as
    // an empty any and reads back as null.
    view.setAssociatedObject(&gradientLayerKey, layer ? std::any(std::move(layer)) : std::any{});
}

// ------------------------------------------------------------------ sub-tree switches

void disableAllScrollToTop(UIView& view) {
    // UIKit answers a status bar tap only when a single visible scroll view allows it, so a caller
    // can switch a whole tree off here and then turn one back on. Scroll views added later are not
    // covered.
    if (auto* scroll = dynamic_cast<UIScrollView*>(&view)) scroll->setScrollsToTop(false);
    for (const auto& sub : view.subviews()) {
        if (sub) disableAllScrollToTop(*sub);
    }
}

void disableAllDelaysContentTouches(UIView& view) {
    // With the delay off, content gets a touch at once instead of after the scroll view has judged
    // whether it starts a scroll.
    if (auto* scroll = dynamic_cast<UIScrollView*>(&view)) scroll->setDelaysContentTouches(false);
    for (const auto& sub : view.subviews()) {
        if (sub) disableAllDelaysContentTouches(*sub);
    }
}

// ------------------------------------------------------------------ centring

void centerizeWidthOfParentViewWithTopPadding(UIView& view, const UIView& parent, CGFloat padding) {
    // Sizing must come first, since the origin depends on the fitted size. In a parent 320 wide, a
    // fitted width of 100 gives x = 110.
    view.sizeToFit();
    CGRect frame = view.frame();
    frame.origin.x = (parent.bounds().size.width - frame.size.width) / 2;
    frame.origin.y = padding;
    view.setFrame(frame);
}

void centerizeWidthOfParentViewWithBottomPadding(UIView& view, const UIView& parent, CGFloat padding) {
    view.sizeToFit();
    CGRect frame = view.frame();
    frame.origin.x = (parent.bounds().size.width - frame.size.width) / 2;
    // For a parent 480 high, padding 10 and a fitted height of 30, y is 440 and the lower edge
    // sits at 470.
    frame.origin.y = parent.bounds().size.height - padding - frame.size.height;
    view.setFrame(frame);
}

void centerizeHeightOfParentViewWithLeftPadding(UIView& view, const UIView& parent, CGFloat padding) {
    view.sizeToFit();
    CGRect frame = view.frame();
    frame.origin.x = padding;
    frame.origin.y = (parent.bounds().size.height - frame.size.height) / 2;
    view.setFrame(frame);
}

void centerizeHeightOfParentViewWithRightPadding(UIView& view, const UIView& parent, CGFloat padding) {
    view.sizeToFit();
    CGRect frame = view.frame();
    // For a parent 320 wide, a fitted width of 100 and padding 20, x is 200 and the right edge
    // sits at 300.
    frame.origin.x = parent.bounds().size.width - frame.size.width - padding;
    frame.origin.y = (parent.bounds().size.height - frame.size.height) / 2;
    view.setFrame(frame);
}

void centerizeWidthAndHeightOfParentView(UIView& view, const UIView& parent) {
    view.sizeToFit();
    view.setCenter(parent.center());
}

// ------------------------------------------------------------------ snapshots

std::shared_ptr<UIImage> toImage(UIView& view) { return snapshot(view, view.bounds(), false); }

std::shared_ptr<UIImage> imageFromView(UIView& view) {
    // Takes the size from the frame, unlike toImage; the two sizes can differ when the view has a
    // transform.
    return snapshot(view, CGRect{view.bounds().origin, view.frame().size}, false);
}

// The rect is in the view's own coordinates, and an empty one gives null. Unlike the two snapshots
// above, this one asks for an opaque canvas.
std::shared_ptr<UIImage> imageInRect(UIView& view, CGRect rect) { return snapshot(view, rect, true); }

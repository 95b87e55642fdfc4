// What a view renderer draws with: boxes with rounded corners and borders
// as layers show them, rounded clips, images placed by content mode, label
// text. Group opacity (a view's alpha) is CGContextSetAlpha around
// CGContextBeginTransparencyLayer / CGContextEndTransparencyLayer.
#pragma once

#include <optional>

#include "Graphics/CGContext.h"
#include "Graphics/KVTextLayout.h"
#include "Graphics/NSAttributedString.h"
#include "Graphics/UIColor.h"

// How content is placed in a rectangle. The values are those of
// UIViewContentMode, so a view's mode converts with a cast.
enum class KVContentMode {
    ScaleToFill = 0,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw,  // drawn as ScaleToFill
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

// Where content of contentSize goes inside bounds for the mode (it may
// reach outside bounds: aspect fill, center, the edge modes).
CGRect KVContentRect(CGSize contentSize, CGRect bounds, KVContentMode mode);

// A layer's box: the background fills the rounded rectangle, the border is
// drawn inside its edge, borderWidth wide. `corners` picks the rounded
// corners. Nothing is drawn for missing colours or a zero border width.
void KVDrawBox(const CGContextRef& context, CGRect rect, CGFloat cornerRadius, const std::optional<UIColor>& background,
               CGFloat borderWidth, const std::optional<UIColor>& borderColor,
               unsigned corners = UIRectCornerAllCorners);

// Intersects the clip with the rounded rectangle.
void KVClipToRoundedRect(const CGContextRef& context, CGRect rect, CGFloat cornerRadius,
                         unsigned corners = UIRectCornerAllCorners);

// Draws the image (imageSize in points, shown as orientation says) placed
// in bounds by the content mode, with alpha. The image is not clipped to
// bounds: clip first when the view clips.
void KVDrawImageInRect(const CGContextRef& context, const CGImageRef& image, UIImageOrientation orientation,
                       CGSize imageSize, CGRect bounds, KVContentMode mode, CGFloat alpha = 1);

// Draws an upright bitmap of `scale` pixels a point into rect by its caps
// (points from each edge): the corners keep their size, the edges grow
// along their length only, the middle fills the rest, tiled at its own size
// when `tile`, else stretched. Into a rect smaller than the caps, the caps
// shrink in proportion; an axis whose caps leave nothing between them is
// stretched whole. Honours the context's alpha; `blend` composites it.
void KVDrawImageWithCapInsets(const CGContextRef& context, const CGImageRef& image, CGFloat scale, UIEdgeInsets capInsets,
                              bool tile, CGRect rect, CGFloat alpha = 1, CGBlendMode blend = kCGBlendModeNormal);

// Draws text as a label does: laid out in rect's width with the line limit
// and line break mode, centred vertically in rect. Answers the rectangle
// the text took.
CGRect KVDrawLabelText(const CGContextRef& context, const NSAttributedString& text, CGRect rect, size_t numberOfLines,
                       std::optional<NSLineBreakMode> lineBreakMode = std::nullopt);

// A picture shown inline in styled text, in place of its character U+FFFC
// (NSAttachmentCharacter). The text carries it under NSAttachmentAttributeName.
//
// The picture is the drawing layer's bitmap with the scale that turns its
// pixels into points; the rectangle it takes on the line is its `bounds`,
// or the picture's size when no bounds are set. Subclasses answer
// attachmentBoundsForTextContainer to size themselves from the line they
// are proposed.
#pragma once

#include <memory>

#include "Graphics/CGContext.h"
#include "Graphics/CGGeometry.h"
#include "Graphics/CGImage.h"

class NSAttributedString;
class NSTextContainer;

inline constexpr char16_t NSAttachmentCharacter = 0xFFFC;

class NSTextAttachment {
public:
    NSTextAttachment() = default;
    virtual ~NSTextAttachment() = default;
    NSTextAttachment(const NSTextAttachment&) = delete;
    NSTextAttachment& operator=(const NSTextAttachment&) = delete;

    CGImageRef image() const { return image_; }
    CGFloat imageScale() const { return imageScale_; }
    // The picture and its pixels per point (at least a tiny positive value).
    void setImage(CGImageRef image, CGFloat scale = 1);
    // The picture's size in points; zero without one.
    CGSize imageSize() const;

    // Origin.y is the bottom of the picture above the baseline (negative:
    // below it).
    CGRect bounds() const { return bounds_; }
    void setBounds(CGRect bounds) { bounds_ = bounds; }

    // The rectangle the attachment takes on a line: `bounds` when it has a
    // size, else the picture's size standing on the baseline.
    virtual CGRect attachmentBoundsForTextContainer(const NSTextContainer* container, CGRect proposedLineFragment,
                                                    CGPoint glyphPosition, size_t characterIndex) const;
    // Draws the picture stretched into rect (top-left origin); nothing
    // without a picture or for an empty rectangle.
    virtual void drawInRect(const CGContextRef& context, CGRect rect) const;

    // One U+FFFC carrying the attachment.
    static NSAttributedString attributedStringWithAttachment(const std::shared_ptr<NSTextAttachment>& attachment);

private:
    CGImageRef image_;
    CGFloat imageScale_ = 1;
    CGRect bounds_ = CGRectZero;
};

// The paragraph style of styled text, and the alignment and line break
// modes it holds.
#pragma once

#include "Graphics/CGGeometry.h"

enum NSTextAlignment {
    NSTextAlignmentLeft = 0,
    NSTextAlignmentCenter = 1,
    NSTextAlignmentRight = 2,
    NSTextAlignmentJustified = 3,
    NSTextAlignmentNatural = 4,  // left here: right-to-left text is not laid out
};

enum NSLineBreakMode {
    NSLineBreakByWordWrapping = 0,
    NSLineBreakByCharWrapping,
    NSLineBreakByClipping,
    NSLineBreakByTruncatingHead,
    NSLineBreakByTruncatingTail,
    NSLineBreakByTruncatingMiddle,
};

// NSParagraphStyle and NSMutableParagraphStyle in one value.
struct NSParagraphStyle {
    NSTextAlignment alignment = NSTextAlignmentNatural;
    NSLineBreakMode lineBreakMode = NSLineBreakByWordWrapping;
    CGFloat lineSpacing = 0;             // added between lines
    CGFloat paragraphSpacing = 0;        // added after a paragraph
    CGFloat paragraphSpacingBefore = 0;  // added before a paragraph (not the first)
    CGFloat minimumLineHeight = 0;       // 0: no minimum
    CGFloat maximumLineHeight = 0;       // 0: no maximum
    CGFloat lineHeightMultiple = 0;      // 0: the natural height
    CGFloat firstLineHeadIndent = 0;     // left indent of a paragraph's first line

    static NSParagraphStyle defaultParagraphStyle() { return {}; }
    bool operator==(const NSParagraphStyle&) const = default;
};
using NSMutableParagraphStyle = NSParagraphStyle;

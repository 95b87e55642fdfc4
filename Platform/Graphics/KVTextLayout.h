// Lays styled text out in lines: the engine under the text measuring and
// drawing calls and under labels.
//
// Paragraphs end at "\n", "\r", "\r\n" and U+2029 (a break at the very end
// starts an empty last line, as in a text view); each is broken into lines
// that fit the width (by words, or by characters when a word is wider than
// the line; by characters everywhere with NSLineBreakByCharWrapping). Line
// heights follow the paragraph style: the natural height (the tallest font
// on the line) times lineHeightMultiple, then held between
// minimumLineHeight and maximumLineHeight, with the glyphs sitting at the
// bottom of the line; lineSpacing goes between lines, paragraphSpacing
// after and paragraphSpacingBefore before paragraphs.
//
// When the line count or the height leaves text out, the last line shown
// is truncated with "…" at its end, start or middle for the truncating line
// break modes (also when the text left out starts a new paragraph), and
// shows as much as fits (clipped at the width) for NSLineBreakByClipping.
// The truncating and clipping modes still wrap the lines before it, as a
// label does.
//
// Layouts are tied to the thread that made them: use one on one thread.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Graphics/CGContext.h"
#include "Graphics/NSAttributedString.h"

struct KVTextLine {
    NSRange range;         // the characters the line stands for (UTF-16)
    CGFloat top = 0;       // top of the line, from the top of the layout
    CGFloat height = 0;    // line height (after the paragraph style)
    CGFloat baseline = 0;  // baseline, from the top of the layout
    CGFloat x = 0;         // left edge of the glyphs (alignment applied)
    CGFloat width = 0;     // advance width of the glyphs
    bool truncated = false;
};

struct KVTextLayoutOptions {
    // Room for the text; 0, less, or CGFLOAT_MAX in a dimension means no limit.
    CGSize size{0, 0};
    // Most lines shown; 0 means no limit.
    size_t numberOfLines = 0;
    // Replaces the paragraph styles' line break mode (a label's own mode).
    std::optional<NSLineBreakMode> lineBreakMode;
    bool truncatesLastVisibleLine = true;
    bool usesFontLeading = false;
};

class KVTextLayout {
public:
    KVTextLayout(const NSAttributedString& text, const KVTextLayoutOptions& options);
    ~KVTextLayout();
    KVTextLayout(const KVTextLayout&) = delete;
    KVTextLayout& operator=(const KVTextLayout&) = delete;

    const std::vector<KVTextLine>& lines() const;
    size_t numberOfLines() const { return lines().size(); }
    // Widest line and bottom of the last line; zero for empty text.
    CGSize usedSize() const;
    // The characters shown (from 0 to the end of the last line shown).
    NSRange visibleRange() const;
    // True when text was left out.
    bool isTruncated() const;

    // Draws the lines with the layout's top-left at origin.
    void drawInContext(const CGContextRef& context, CGPoint origin) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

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
// Beyond what labels need, a layout answers the questions of the text
// system's layout manager (NSLayoutManager.h): which character lies under a
// point, the rectangles a range of characters takes, the runs of glyphs that
// share attributes (to draw them one by one with other colours, backgrounds
// and underlines), inline attachments with the size they ask for, extra
// spacing after lines and around paragraphs, and places where a line must
// not break. Left alone, these leave the lines and the drawing as they were.
//
// Layouts are tied to the thread that made them: use one on one thread.
#pragma once

#include <functional>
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
    // The line's whole slot: from the spacing before its paragraph (first
    // line only) to the spacing after it; its top and height.
    CGFloat fragmentTop = 0;
    CGFloat fragmentHeight = 0;
};

class NSTextAttachment;

// A run of glyphs on one line that share their attributes.
struct KVTextRun {
    size_t line = 0;
    NSRange range;          // the characters it shows (UTF-16)
    CGPoint origin{};       // start of its baseline, layout coordinates
    CGFloat width = 0;      // advance
    CGFloat ascent = 0;     // above the baseline
    CGFloat descent = 0;    // below the baseline
    NSAttributes attributes;
    const void* engineRun = nullptr;  // the engine's glyphs (drawGlyphs)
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

    // Extra room after the line whose last character is at that index.
    std::function<CGFloat(size_t lastCharacter)> spacingAfterLine;
    // Extra room before a paragraph (not the first) and after one (not the
    // last), given its first or last character.
    std::function<CGFloat(size_t firstCharacter)> spacingBeforeParagraph;
    std::function<CGFloat(size_t lastCharacter)> spacingAfterParagraph;
    // False: no line break just before that character.
    std::function<bool(size_t character)> mayBreakBefore;
    // The rectangle an attachment takes (origin.y: its bottom above the
    // baseline), given its character and the line fragment proposed for it;
    // unset: the attachment's own answer without a container.
    std::function<CGRect(const NSTextAttachment&, size_t character, CGRect proposedLineFragment)> attachmentBounds;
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

    // The character whose glyph is nearest to the point (layout
    // coordinates): on the nearest line, the nearest character of it.
    // NSNotFound without lines. *line gets that line's index.
    size_t characterIndexNearestPoint(CGPoint point, size_t* line = nullptr) const;
    // The line that shows the character (the last line for characters past
    // the last shown one); NSNotFound without lines.
    size_t lineForCharacter(size_t index) const;
    // One rectangle for each line the range touches: the glyphs' horizontal
    // extent over the line's whole slot (fragmentTop, fragmentHeight).
    std::vector<CGRect> rectsForCharacterRange(NSRange range) const;
    // Every run of glyphs, line by line, left to right.
    void enumerateRuns(const std::function<void(const KVTextRun&)>& block) const;
    // Draws a run's glyphs (without backgrounds, underlines or attachments)
    // at its origin moved by `origin`, in the context's fill colour.
    void drawGlyphs(const CGContextRef& context, const KVTextRun& run, CGPoint origin) const;

    struct Impl;  // internal to the drawing layer

private:
    std::unique_ptr<Impl> impl_;
};

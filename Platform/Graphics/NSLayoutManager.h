// Lays the text of a text storage out in its text container and draws it
// (TextKit's layout manager), over KVTextLayout.
//
// Glyphs here are the text's UTF-16 units: glyph index i stands for
// character i, so glyph and character ranges are the same numbers (a
// ligature or a cluster still answers for each of its characters). Only the
// first text container is laid out; a second one gets no glyphs.
//
// Layout is made when a question needs it and kept until the text, the
// container or a setting that moves text changes (invalidateLayout drops it
// by hand). Coordinates are the container's: (0, 0) is its top-left corner;
// the line fragment padding is inside every line fragment.
//
// Subclasses change how text is drawn through three drawing hooks:
// drawBackgroundForGlyphRange fills the background colours of the runs
// touching a range (called before their glyphs are drawn), showCGGlyphs
// draws one run of glyphs that share attributes in the current fill colour
// (the run's foreground colour, or black, is set before it is called), and
// drawUnderlineForGlyphRange draws the underline of a run of glyphs on one
// line. An override may call the base for the platform's own drawing.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Graphics/CGContext.h"
#include "Graphics/KVTextLayout.h"
#include "Graphics/NSTextContainer.h"
#include "Graphics/NSTextStorage.h"

class NSLayoutManager;

// The layout manager's questions to its delegate; each has an answer that
// leaves the layout as the text alone makes it.
class NSLayoutManagerDelegate {
public:
    virtual ~NSLayoutManagerDelegate() = default;
    // Extra room after the line whose last glyph is glyphIndex.
    virtual CGFloat layoutManagerLineSpacingAfterGlyphAtIndexWithProposedLineFragmentRect(NSLayoutManager&,
                                                                                          size_t glyphIndex, CGRect) {
        (void)glyphIndex;
        return 0;
    }
    // Extra room before the paragraph that starts at glyphIndex (never asked
    // for the first paragraph).
    virtual CGFloat layoutManagerParagraphSpacingBeforeGlyphAtIndexWithProposedLineFragmentRect(NSLayoutManager&,
                                                                                                size_t glyphIndex,
                                                                                                CGRect) {
        (void)glyphIndex;
        return 0;
    }
    // Extra room after the paragraph that ends at glyphIndex.
    virtual CGFloat layoutManagerParagraphSpacingAfterGlyphAtIndexWithProposedLineFragmentRect(NSLayoutManager&,
                                                                                               size_t glyphIndex,
                                                                                               CGRect) {
        (void)glyphIndex;
        return 0;
    }
    // False: the line must not break (by word) just before that character.
    virtual bool layoutManagerShouldBreakLineByWordBeforeCharacterAtIndex(NSLayoutManager&, size_t charIndex) {
        (void)charIndex;
        return true;
    }
    // After each layout of a container.
    virtual void layoutManagerDidCompleteLayoutForTextContainerAtEnd(NSLayoutManager&, NSTextContainer*, bool atEnd) {
        (void)atEnd;
    }
};

class NSLayoutManager {
public:
    NSLayoutManager() = default;
    virtual ~NSLayoutManager();
    NSLayoutManager(const NSLayoutManager&) = delete;
    NSLayoutManager& operator=(const NSLayoutManager&) = delete;

    // The storage that owns this manager (set by its addLayoutManager).
    NSTextStorage* textStorage() const { return textStorage_; }
    const std::vector<std::shared_ptr<NSTextContainer>>& textContainers() const { return containers_; }
    void addTextContainer(const std::shared_ptr<NSTextContainer>& container);
    std::shared_ptr<NSLayoutManagerDelegate> delegate() const { return delegate_.lock(); }
    // Held weakly.
    void setDelegate(const std::shared_ptr<NSLayoutManagerDelegate>& delegate);

    // Drops the layout; the next question lays out again.
    void invalidateLayout();
    void ensureLayoutForTextContainer(const NSTextContainer* container);

    size_t numberOfGlyphs() const;
    size_t characterIndexForGlyphAtIndex(size_t glyphIndex) const { return glyphIndex; }
    size_t glyphIndexForCharacterAtIndex(size_t charIndex) const { return charIndex; }
    // The range cut to the text; *actualCharacterRange gets the same.
    NSRange glyphRangeForCharacterRange(NSRange charRange, NSRange* actualCharacterRange = nullptr) const;
    NSRange characterRangeForGlyphRange(NSRange glyphRange, NSRange* actualGlyphRange = nullptr) const;
    // The glyphs the container shows (those of a truncated line included).
    NSRange glyphRangeForTextContainer(const NSTextContainer* container);
    // The smallest rectangle that holds the glyphs' line slots; zero for an
    // empty range or glyphs not laid out.
    CGRect boundingRectForGlyphRangeInTextContainer(NSRange glyphRange, const NSTextContainer* container);
    // The glyph nearest to the point; *fraction gets how far across it the
    // point lies (0 to 1). 0 without glyphs.
    size_t glyphIndexForPointInTextContainer(CGPoint point, const NSTextContainer* container,
                                             CGFloat* fraction = nullptr);
    // The line fragment (the line's whole slot, the container's width) and
    // its used part (the glyphs' extent) of the line showing the glyph;
    // *effectiveGlyphRange gets the line's glyphs. Zero when not laid out.
    CGRect lineFragmentRectForGlyphAtIndex(size_t glyphIndex, NSRange* effectiveGlyphRange = nullptr);
    CGRect lineFragmentUsedRectForGlyphAtIndex(size_t glyphIndex, NSRange* effectiveGlyphRange = nullptr);
    // The lines touching the range, in order: fragment, used rect, glyphs.
    void enumerateLineFragmentsForGlyphRange(
        NSRange glyphRange,
        const std::function<void(CGRect rect, CGRect usedRect, NSTextContainer* container, NSRange glyphRange,
                                 bool& stop)>& block);
    CGRect usedRectForTextContainer(const NSTextContainer* container);

    // Draws into the current context with the container's origin at origin:
    // background colours of the runs touching the range (a drawing hook: the
    // base fills each run's slot on its line), then their glyphs,
    // attachments, underlines and strike-throughs.
    virtual void drawBackgroundForGlyphRange(NSRange glyphRange, CGPoint origin);
    void drawGlyphsForGlyphRange(NSRange glyphRange, CGPoint origin);

    // The drawing hooks (see the top of this file). showCGGlyphs draws the
    // run at its place moved by `origin` in the context's fill colour.
    virtual void showCGGlyphs(const KVTextRun& run, CGPoint origin, const NSAttributes& attributes,
                              const CGContextRef& context);
    // underlineType is an NSUnderlineStyle (0 draws nothing); lineFragmentRect
    // is in container coordinates and the baseline lies baselineOffset below
    // its top.
    virtual void drawUnderlineForGlyphRange(NSRange glyphRange, int underlineType, CGFloat baselineOffset,
                                            CGRect lineFragmentRect, NSRange lineFragmentGlyphRange,
                                            CGPoint containerOrigin);
    // The platform's underline of that glyph range, drawn with the type asked.
    void underlineGlyphRange(NSRange glyphRange, int underlineType, CGRect lineFragmentRect,
                             NSRange lineFragmentGlyphRange, CGPoint containerOrigin);

    // The current layout (laid out on demand); nullptr without text or container.
    const KVTextLayout* layout();

private:
    friend class NSTextStorage;
    // The laid-out line that shows the glyph; nullptr without layout.
    const KVTextLine* lineShowingGlyph(size_t glyphIndex, NSRange* effectiveGlyphRange);
    bool isFirstContainer(const NSTextContainer* container) const;
    CGFloat padding() const;
    NSTextStorage* textStorage_ = nullptr;
    std::vector<std::shared_ptr<NSTextContainer>> containers_;
    std::weak_ptr<NSLayoutManagerDelegate> delegate_;
    std::unique_ptr<KVTextLayout> layout_;
    uint64_t storageRevision_ = 0, containerRevision_ = 0;
    // While drawing: the layout the hooks draw from.
    const KVTextLayout* drawing_ = nullptr;
};

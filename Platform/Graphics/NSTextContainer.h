// The area text is laid out in (TextKit's text container): its size, the
// padding at both ends of every line, the most lines it shows and how the
// last of them is cut. A layout manager owns its containers; each container
// knows the manager it belongs to.
#pragma once

#include <cstdint>

#include "Graphics/CGGeometry.h"
#include "Graphics/NSParagraphStyle.h"

class NSLayoutManager;

class NSTextContainer {
public:
    // 0, less or CGFLOAT_MAX in a dimension: no limit.
    explicit NSTextContainer(CGSize size = CGSizeZero) : size_(size) {}
    NSTextContainer(const NSTextContainer&) = delete;
    NSTextContainer& operator=(const NSTextContainer&) = delete;

    CGSize size() const { return size_; }
    void setSize(CGSize size);
    // Room left free at each end of a line (5 points by default).
    CGFloat lineFragmentPadding() const { return lineFragmentPadding_; }
    void setLineFragmentPadding(CGFloat padding);
    // 0: no limit.
    size_t maximumNumberOfLines() const { return maximumNumberOfLines_; }
    void setMaximumNumberOfLines(size_t lines);
    // How the last line is cut when text is left out; word wrapping leaves
    // the paragraph styles' own modes.
    NSLineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(NSLineBreakMode mode);
    // Whether a text view resizes the container with itself (stored for the
    // owner; the container does not track anything by itself).
    bool widthTracksTextView() const { return widthTracksTextView_; }
    void setWidthTracksTextView(bool v) { widthTracksTextView_ = v; }
    bool heightTracksTextView() const { return heightTracksTextView_; }
    void setHeightTracksTextView(bool v) { heightTracksTextView_ = v; }

    NSLayoutManager* layoutManager() const { return layoutManager_; }
    // Changes with every setting that moves the text.
    uint64_t revision() const { return revision_; }

private:
    friend class NSLayoutManager;
    CGSize size_;
    CGFloat lineFragmentPadding_ = 5;
    size_t maximumNumberOfLines_ = 0;
    NSLineBreakMode lineBreakMode_ = NSLineBreakByWordWrapping;
    bool widthTracksTextView_ = false;
    bool heightTracksTextView_ = false;
    NSLayoutManager* layoutManager_ = nullptr;
    uint64_t revision_ = 0;
};

/*
 * Turns a list of strings into styled cells and measures their text for the bar. Styles and
 * strings are read when a cell is made, so later changes here do not reach cells that already
 * exist. Measuring goes the other way: it looks up the live cell in the bar and asks its label.
 */
#include "LWUI/Segments/LWStringToLabelDataSource.h"

#include "LWUI/Segments/LWStringSegmentsCell.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(LWStringToLabelDataSource);

LWStringToLabelDataSource::LWStringToLabelDataSource(std::vector<std::string> array, objc::Class* cellClass)
    : stringArray_(std::move(array)), cellClass_(cellClass ? cellClass : LWStringSegmentsCell::class_()) {}

size_t LWStringToLabelDataSource::numberOfCellsInSegementsView(LWSegmentsView*) { return stringArray_.size(); }

std::shared_ptr<LWSegmentsCellView> LWStringToLabelDataSource::segmentsViewCellForIndex(LWSegmentsView*, size_t index) {
    // Null when the class makes something that is not a segment cell; the caller gets that null.
    auto cell = std::dynamic_pointer_cast<LWSegmentsCellView>(cellClass_->createInstance());
    if (auto text = std::dynamic_pointer_cast<LWStringSegmentsCell>(cell)) {
        text->setSelectedFont(selectedFont_);
        text->setNormalfont(normalFont_);
        text->setTextColor(textColor_);
        text->setSelectedTextColor(selectedTextColor_);
        text->setHighlightedColor(highlightedTextColor_);
        // An index past the strings yields a styled cell whose text is not set.
        if (index < stringArray_.size()) text->label()->setText(stringArray_[index]);
    }
    return cell;
}

CGSize LWStringToLabelDataSource::segmentsViewCellSizeForIndex(LWSegmentsView*, size_t) {
    return CGSizeMake(cellWidth_, cellHeight_);
}

std::optional<CGRect> LWStringToLabelDataSource::segmentsViewCellContentRectForIndex(LWSegmentsView* segmentsView,
                                                                                     size_t index) {
    if (!segmentsView || index >= segmentsView->segmentCells().size()) return std::nullopt;
    const auto& cell = segmentsView->segmentCells()[index];
    auto text = std::dynamic_pointer_cast<LWStringSegmentsCell>(cell);
    if (!text) return std::nullopt;
    const CGSize screen = UIScreen::mainScreen()->bounds().size;
    const CGSize fits = text->label()->sizeThatFits(screen);
    const CGAffineTransform t = text->label()->transform();
    // sizeThatFits ignores the transform, so its matrix is applied here. For a pure scale b and c
    // are 0: text of 80 by 20 at 0.75 measures 60 by 15.
    const CGFloat width = fits.width * t.a + fits.height * t.c;
    const CGFloat height = fits.width * t.b + fits.height * t.d;
    const CGRect box = cell->bounds();
    // In a cell 100 wide, a 60 wide text starts at x 20.
    return CGRectMake((box.size.width - width) / 2, (box.size.height - height) / 2, width, height);
}

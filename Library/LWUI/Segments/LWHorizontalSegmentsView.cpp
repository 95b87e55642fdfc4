/*
 * Places the cells side by side, each starting where the one before ends, and makes the content as
 * wide as their sum.
 */
#include "LWUI/Segments/LWHorizontalSegmentsView.h"

OBJC_REGISTER(LWHorizontalSegmentsView);

void LWHorizontalSegmentsView::layoutSubviews() {
    auto source = segmentsDataSource();
    CGFloat x = 0;
    for (size_t i = 0; i < segmentCells().size(); ++i) {
        const CGSize size = source ? source->segmentsViewCellSizeForIndex(this, i) : CGSizeZero;
        segmentCells()[i]->setFrame(CGRectMake(x, 0, size.width, size.height));
        x += size.width;
    }
    // Widths 60 and 80 give cells at 0 and 60 and a content width of 140.
    const CGSize content = CGSizeMake(x, bounds().size.height);
    if (content != contentSize()) setContentSize(content);  // (a new size asks for another layout pass)
    LWSegmentsView::layoutSubviews();
}

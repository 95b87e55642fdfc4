/*
 * Stacks the cells from the top at x 0, each starting where the one before it ends, and sets the
 * content height to their sum.
 */
#include "LWUI/Segments/LWVerticalSegmentsView.h"

OBJC_REGISTER(LWVerticalSegmentsView);

void LWVerticalSegmentsView::layoutSubviews() {
    auto source = segmentsDataSource();
    CGFloat y = 0;
    for (size_t i = 0; i < segmentCells().size(); ++i) {
        // With no data source the cells collapse to zero size.
        const CGSize size = source ? source->segmentsViewCellSizeForIndex(this, i) : CGSizeZero;
        segmentCells()[i]->setFrame(CGRectMake(0, y, size.width, size.height));
        y += size.height;
    }
    const CGSize content = CGSizeMake(bounds().size.width, y);
    if (content != contentSize()) setContentSize(content);
    LWSegmentsView::layoutSubviews();
}

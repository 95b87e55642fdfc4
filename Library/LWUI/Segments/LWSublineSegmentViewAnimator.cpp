/*
 * Places two nested layers to mark the selection. Every move, whether a jump or a swipe step, goes
 * through moveSegmentFromToPercentAnimated, which interpolates the outer layer's frame between two
 * cell rectangles and then refits the line inside it. The outer layer's frame is also the
 * remembered position: a move without a start cell sets out from it. The bar is held weakly, so
 * moves do nothing once it is gone.
 */
#include "LWUI/Segments/LWSublineSegmentViewAnimator.h"

#include "LWUI/Segments/LWSegmentsView.h"
#include "UIKit/CATransaction.h"

OBJC_REGISTER(LWSublineSegmentViewAnimator);

LWSublineSegmentViewAnimator::LWSublineSegmentViewAnimator(const std::shared_ptr<LWSegmentsView>& segmentsView,
                                                           const UIColor& backgroundColor, const UIColor& lineColor,
                                                           double lineHeight)
    : LWSegmentsViewAnimator(segmentsView),
      lineHeight_(lineHeight),
      lineColor_(lineColor),
      backgroundColor_(backgroundColor),
      backgroundLayer_(CALayer::layer()),
      lineLayer_(CALayer::layer()) {
    backgroundLayer_->setBackgroundColor(backgroundColor_.CGColor());
    lineLayer_->setBackgroundColor(lineColor_.CGColor());
    backgroundLayer_->addSublayer(lineLayer_);
    // Below the bar layer's first sublayer: behind every cell.
    if (segmentsView) segmentsView->layer()->insertSublayer(backgroundLayer_, 0);
}

// Requires an index below the cell count, which the caller checks. Only x and width are narrowed;
// y and height stay those of the cell.
CGRect LWSublineSegmentViewAnimator::indicatorRect(LWSegmentsView& bar, size_t index) const {
    CGRect rect = bar.segmentCells()[index]->frame();
    if (!lineWidthEqualToCellContent_) return rect;
    auto source = bar.segmentsDataSource();
    const auto content = source ? source->segmentsViewCellContentRectForIndex(&bar, index) : std::nullopt;
    if (!content) return rect;
    // The content rectangle is relative to the cell, hence the addition. A cell at x 100 with
    // content at 20, 60 wide, and padding 5 gives x 115 and width 70.
    rect.origin.x += content->origin.x - cellContentPadding_;
    rect.size.width = content->size.width + 2 * cellContentPadding_;
    return rect;
}

void LWSublineSegmentViewAnimator::moveSegmentFromToPercentAnimated(size_t from, size_t to, double percent,
                                                                    bool animated) {
    auto bar = segmentsView();
    if (!bar) return;
    const size_t count = bar->segmentCells().size();
    if (to >= count) return;  // no cell to move to
    const CGRect start = from < count ? indicatorRect(*bar, from) : backgroundLayer_->frame();
    const CGRect end = indicatorRect(*bar, to);
    // 0 gives the start and 1 the end: from 100 to 200, 0.25 gives 125. The percent is not
    // clamped.
    auto between = [percent](CGFloat a, CGFloat b) { return a + (b - a) * percent; };

    CATransaction::begin();
    // Layers animate property changes by themselves, so an unanimated move must switch this off
    // before the frame is set.
    if (!animated) CATransaction::setDisableActions(true);
    CATransaction::setAnimationDuration(static_cast<float>(animationDuration_));
    backgroundLayer_->setFrame(CGRectMake(between(start.origin.x, end.origin.x), between(start.origin.y, end.origin.y),
                                          between(start.size.width, end.size.width),
                                          between(start.size.height, end.size.height)));
    // Stays inside the transaction so that the line moves with the same timing as its rectangle.
    layoutLayers();
    CATransaction::commit();
}

void LWSublineSegmentViewAnimator::moveToIndex(size_t index, bool animated) {
    // NSNotFound is no cell index, so the move starts at the current frame; percent 1 ends exactly
    // on the cell.
    moveSegmentFromToPercentAnimated(NSNotFound, index, 1, animated);
}

void LWSublineSegmentViewAnimator::setLayersHidden(bool hidden) {
    CATransaction::begin();
    // Keeps Core Animation from fading the layers in or out.
    CATransaction::setDisableActions(true);
    backgroundLayer_->setHidden(hidden);
    lineLayer_->setHidden(hidden);
    CATransaction::commit();
}

void LWSublineSegmentViewAnimator::hide() { setLayersHidden(true); }
void LWSublineSegmentViewAnimator::show() { setLayersHidden(false); }

void LWSublineSegmentViewAnimator::layoutLayers() {
    const CGRect box = backgroundLayer_->bounds();
    lineLayer_->setFrame(CGRectMake(0, box.size.height - lineHeight_, box.size.width, lineHeight_));
}

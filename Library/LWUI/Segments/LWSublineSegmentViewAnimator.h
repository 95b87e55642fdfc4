// The underline indicator of a segment bar: a coloured rectangle behind the
// selected cell with a line along its bottom edge. It jumps or animates to a
// selection and follows swipe progress between two cells; it can be
// narrowed to the cell's content rectangle, which the bar's data source
// reports.
#pragma once

#include <memory>

#include "Graphics/UIColor.h"
#include "LWUI/Segments/LWSegmentsViewAnimator.h"
#include "UIKit/CALayer.h"

class LWSublineSegmentViewAnimator : public LWSegmentsViewAnimator {
    OBJC_CLASS(LWSublineSegmentViewAnimator, LWSegmentsViewAnimator)
public:
    // Puts the rectangle into the bar's layer behind every cell.
    LWSublineSegmentViewAnimator(const std::shared_ptr<LWSegmentsView>& segmentsView, const UIColor& backgroundColor,
                                 const UIColor& lineColor, double lineHeight);

    double lineHeight() const { return lineHeight_; }
    void setLineHeight(double height) { lineHeight_ = height; }
    // The colours are applied once, when the layers are made; setting them
    // later only stores them.
    const UIColor& lineColor() const { return lineColor_; }
    void setLineColor(const UIColor& color) { lineColor_ = color; }
    const UIColor& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const UIColor& color) { backgroundColor_ = color; }
    // The rectangle (its frame is the indicator's position) and the line in it.
    const std::shared_ptr<CALayer>& backgroundLayer() const { return backgroundLayer_; }
    const std::shared_ptr<CALayer>& lineLayer() const { return lineLayer_; }

    // Narrow the indicator to the content rectangle, widened by the padding
    // on each side (a data source without content rectangles keeps whole cells).
    bool lineWidthEqualToCellContent() const { return lineWidthEqualToCellContent_; }
    void setLineWidthEqualToCellContent(bool v) { lineWidthEqualToCellContent_ = v; }
    double cellContentPadding() const { return cellContentPadding_; }
    void setCellContentPadding(double padding) { cellContentPadding_ = padding; }
    // Seconds an animated move takes.
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double duration) { animationDuration_ = duration; }

    // From a cell (or, when `from` is not a cell, from where the indicator
    // is) towards cell `to` by `percent`.
    void moveSegmentFromToPercentAnimated(size_t from, size_t to, double percent, bool animated) override;
    void moveToIndex(size_t index, bool animated) override;
    void hide() override;
    void show() override;
    // The line along the bottom of the rectangle, as wide as it.
    void layoutLayers();

private:
    CGRect indicatorRect(LWSegmentsView& bar, size_t index) const;
    void setLayersHidden(bool hidden);

    double lineHeight_;
    UIColor lineColor_;
    UIColor backgroundColor_;
    std::shared_ptr<CALayer> backgroundLayer_;
    std::shared_ptr<CALayer> lineLayer_;
    bool lineWidthEqualToCellContent_ = false;
    double cellContentPadding_ = 0;
    double animationDuration_ = 0.25;
};

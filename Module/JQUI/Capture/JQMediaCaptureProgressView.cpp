/*
 * Draws progress with plain layers instead of sub-views. The fill's frame is derived from the
 * stored share and the current bounds, so a new share and a new layout both end in updateProgress;
 * marks are separate layers kept in a list in the order they were added.
 */
#include "JQUI/Capture/JQMediaCaptureProgressView.h"

#include <algorithm>

#include "JQStyle/JQStylePaletteColor.h"
#include "UIKit/CATransaction.h"

OBJC_REGISTER(JQMediaCaptureProgressView);

JQMediaCaptureProgressView::JQMediaCaptureProgressView(CGRect frame)
    : UIView(frame), progressLayer_(std::make_shared<CALayer>()) {
    setBackgroundColor(JQStylePaletteColor("blackmask").colorWithAlphaComponent(0.3));
    progressLayer_->setBackgroundColor(JQStylePaletteColor("brand").CGColor());
    progressLayer_->setFrame(CGRectMake(0, 0, 0, frame.size.height));
    layer()->addSublayer(progressLayer_);
}

void JQMediaCaptureProgressView::setProgress(double progress) {
    progress_ = progress;
    updateProgress();
}

void JQMediaCaptureProgressView::updateProgress() {
    // Moving a standalone layer animates implicitly; with actions disabled the fill jumps straight
    // to its new width.
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    progressLayer_->setFrame(CGRectMake(0, 0, bounds().size.width * progress_, bounds().size.height));
    CATransaction::commit();
}

void JQMediaCaptureProgressView::layoutSubviews() {
    UIView::layoutSubviews();
    updateProgress();
}

void JQMediaCaptureProgressView::markAt(double ratio) {
    if (ratio < 0 || ratio > 1.1) return;
    auto mark = std::make_shared<CALayer>();
    mark->setBackgroundColor(JQStylePaletteColor("white").CGColor());
    // Uses the width at the time of the call, so the view needs its size first. At 320 wide, 0.5
    // gives x 159 to 161, centred on 160.
    mark->setFrame(CGRectMake(bounds().size.width * ratio - 1, 0, 2, 4));
    layer()->addSublayer(mark);  // above the fill, added before it
    markLayers_.push_back(mark);
}

void JQMediaCaptureProgressView::deleteLastMark() {
    if (markLayers_.empty()) return;
    markLayers_.back()->removeFromSuperlayer();
    markLayers_.pop_back();
}

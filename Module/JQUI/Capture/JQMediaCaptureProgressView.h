// The thin recording progress bar of the video capture screen: a brand-
// coloured fill for the share recorded so far, and white marks where one
// clip ended and the next began (oldest first; the newest can be taken back
// when its clip is deleted).
#pragma once

#include <memory>
#include <vector>

#include "UIKit/CALayer.h"
#include "UIKit/UIView.h"

class JQMediaCaptureProgressView : public UIView {
    OBJC_CLASS(JQMediaCaptureProgressView, UIView)
public:
    explicit JQMediaCaptureProgressView(CGRect frame = CGRectZero);

    double progress() const { return progress_; }
    // Stores the share (0 to 1) and redraws the fill at once.
    void setProgress(double progress);
    // A mark at that share of the width; shares below 0 or above 1.1 are ignored.
    void markAt(double ratio);
    // Removes the newest mark, if any.
    void deleteLastMark();

    const std::shared_ptr<CALayer>& progressLayer() const { return progressLayer_; }
    const std::vector<std::shared_ptr<CALayer>>& markLayers() const { return markLayers_; }

    void layoutSubviews() override;

private:
    void updateProgress();
    double progress_ = 0;
    std::shared_ptr<CALayer> progressLayer_;
    std::vector<std::shared_ptr<CALayer>> markLayers_;
};

// What stands in place of the shutter icon while a press records: a fixed
// white disc of 50 points over a ripple ring (41 points across, a 6-point
// white stroke at 30 %) that fades out during the last 0.8 s of its 2.4 s
// cycle. Created 100 x 100 points.
//
// The ring does not grow on this platform, and only one ring is drawn: its
// animations carry no path values, and it has no replicator layer, so the
// ring stays at its inner size, under the disc.
#pragma once

#include <memory>

#include "UIKit/CALayer.h"
#include "UIKit/CAShapeLayer.h"
#include "UIKit/UIView.h"

inline const char* const kWaveAimationKey = "kWaveAimationKey";

class JQVideoCapturingButtonView : public UIView {
    OBJC_CLASS(JQVideoCapturingButtonView, UIView)
public:
    explicit JQVideoCapturingButtonView(CGRect frame = CGRectMake(0, 0, 100, 100));
    ~JQVideoCapturingButtonView() override;

    const std::shared_ptr<CALayer>& waveContainerLayer() const { return waveContainerLayer_; }
    const std::shared_ptr<CALayer>& circleLayer() const { return circleLayer_; }
    // One ripple layer with its animation group under kWaveAimationKey.
    std::shared_ptr<CAShapeLayer> waveLayer() const;

private:
    std::shared_ptr<CALayer> waveContainerLayer_;
    std::shared_ptr<CALayer> circleLayer_;
};

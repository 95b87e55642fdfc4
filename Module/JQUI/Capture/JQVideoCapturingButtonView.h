// What stands in place of the shutter icon while a press records: a fixed
// white disc of 50 points over rippling rings. A replicator repeats one
// ripple layer 20 times, one second apart: every second a ring (a 6-point
// white stroke at 30 %) grows from 41 to 79 points across in 2.4 s and
// fades out during the last 0.8 s of that; between its growths a ring rests
// at its inner size, under the disc. Created 100 x 100 points.
#pragma once

#include <memory>

#include "UIKit/CALayer.h"
#include "UIKit/CAReplicatorLayer.h"
#include "UIKit/CAShapeLayer.h"
#include "UIKit/UIView.h"

inline const char* const kWaveAimationKey = "kWaveAimationKey";

class JQVideoCapturingButtonView : public UIView {
    OBJC_CLASS(JQVideoCapturingButtonView, UIView)
public:
    explicit JQVideoCapturingButtonView(CGRect frame = CGRectMake(0, 0, 100, 100));
    ~JQVideoCapturingButtonView() override;

    const std::shared_ptr<CAReplicatorLayer>& replicatorLayer() const { return replicatorLayer_; }
    const std::shared_ptr<CALayer>& circleLayer() const { return circleLayer_; }
    // One ripple layer with its animation group under kWaveAimationKey.
    std::shared_ptr<CAShapeLayer> waveLayer() const;

private:
    std::shared_ptr<CAReplicatorLayer> replicatorLayer_;
    std::shared_ptr<CALayer> circleLayer_;
};

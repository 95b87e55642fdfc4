// Replicator layers: the sublayers drawn several times over, each copy (an
// instance) a step later in time and further along a transform.
#pragma once

#include <memory>

#include "UIKit/CALayer.h"

// Instance 0 is the sublayers as they are; instance i is drawn with
// instanceTransform applied i times (about the replicator's centre, as the
// platform's sublayer transforms are) and with every animation of its
// sublayers running i × instanceDelay seconds later: before its delay has
// passed an instance shows the model values, as a not yet started
// animation does. Instances are drawn in order, the last on top.
class CAReplicatorLayer : public CALayer {
    OBJC_CLASS(CAReplicatorLayer, CALayer)
public:
    static std::shared_ptr<CAReplicatorLayer> layer() { return std::make_shared<CAReplicatorLayer>(); }

    long instanceCount() const { return instanceCount_; }
    void setInstanceCount(long n) { instanceCount_ = n < 0 ? 0 : n; }
    double instanceDelay() const { return instanceDelay_; }
    void setInstanceDelay(double seconds) { instanceDelay_ = seconds; }
    const CATransform3D& instanceTransform() const { return instanceTransform_; }
    void setInstanceTransform(const CATransform3D& t) { instanceTransform_ = t; }

private:
    long instanceCount_ = 1;
    double instanceDelay_ = 0;
    CATransform3D instanceTransform_ = CATransform3DIdentity;
};

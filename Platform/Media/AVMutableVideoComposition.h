// How an export draws the video of a composition: the picture size it
// renders (renderSize), the frame rate (one frame every frameDuration) and
// instructions that say, per time range, which track shows with which
// transform. Pictures are decoded upright here already (the track's
// preferred transform is applied when a frame is read), so a layer
// instruction's transform is kept for callers but not applied again.
#pragma once

#include <memory>
#include <vector>

#include "Graphics/CGGeometry.h"
#include "Media/AVAsset.h"
#include "Media/CMTime.h"
#include "Runtime/Runtime.h"

class AVMutableVideoCompositionLayerInstruction : public NSObject {
    OBJC_CLASS(AVMutableVideoCompositionLayerInstruction, NSObject)
public:
    static std::shared_ptr<AVMutableVideoCompositionLayerInstruction> videoCompositionLayerInstructionWithAssetTrack(
        const std::shared_ptr<AVAssetTrack>& track);
    int trackID() const { return trackID_; }
    void setTransformAtTime(CGAffineTransform transform, CMTime time) {
        transform_ = transform;
        transformTime_ = time;
    }
    CGAffineTransform kvTransform() const { return transform_; }
    CMTime kvTransformTime() const { return transformTime_; }

private:
    int trackID_ = 0;
    CGAffineTransform transform_ = CGAffineTransformIdentity;
    CMTime transformTime_ = kCMTimeZero;
};

class AVMutableVideoCompositionInstruction : public NSObject {
    OBJC_CLASS(AVMutableVideoCompositionInstruction, NSObject)
public:
    static std::shared_ptr<AVMutableVideoCompositionInstruction> videoCompositionInstruction() {
        return std::make_shared<AVMutableVideoCompositionInstruction>();
    }
    CMTimeRange timeRange() const { return timeRange_; }
    void setTimeRange(CMTimeRange range) { timeRange_ = range; }
    const std::vector<std::shared_ptr<AVMutableVideoCompositionLayerInstruction>>& layerInstructions() const {
        return layers_;
    }
    void setLayerInstructions(std::vector<std::shared_ptr<AVMutableVideoCompositionLayerInstruction>> layers) {
        layers_ = std::move(layers);
    }

private:
    CMTimeRange timeRange_ = kCMTimeRangeInvalid;
    std::vector<std::shared_ptr<AVMutableVideoCompositionLayerInstruction>> layers_;
};

class AVMutableVideoComposition : public NSObject {
    OBJC_CLASS(AVMutableVideoComposition, NSObject)
public:
    static std::shared_ptr<AVMutableVideoComposition> videoComposition() {
        return std::make_shared<AVMutableVideoComposition>();
    }
    const std::vector<std::shared_ptr<AVMutableVideoCompositionInstruction>>& instructions() const {
        return instructions_;
    }
    void setInstructions(std::vector<std::shared_ptr<AVMutableVideoCompositionInstruction>> instructions) {
        instructions_ = std::move(instructions);
    }
    // Zero: the source's own size.
    CGSize renderSize() const { return renderSize_; }
    void setRenderSize(CGSize size) { renderSize_ = size; }
    // Invalid: the source's own frame rate.
    CMTime frameDuration() const { return frameDuration_; }
    void setFrameDuration(CMTime duration) { frameDuration_ = duration; }

private:
    std::vector<std::shared_ptr<AVMutableVideoCompositionInstruction>> instructions_;
    CGSize renderSize_{};
    CMTime frameDuration_ = kCMTimeInvalid;
};

// Pictures of an asset at given times: each request decodes from the key
// frame before the time to the frame that covers it (tolerances are taken,
// the answer is always that exact frame), turned upright when asked and
// fitted into maximumSize when one is set. Asynchronous requests run in order
// on the generator's own serial queue, where their handler is called.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSError.h"
#include "Graphics/CGImage.h"
#include "Media/AVAsset.h"
#include "Media/CMTime.h"
#include "Runtime/Runtime.h"

enum class AVAssetImageGeneratorResult { Succeeded = 0, Failed = 1, Cancelled = 2 };

class AVAssetImageGenerator : public NSObject {
    OBJC_CLASS(AVAssetImageGenerator, NSObject)
public:
    using Handler = std::function<void(CMTime requestedTime, CGImageRef image, CMTime actualTime,
                                       AVAssetImageGeneratorResult result, NSErrorPtr error)>;

    static std::shared_ptr<AVAssetImageGenerator> assetImageGeneratorWithAsset(const std::shared_ptr<AVAsset>& asset);
    explicit AVAssetImageGenerator(std::shared_ptr<AVAsset> asset);

    const std::shared_ptr<AVAsset>& asset() const { return asset_; }
    bool appliesPreferredTrackTransform() const { return upright_; }
    void setAppliesPreferredTrackTransform(bool on) { upright_ = on; }
    // Zero: the picture's own size.
    CGSize maximumSize() const { return maximumSize_; }
    void setMaximumSize(CGSize size) { maximumSize_ = size; }
    CMTime requestedTimeToleranceBefore() const { return toleranceBefore_; }
    void setRequestedTimeToleranceBefore(CMTime t) { toleranceBefore_ = t; }
    CMTime requestedTimeToleranceAfter() const { return toleranceAfter_; }
    void setRequestedTimeToleranceAfter(CMTime t) { toleranceAfter_ = t; }

    // The frame at `time`, synchronously; nullptr with the error when none.
    CGImageRef copyCGImageAtTime(CMTime time, CMTime* actualTime, NSErrorPtr* error);
    void generateCGImagesAsynchronouslyForTimes(const std::vector<CMTime>& times, Handler handler);
    // Requests not yet answered end with the Cancelled result.
    void cancelAllCGImageGeneration();
    const dispatch_queue_t& kvQueue() const { return queue_; }

private:
    std::shared_ptr<AVAsset> asset_;
    bool upright_ = false;
    CGSize maximumSize_{};
    CMTime toleranceBefore_ = kCMTimePositiveInfinity;
    CMTime toleranceAfter_ = kCMTimePositiveInfinity;
    dispatch_queue_t queue_;
    std::shared_ptr<std::atomic<uint64_t>> cancelledBefore_;
    uint64_t nextRequest_ = 0;
};

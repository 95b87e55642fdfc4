// A composition of clips: time ranges of movie assets laid one after the
// other. Exporting it writes one movie of all its clips (a merge); its video
// track has the first clip's picture size.
#pragma once

#include <memory>
#include <vector>

#include "Foundation/NSError.h"
#include "Media/AVAsset.h"
#include "Media/AVURLAsset.h"

class AVMutableComposition : public AVAsset {
    OBJC_CLASS(AVMutableComposition, AVAsset)
public:
    struct Segment {
        std::shared_ptr<AVURLAsset> asset;
        CMTimeRange sourceRange;
    };
    static std::shared_ptr<AVMutableComposition> composition() { return std::make_shared<AVMutableComposition>(); }

    // Inserts `range` of `asset` at `atTime` of the composition (what lies
    // from there on moves back). False with an error for an asset that is no
    // movie, a range outside it, or a time after the composition's end.
    bool insertTimeRangeOfAssetAtTime(CMTimeRange range, const std::shared_ptr<AVAsset>& asset, CMTime atTime,
                                      NSErrorPtr* error = nullptr);
    CMTime duration() const override;
    std::vector<std::shared_ptr<AVAssetTrack>> tracks() const override;
    const std::vector<Segment>& kvSegments() const { return segments_; }

private:
    std::vector<Segment> segments_;
};

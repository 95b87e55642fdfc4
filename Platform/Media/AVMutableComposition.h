// A composition of clips: time ranges of movie assets laid one after the
// other. Exporting it writes one movie of all its clips (a merge); its video
// track has the first clip's picture size. Clips go in directly
// (insertTimeRangeOfAssetAtTime) or through the composition's mutable video
// track; its audio tracks take nothing, since sound is not carried on this
// machine.
#pragma once

#include <memory>
#include <vector>

#include "Foundation/NSError.h"
#include "Media/AVAsset.h"
#include "Media/AVURLAsset.h"

class AVMutableComposition;

class AVMutableCompositionTrack : public AVAssetTrack {
    OBJC_CLASS(AVMutableCompositionTrack, AVAssetTrack)
public:
    AVMutableCompositionTrack(std::weak_ptr<AVMutableComposition> composition, std::string mediaType, int trackID);
    // Inserts `range` of the source track's asset at `atTime`, as the
    // composition's own insert does, for a video track; an audio track takes
    // nothing and answers true. False with an error for a track of another
    // media, a track whose asset is gone, or what the composition refuses.
    bool insertTimeRangeOfTrackAtTime(CMTimeRange range, const std::shared_ptr<AVAssetTrack>& track, CMTime atTime,
                                      NSErrorPtr* error = nullptr);

private:
    std::weak_ptr<AVMutableComposition> composition_;
};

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

    // A new empty track of that media; trackID 0 lets the composition choose.
    std::shared_ptr<AVMutableCompositionTrack> addMutableTrackWithMediaTypePreferredTrackID(
        const std::string& mediaType, int trackID);
    const std::vector<std::shared_ptr<AVMutableCompositionTrack>>& kvMutableTracks() const { return mutableTracks_; }

private:
    std::vector<Segment> segments_;
    std::vector<std::shared_ptr<AVMutableCompositionTrack>> mutableTracks_;
};

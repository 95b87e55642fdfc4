/*
 * Keeps a composition as an ordered list of segments, each a movie asset and the range of it to
 * use, with no gaps between them. Clips reach the list through insertTimeRangeOfAssetAtTime,
 * either directly or from a video track that passes its source track's asset on. The mutable
 * tracks hold no clips themselves and do not appear in tracks(). Duration and the track list are
 * worked out from the segments on each call, so they follow every insert.
 */
#include "Media/AVMutableComposition.h"

#include <algorithm>
#include <cmath>

#include "Media/AVError.h"

OBJC_REGISTER(AVMutableComposition);
OBJC_REGISTER(AVMutableCompositionTrack);

// The base gets an empty size, rate and time range, since the clips live in the composition's
// segments. The composition owns its tracks, so the link back is weak; a strong one would keep
// both alive for good.
AVMutableCompositionTrack::AVMutableCompositionTrack(std::weak_ptr<AVMutableComposition> composition,
                                                     std::string mediaType, int trackID)
    : AVAssetTrack(std::move(mediaType), trackID, CGSizeZero, CGAffineTransformIdentity, 0,
                   CMTimeRangeMake(kCMTimeZero, kCMTimeZero)),
      composition_(std::move(composition)) {}

bool AVMutableCompositionTrack::insertTimeRangeOfTrackAtTime(CMTimeRange range,
                                                             const std::shared_ptr<AVAssetTrack>& track,
                                                             CMTime atTime, NSErrorPtr* error) {
    if (!track || track->mediaType() != mediaType()) {
        NSErrorSet(error, KVMediaError(AVErrorContentIsUnavailable, "the source track is not of this track's media"));
        return false;
    }
    if (mediaType() != AVMediaTypeVideo) return true;  // sound is not carried
    auto composition = composition_.lock();
    auto asset = track->asset();
    // The locked pointer keeps the composition alive until the insert returns.
    if (!composition || !asset) {
        NSErrorSet(error, KVMediaError(AVErrorContentIsUnavailable, "the source asset is gone"));
        return false;
    }
    // Only the asset is passed on, so the segment does not record which of its video tracks was
    // given.
    return composition->insertTimeRangeOfAssetAtTime(range, asset, atTime, error);
}

std::shared_ptr<AVMutableCompositionTrack> AVMutableComposition::addMutableTrackWithMediaTypePreferredTrackID(
    const std::string& mediaType, int trackID) {
    // With IDs 1 and 5 in use, a request for 0 or less gets 6; the first track gets 1. A positive
    // ID is taken as given.
    if (trackID <= 0) {
        trackID = 1;
        for (const auto& t : mutableTracks_) trackID = std::max(trackID, t->trackID() + 1);
    }
    // shared_from_this needs the composition to be held by a shared_ptr already, as composition()
    // makes it.
    auto track = std::make_shared<AVMutableCompositionTrack>(
        std::static_pointer_cast<AVMutableComposition>(shared_from_this()), mediaType, trackID);
    mutableTracks_.push_back(track);
    return track;
}

bool AVMutableComposition::insertTimeRangeOfAssetAtTime(CMTimeRange range, const std::shared_ptr<AVAsset>& asset,
                                                        CMTime atTime, NSErrorPtr* error) {
    auto movie = std::dynamic_pointer_cast<AVURLAsset>(asset);
    NSErrorPtr loadError;
    const KVMediaInfo* info = movie ? movie->kvLoad(&loadError) : nullptr;
    if (!info) {
        // A failed load passes on its own error; the general one covers an asset of another kind.
        NSErrorSet(error, loadError ? loadError : KVMediaError(AVErrorContentIsUnavailable, "not a movie asset"));
        return false;
    }
    const double start = CMTimeGetSeconds(range.start), length = CMTimeGetSeconds(range.duration);
    // The millisecond of slack absorbs rounding in the times: for a 10 s clip, 4 s plus 6.0005 s
    // passes and 4 s plus 6.002 s is refused.
    if (!CMTIMERANGE_IS_VALID(range) || start < 0 || length <= 0 || start + length > info->duration + 0.001) {
        NSErrorSet(error, KVMediaError(AVErrorContentIsUnavailable, "the range lies outside the clip"));
        return false;
    }
    const double at = CMTimeGetSeconds(atTime);
    double cursor = 0;
    size_t index = 0;
    // Walks the clip boundaries up to the first one not before the wanted time, within half a
    // millisecond. With clips of 4 s and 3 s, time 4 stops at index 1, between them. Time 5 runs
    // on to 7 and time 9 stops at the end, also 7; the check below refuses both.
    for (; index < segments_.size() && cursor + 0.0005 < at; ++index)
        cursor += CMTimeGetSeconds(segments_[index].sourceRange.duration);
    if (!CMTIME_IS_NUMERIC(atTime) || std::fabs(cursor - at) > 0.0005) {
        NSErrorSet(error, KVMediaError(AVErrorContentIsUnavailable, "clips are inserted at a clip boundary"));
        return false;
    }
    // An index equal to the list's size appends the clip.
    segments_.insert(segments_.begin() + static_cast<std::ptrdiff_t>(index), Segment{movie, range});
    return true;
}

CMTime AVMutableComposition::duration() const {
    double total = 0;
    for (const auto& s : segments_) total += CMTimeGetSeconds(s.sourceRange.duration);
    // The sum is made in seconds and turned into 600ths once, so rounding does not build up per
    // clip: 2.5 s becomes 1500/600.
    return CMTimeMakeWithSeconds(total, 600);
}

std::vector<std::shared_ptr<AVAssetTrack>> AVMutableComposition::tracks() const {
    if (segments_.empty()) return {};
    // The loop returns on its first pass, so it picks the first clip's first video track, or falls
    // through to an empty list when that clip has none.
    for (const auto& track : segments_.front().asset->tracksWithMediaType(AVMediaTypeVideo))
        return {std::make_shared<AVAssetTrack>(AVMediaTypeVideo, 1, track->naturalSize(), track->preferredTransform(),
                                               track->nominalFrameRate(), CMTimeRangeMake(kCMTimeZero, duration()))};
    return {};
}

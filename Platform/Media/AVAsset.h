// Timed media as the platform describes it: an asset has a duration and
// tracks; a track has a media type, a natural size, a frame rate and the
// transform that shows its pictures upright.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Graphics/CGGeometry.h"
#include "Media/AVMediaFormat.h"
#include "Media/CMTime.h"
#include "Runtime/Runtime.h"


class AVAsset;

class AVAssetTrack : public NSObject {
    OBJC_CLASS(AVAssetTrack, NSObject)
public:
    AVAssetTrack(std::string mediaType, int trackID, CGSize naturalSize, CGAffineTransform preferredTransform,
                 float nominalFrameRate, CMTimeRange timeRange)
        : mediaType_(std::move(mediaType)), trackID_(trackID), naturalSize_(naturalSize),
          preferredTransform_(preferredTransform), nominalFrameRate_(nominalFrameRate), timeRange_(timeRange) {}
    const std::string& mediaType() const { return mediaType_; }
    int trackID() const { return trackID_; }
    // The stored picture size; a rotated track shows it turned by
    // preferredTransform.
    CGSize naturalSize() const { return naturalSize_; }
    CGAffineTransform preferredTransform() const { return preferredTransform_; }
    float nominalFrameRate() const { return nominalFrameRate_; }
    CMTimeRange timeRange() const { return timeRange_; }
    // The asset the track belongs to (nullptr once it is gone).
    std::shared_ptr<AVAsset> asset() const { return asset_.lock(); }
    void kvSetAsset(std::weak_ptr<AVAsset> asset) { asset_ = std::move(asset); }

private:
    std::weak_ptr<AVAsset> asset_;
    std::string mediaType_;
    int trackID_;
    CGSize naturalSize_;
    CGAffineTransform preferredTransform_;
    float nominalFrameRate_;
    CMTimeRange timeRange_;
};

class AVAsset : public NSObject {
    OBJC_CLASS(AVAsset, NSObject)
public:
    // Invalid when the asset cannot be read.
    virtual CMTime duration() const = 0;
    virtual std::vector<std::shared_ptr<AVAssetTrack>> tracks() const = 0;
    std::vector<std::shared_ptr<AVAssetTrack>> tracksWithMediaType(const std::string& mediaType) const;
    bool isPlayable() const { return !tracksWithMediaType(AVMediaTypeVideo).empty(); }
    virtual void cancelLoading() {}
};

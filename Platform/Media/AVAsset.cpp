/*
 * Registers both classes and picks tracks by exact media type, in the order of tracks().
 */
#include "Media/AVAsset.h"

OBJC_REGISTER(AVAssetTrack);
OBJC_REGISTER(AVAsset);

std::vector<std::shared_ptr<AVAssetTrack>> AVAsset::tracksWithMediaType(const std::string& mediaType) const {
    std::vector<std::shared_ptr<AVAssetTrack>> out;
    for (auto& track : tracks())
        if (track->mediaType() == mediaType) out.push_back(track);
    return out;
}

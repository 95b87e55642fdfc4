// The grid's media-type bits (1 photos, 2 videos) as a library filter.
#pragma once

enum class LWAssetsFilter { AllAssets, AllPhotos, AllVideos };

class LWAssetsHelper {
public:
    // Both bits or neither: all assets; bit 1 alone: photos; bit 2 alone: videos.
    static LWAssetsFilter assetsFilterFromType(long type);
};

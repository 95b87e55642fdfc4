/*
 * Turns media-type bits into a library filter by the lowest two alone: 5 counts as 1, photos.
 */
#include "LWUI/Assets/LWAssetsHelper.h"

LWAssetsFilter LWAssetsHelper::assetsFilterFromType(long type) {
    const bool photos = (type & 1) != 0, videos = (type & 2) != 0;
    if (photos && !videos) return LWAssetsFilter::AllPhotos;
    if (videos && !photos) return LWAssetsFilter::AllVideos;
    return LWAssetsFilter::AllAssets;
}

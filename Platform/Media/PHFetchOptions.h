// What a fetch of the photo library keeps and in which order. The phone
// takes a predicate text and sort descriptors; the fetches the app makes are
// these few, so they are typed fields here.
#pragma once

#include <optional>

#include "Media/PHAssetTypes.h"

struct PHFetchOptions {
    // Assets: only this media type ("mediaType = %d").
    std::optional<PHAssetMediaType> mediaType;
    // Assets by "creationDate", albums by "startDate" (their oldest asset);
    // ascending unless this is false. Without options the library's own
    // order: oldest first for assets, folder names for albums.
    std::optional<bool> sortAscending;
    // Albums: only those with assets ("estimatedAssetCount > 0").
    bool nonEmptyAlbumsOnly = false;
};

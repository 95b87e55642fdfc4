// The small value types of the photo library shared by its assets, albums
// and requests.
#pragma once

#include <cstdint>

#include "Graphics/CGGeometry.h"

enum class PHAssetMediaType { Unknown = 0, Image = 1, Video = 2, Audio = 3 };

enum class PHAssetCollectionType { Album = 1, SmartAlbum = 2, Moment = 3 };
enum class PHAssetCollectionSubtype : int64_t {
    AlbumRegular = 2,
    SmartAlbumUserLibrary = 209,
    Any = INT64_MAX,
};

enum class PHImageContentMode { AspectFit = 0, AspectFill = 1 };

using PHImageRequestID = int32_t;
inline constexpr PHImageRequestID PHInvalidImageRequestID = 0;

// Asks for the picture at its own size.
inline constexpr CGSize PHImageManagerMaximumSize{-1, -1};

enum class PHImageRequestOptionsDeliveryMode { Opportunistic = 0, HighQualityFormat = 1, FastFormat = 2 };
enum class PHImageRequestOptionsResizeMode { None = 0, Fast = 1, Exact = 2 };

// Reading the photo library's pictures: what a file is and how big, from
// its header alone, and its picture decoded at the size a screen asks for.
//
// Pictures decode through the drawing layer's image source at the asked
// size: a JPEG at the smallest of libjpeg's DCT scales (1/8 ... 1) that still
// covers it, a WebP scaled by libwebp, a PNG and a GIF's first frame reduced
// row by row, so a 4000 x 3000 photo asked for a 300-pixel tile decodes 500 x
// 375 pixels, not twelve million, and an 8000 x 8000 PNG never becomes a
// 256 MB bitmap. Every picture comes back upright: a JPEG's EXIF orientation
// is applied.
//
// Limits: a file whose header gives more than CGImage::kMaxSide a side or
// CGImage::kMaxPixels pixels is refused before any pixel is decoded (a
// hostile 20000 x 20000 PNG costs a header read); files over 256 MiB are not
// read at all; a JPEG cut short is refused rather than shown half grey; no
// decode exceeds the drawing layer's pixel budget. Decodes running at once
// hold at most kInFlightBytes between them (beyond it they wait their turn;
// one always runs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "Foundation/NSData.h"
#include "Graphics/CGImage.h"

struct KVPhotoFileInfo {
    // "public.jpeg", "public.png", "com.compuserve.gif", "org.webmproject.webp",
    // or "public.mpeg-4" / "com.apple.quicktime-movie" for videos.
    std::string type;
    bool isVideo = false;
    // Upright size in pixels (0 for videos, whose frames are not read here).
    size_t pixelWidth = 0, pixelHeight = 0;
    // The EXIF orientation value (1...8) a JPEG carries; 1 for the others.
    int exifOrientation = 1;
};

class KVPhotoDecoder {
public:
    static constexpr size_t kMaxFileBytes = size_t{256} * 1024 * 1024;
    static constexpr size_t kInFlightBytes = size_t{64} * 1024 * 1024;

    // What the file holds, read from its first bytes; nullopt for a file
    // that is no picture or video this library knows, or a picture over the
    // size limits.
    static std::optional<KVPhotoFileInfo> probeFile(const std::string& path);
    static std::optional<KVPhotoFileInfo> probeData(const NSData& data);

    // The upright picture at exactly width x height pixels (both 0: its own
    // size), made smaller to fit the pixel budget; the caller keeps the
    // proportions (see fittedSize). nullptr when the file cannot be read or
    // decoded; `refusal`, when given, then says why a picture too large for
    // the decode limits is not decoded (see CGImageSource::kvDecodeRefusal).
    static CGImageRef decodeFile(const std::string& path, size_t width = 0, size_t height = 0,
                                 std::string* refusal = nullptr);
    static CGImageRef decodeData(const NSData& data, size_t width = 0, size_t height = 0,
                                 std::string* refusal = nullptr);

    // The size a picture of `info`'s upright size takes for a target of
    // targetWidth x targetHeight pixels: inside it (fill false) or covering it
    // (fill true), never larger than the picture, at least 1 x 1. A target
    // side of 0 or less means the picture's own size.
    static void fittedSize(const KVPhotoFileInfo& info, double targetWidth, double targetHeight, bool fill,
                           size_t& width, size_t& height);
};

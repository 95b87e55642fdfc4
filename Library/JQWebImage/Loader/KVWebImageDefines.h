// What the image loader's calls share: option flags, where an image came
// from, the error domain and the completion signatures.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"
#include "Graphics/CGGeometry.h"
#include "UIKit/UIImage.h"

using KVWebImageOptions = unsigned long;
// Try a URL again that failed before (otherwise it fails at once).
inline constexpr KVWebImageOptions KVWebImageRetryFailed = 1ul << 0;
// Fade the image in even when it comes from the memory cache.
inline constexpr KVWebImageOptions KVWebImageForceTransition = 1ul << 1;
// A prefetch: its download waits while loads of what is on screen wait.
inline constexpr KVWebImageOptions KVWebImageLowPriority = 1ul << 2;
// The whole picture (within the drawing layer's pixel budget), not the size
// of the view it goes into: what a browser zooming into it asks for.
inline constexpr KVWebImageOptions KVWebImageOriginalSize = 1ul << 3;

// The pixel size a picture is drawn at: it is decoded no larger than it
// takes to cover it (fill) or to fit inside it, and never enlarged. A size
// of 0 x 0 says nothing of the view; the picture then fits a square of the
// screen's longer side in pixels, which no view shows more of without a
// zoom. `original` asks for the whole picture.
struct KVImageTargetSize {
    double width = 0, height = 0;
    bool fill = true;
    bool original = false;

    static KVImageTargetSize originalSize() { return {0, 0, true, true}; }
    // The view's bounds at the screen's scale, covering or fitting by the
    // content mode it will show the picture with (modes that show the
    // picture at its own size give 0 x 0).
    static KVImageTargetSize forView(CGSize points, long contentMode);
    // The size in pixels a picture of width x height upright pixels is
    // decoded at for this target (within the pixel budget).
    void pixelSizeFor(size_t width, size_t height, size_t& outWidth, size_t& outHeight) const;
    // What the memory cache adds to a URL's key: one entry per size.
    std::string cacheKeySuffix() const;
};

using KVWebImageDownloaderOptions = unsigned long;
inline constexpr KVWebImageDownloaderOptions KVWebImageDownloaderLowPriority = 1ul << 0;

enum class KVImageCacheType { None = 0, Disk = 1, Memory = 2 };

inline const std::string KVWebImageErrorDomain = "KVWebImageErrorDomain";
enum KVWebImageError : long {
    KVWebImageErrorInvalidURL = 1000,      // no URL, or not http(s)
    KVWebImageErrorBadImageData = 1001,    // the bytes are no image a registered coder decodes
    KVWebImageErrorBlackListed = 1003,     // failed before, and RetryFailed not asked
    KVWebImageErrorInvalidDownloadStatusCode = 1004,
    KVWebImageErrorCancelled = 2002,       // the load was cancelled
};

// (image, data, error, cache type, finished, URL); on the main thread.
using KVInternalCompletionBlock =
    std::function<void(const std::shared_ptr<UIImage>& image, const std::optional<NSData>& data, const NSErrorPtr& error,
                       KVImageCacheType cacheType, bool finished, const std::shared_ptr<NSURL>& url)>;
// (image, error, cache type, URL); on the main thread.
using KVExternalCompletionBlock = std::function<void(const std::shared_ptr<UIImage>& image, const NSErrorPtr& error,
                                                     KVImageCacheType cacheType, const std::shared_ptr<NSURL>& url)>;
// (received bytes, expected bytes, URL).
using KVImageLoaderProgressBlock =
    std::function<void(int64_t received, int64_t expected, const std::shared_ptr<NSURL>& url)>;
// (image, data, error, finished); on the main thread.
using KVImageDownloaderCompletedBlock = std::function<void(const std::shared_ptr<UIImage>& image,
                                                           const std::optional<NSData>& data, const NSErrorPtr& error,
                                                           bool finished)>;

NSErrorPtr KVWebImageMakeError(long code, const std::string& description);
// The error a replaced or cancelled load reports: its own when it was a
// cancellation, else a new one.
NSErrorPtr KVWebImageCancellationError(const NSErrorPtr& error);

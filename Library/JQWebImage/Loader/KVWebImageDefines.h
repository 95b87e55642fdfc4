// What the image loader's calls share: option flags, where an image came
// from, the error domain and the completion signatures.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"
#include "UIKit/UIImage.h"

using KVWebImageOptions = unsigned long;
// Try a URL again that failed before (otherwise it fails at once).
inline constexpr KVWebImageOptions KVWebImageRetryFailed = 1ul << 0;
// Fade the image in even when it comes from the memory cache.
inline constexpr KVWebImageOptions KVWebImageForceTransition = 1ul << 1;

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

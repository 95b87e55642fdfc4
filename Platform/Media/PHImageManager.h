// Pictures of photo-library assets at the size a screen asks for.
//
// Asynchronous requests decode off the main thread (a scaled JPEG decode,
// KVPhotoDecoder.h) and deliver on the main queue: with opportunistic
// delivery a degraded picture first when the manager already holds a
// smaller one of the asset (the grid's thumbnail before the browser's
// page), then the final one; the other modes deliver once. Every request gets
// exactly one final delivery (not degraded): the picture, or nil with
// "PHImageErrorKey" (no permission, a missing or unreadable file), or nil
// with "PHImageCancelledKey" when it was cancelled first. Synchronous
// requests deliver the final picture on the calling thread before
// returning.
//
// Decoded pictures are kept in a cache of at most kCacheBytes by their
// asset and pixel size, least recently used dropped first. The manager may
// be used from any thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Graphics/CGImage.h"
#include "Media/PHAsset.h"
#include "Media/PHAssetTypes.h"
#include "Runtime/Runtime.h"

class UIImage;

inline const char* const PHImageResultIsDegradedKey = "PHImageResultIsDegradedKey";
inline const char* const PHImageResultRequestIDKey = "PHImageResultRequestIDKey";
inline const char* const PHImageCancelledKey = "PHImageCancelledKey";
inline const char* const PHImageErrorKey = "PHImageErrorKey";
inline const char* const PHImageResultIsInCloudKey = "PHImageResultIsInCloudKey";

struct PHImageRequestOptions {
    PHImageRequestOptionsDeliveryMode deliveryMode = PHImageRequestOptionsDeliveryMode::Opportunistic;
    PHImageRequestOptionsResizeMode resizeMode = PHImageRequestOptionsResizeMode::Fast;
    bool synchronous = false;
    // Every asset is on this device; kept for the callers that set it.
    bool networkAccessAllowed = false;
};

// Options of a video request. Every asset is on this device, so no download
// runs and the progress handler is never called; the fields are kept for
// the callers that set them.
enum class PHVideoRequestOptionsVersion { Current = 0, Original = 1 };
enum class PHVideoRequestOptionsDeliveryMode { Automatic = 0, HighQualityFormat = 1, MediumQualityFormat = 2, FastFormat = 3 };
struct PHVideoRequestOptions {
    bool networkAccessAllowed = false;
    PHVideoRequestOptionsVersion version = PHVideoRequestOptionsVersion::Current;
    PHVideoRequestOptionsDeliveryMode deliveryMode = PHVideoRequestOptionsDeliveryMode::Automatic;
    std::function<void(double progress, const NSErrorPtr& error, bool* stop, const nlohmann::json& info)>
        progressHandler;
};
class AVAsset;
// The playable asset (a URL asset of the video's file), or nullptr with
// "PHImageErrorKey" in the info. The movie has no sound track, so there is
// no audio mix.
using PHVideoResultHandler = std::function<void(const std::shared_ptr<AVAsset>& asset, const nlohmann::json& info)>;

using PHImageResultHandler = std::function<void(const std::shared_ptr<UIImage>& image, const nlohmann::json& info)>;
using PHImageDataResultHandler = std::function<void(const std::optional<NSData>& data, const std::string& dataUTI,
                                                    UIImageOrientation orientation, const nlohmann::json& info)>;

class PHImageManager : public NSObject {
    OBJC_CLASS(PHImageManager, NSObject)
public:
    static constexpr size_t kCacheBytes = size_t{48} * 1024 * 1024;

    static std::shared_ptr<PHImageManager> defaultManager();

    // targetSize in pixels (PHImageManagerMaximumSize: the whole picture);
    // the picture fits inside it (aspect fit) or covers it (aspect fill),
    // keeping its proportions and never enlarged; with the exact resize mode
    // an aspect-fill picture is the middle of it at the target size. Returns the request's
    // number (from 1 on).
    virtual PHImageRequestID requestImageForAsset(const std::shared_ptr<PHAsset>& asset, CGSize targetSize,
                                                  PHImageContentMode contentMode,
                                                  const PHImageRequestOptions* options, PHImageResultHandler handler);
    // Cancels a request not yet finally delivered (from any thread); its
    // handler then gets nil with "PHImageCancelledKey".
    virtual void cancelImageRequest(PHImageRequestID requestID);

    // The file's bytes with its type and orientation, on the main queue
    // (on the calling thread when synchronous); nullopt data on failure.
    PHImageRequestID requestImageDataForAsset(const std::shared_ptr<PHAsset>& asset,
                                              const PHImageRequestOptions* options, PHImageDataResultHandler handler);

    // A video asset's movie, answered once on a background queue: nullptr
    // with "PHImageErrorKey" for no asset, a picture, no permission or a
    // file that is missing or no playable movie.
    PHImageRequestID requestAVAssetForVideo(const std::shared_ptr<PHAsset>& asset,
                                            const PHVideoRequestOptions* options, PHVideoResultHandler handler);
    // The stand-in's own: drops the cached pictures; bytes now cached.
    static void kvEmptyCache();
    static size_t kvCachedBytes();
    // Requests not yet finally delivered.
    static size_t kvPendingRequestCount();
};

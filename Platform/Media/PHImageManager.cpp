/*
 * Serves pictures, file bytes and movies of library assets by request number. An asynchronous
 * picture request is entered in the registry, worked on in the decode queue and handed to deliver,
 * which runs on the main queue and alone decides whether a result, an error or a cancellation
 * reaches the handler. finalPicture does the actual work for synchronous and asynchronous requests
 * alike, going through the picture cache. The cache and the registry are shared by the whole
 * process, each behind its own mutex; data and movie requests take a number but never enter the
 * registry.
 */
#include "Media/PHImageManager.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <mutex>
#include <unordered_map>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSFileManager.h"
#include "Graphics/ImageIO.h"
#include "Media/AVAssetImageGenerator.h"
#include "Media/AVURLAsset.h"
#include "Media/KVMediaProbe.h"
#include "Media/KVPhotoDecoder.h"
#include "Media/KVPhotoLibrary.h"
#include "UIKit/UIImage.h"

OBJC_REGISTER(PHImageManager);

namespace {

// ------------------------------------------------------------ cache

// Decoded pictures by asset and pixel size, bounded in bytes (4 a pixel).
class PictureCache {
public:
    CGImageRef find(const std::string& identifier, size_t w, size_t h) {
        std::lock_guard lock(mutex_);
        auto found = entries_.find(key(identifier, w, h));
        if (found == entries_.end()) return nullptr;
        // Moves the entry to the front as most recently used. Splicing within a list keeps its
        // iterators valid, so the stored place needs no update.
        order_.splice(order_.begin(), order_, found->second.place);
        return found->second.image;
    }
    // The largest cached picture of the asset smaller than w x h.
    CGImageRef findSmaller(const std::string& identifier, size_t w, size_t h) {
        // Goes through the whole cache under the lock and leaves the order of use alone. The
        // identifier must match exactly, so a crop, stored under a tagged identifier, is not
        // offered for a whole picture.
        std::lock_guard lock(mutex_);
        CGImageRef best;
        for (const auto& [k, entry] : entries_) {
            if (entry.identifier != identifier) continue;
            const auto& image = entry.image;
            if (image->width() * image->height() < w * h &&
                (!best || image->width() * image->height() > best->width() * best->height()))
                best = image;
        }
        return best;
    }
    void put(const std::string& identifier, const CGImageRef& image) {
        if (!image) return;
        const size_t bytes = image->width() * image->height() * 4;
        // The limit is 12 MiB, or 3,145,728 pixels: a 2048 x 1536 picture just fits, anything
        // larger is left out. It also keeps one picture from pushing out most of the others.
        if (bytes > PHImageManager::kCacheBytes / 4) return;  // a full picture is not worth keeping
        std::lock_guard lock(mutex_);
        // The key uses the size the picture really has, not the size that was asked for.
        const std::string k = key(identifier, image->width(), image->height());
        // Two requests may decode the same picture at once. The second result is dropped here;
        // adding it would leave two list nodes for one key and count its bytes twice.
        if (entries_.count(k)) return;
        order_.push_front(k);
        entries_[k] = Entry{identifier, image, bytes, order_.begin()};
        bytes_ += bytes;
        // Drops from the least recently used end. The new picture is at the front and at most a
        // quarter of the limit, so the loop ends before reaching it.
        while (bytes_ > PHImageManager::kCacheBytes && !order_.empty()) {
            auto last = entries_.find(order_.back());
            bytes_ -= last->second.bytes;
            entries_.erase(last);
            order_.pop_back();
        }
    }
    void clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
        order_.clear();
        bytes_ = 0;
    }
    size_t bytes() {
        std::lock_guard lock(mutex_);
        return bytes_;
    }

private:
    // The same identifier can be cached at several sizes: "a" at 200 x 100 becomes "a#200x100".
    static std::string key(const std::string& identifier, size_t w, size_t h) {
        return identifier + "#" + std::to_string(w) + "x" + std::to_string(h);
    }
    struct Entry {
        std::string identifier;
        CGImageRef image;
        size_t bytes = 0;
        // The entry's own node in order_, so that a hit can move it without searching the list.
        // Entries and nodes must be added and removed together.
        std::list<std::string>::iterator place;
    };
    std::mutex mutex_;
    std::list<std::string> order_;
    std::unordered_map<std::string, Entry> entries_;
    size_t bytes_ = 0;
};

PictureCache& cache() {
    static auto* made = new PictureCache;  // reached by decodes still running at exit
    return *made;
}

// ------------------------------------------------------------ requests

struct Request {
    PHImageRequestID id = 0;
    PHAssetPtr asset;
    CGSize target{};
    PHImageContentMode mode = PHImageContentMode::AspectFit;
    // A copy of the caller's options, which need not outlive the request call.
    PHImageRequestOptions options;
    PHImageResultHandler handler;
    // Atomic because any thread may cancel while the decode queue or the main thread reads it. It
    // is never set back to false.
    std::atomic<bool> cancelled{false};
    // Main thread only: the final delivery was made.
    bool finished = false;
};
using RequestPtr = std::shared_ptr<Request>;

// Holds the asynchronous picture requests from the moment they are made until their final
// delivery, so that a number can be turned back into a request to cancel.
struct Registry {
    std::mutex mutex;
    std::map<PHImageRequestID, RequestPtr> pending;
    PHImageRequestID next = 0;

    PHImageRequestID add(const RequestPtr& request) {
        std::lock_guard lock(mutex);
        request->id = advance();
        pending[request->id] = request;
        return request->id;
    }
    // A number for a request that is never pending (synchronous, data).
    PHImageRequestID number() {
        std::lock_guard lock(mutex);
        return advance();
    }
    // The caller must hold the mutex; locking it again here would deadlock. After INT32_MAX the
    // count restarts at 1, so 0, the invalid request number, is never handed out.
    PHImageRequestID advance() {
        next = next >= INT32_MAX ? 1 : next + 1;
        return next;
    }
    RequestPtr find(PHImageRequestID id) {
        std::lock_guard lock(mutex);
        auto found = pending.find(id);
        return found == pending.end() ? nullptr : found->second;
    }
    void remove(PHImageRequestID id) {
        std::lock_guard lock(mutex);
        pending.erase(id);
    }
    size_t count() {
        std::lock_guard lock(mutex);
        return pending.size();
    }
};
Registry& registry() {
    // Never destroyed, so blocks that still run at exit can reach it.
    static auto* made = new Registry;
    return *made;
}

nlohmann::json infoFor(const Request& request, bool degraded) {
    return {{PHImageResultIsDegradedKey, degraded}, {PHImageResultRequestIDKey, request.id}};
}

struct Outcome {
    CGImageRef image;
    std::string error;  // why there is no picture
};

// Carries only the pixel size the library already knows, so the target size is worked out without
// opening the file.
KVPhotoFileInfo infoOf(const PHAsset& asset) {
    KVPhotoFileInfo info;
    info.pixelWidth = asset.pixelWidth();
    info.pixelHeight = asset.pixelHeight();
    return info;
}

// Gives the pixel size to decode to, which is also the size looked up in the cache. One negative
// side is enough to ask for the whole picture, passed on as 0 x 0. The asset must not be null;
// both callers check that first.
void sizeFor(const Request& request, size_t& w, size_t& h) {
    const bool maximum = request.target.width < 0 || request.target.height < 0;
    KVPhotoDecoder::fittedSize(infoOf(*request.asset), maximum ? 0 : request.target.width,
                               maximum ? 0 : request.target.height, request.mode == PHImageContentMode::AspectFill, w,
                               h);
    // The whole of a huge picture is what fits the pixel budget.
    KVFitPixelCount(w, h, KVImagePixelBudget());
}

// Cropped pictures are kept apart from whole ones of the same covering size.
std::string exactTag(const Request& request) {
    return request.options.resizeMode == PHImageRequestOptionsResizeMode::Exact &&
                   request.mode == PHImageContentMode::AspectFill
               ? "#crop" + std::to_string(long(request.target.width)) + "x" +
                     std::to_string(long(request.target.height))
               : std::string();
}

// With the date in the key, two assets that share an identifier but differ in date do not share
// cached pictures.
std::string cacheIdentifier(const PHAsset& asset) {
    return asset.localIdentifier() + "@" + std::to_string(asset.creationDate());
}

// A video's picture is its first frame, upright, at the asked size.
CGImageRef videoPoster(const PHAsset& asset, size_t width, size_t height) {
    auto generator = AVAssetImageGenerator::assetImageGeneratorWithAsset(
        AVURLAsset::URLAssetWithURL(NSURL::fileURLWithPath(asset.kvFilePath())));
    // Applies the rotation stored in the track; without it a movie filmed upright could come out
    // lying on its side.
    generator->setAppliesPreferredTrackTransform(true);
    NSErrorPtr error;
    auto frame = generator->copyCGImageAtTime(CMTimeMake(0, 600), nullptr, &error);
    // A null frame is the only sign of failure passed on; finalPicture turns it into an error
    // text. With a zero side there is nothing to scale to, so the frame is returned at its own
    // size.
    if (!frame || width == 0 || height == 0) return frame;
    if (frame->width() == width && frame->height() == height) return frame;
    return KVImageCreateScaled(frame, width, height);
}

// Runs on whichever thread calls it and blocks for the length of the decode. The checks go from
// cheap to costly: permission, media type, file, cache, and only then the decoder. An outcome
// holds either a picture or a reason for its absence.
Outcome finalPicture(const Request& request) {
    if (!KVPhotoLibrary::mayRead()) return {nullptr, "The photo library is not accessible"};
    if (!request.asset || (request.asset->mediaType() != PHAssetMediaType::Image &&
                           request.asset->mediaType() != PHAssetMediaType::Video))
        return {nullptr, "No picture"};
    // A file deleted (or rewritten) since the fetch is not shown from the
    // cache: the key carries the file's time, and the file must be there.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(request.asset->kvFilePath(), ec)) return {nullptr, "The picture is gone"};
    size_t w = 0, h = 0;
    sizeFor(request, w, h);
    const std::string identifier = cacheIdentifier(*request.asset);
    if (auto cached = cache().find(identifier + exactTag(request), w, h)) return {cached, {}};
    std::string refusal;
    auto image = request.asset->mediaType() == PHAssetMediaType::Video
                     ? videoPoster(*request.asset, w, h)
                     : KVPhotoDecoder::decodeFile(request.asset->kvFilePath(), w, h, &refusal);
    // Failures are not cached, so the next request tries the file again. Only the photo decoder
    // fills in the refusal; for a video the text ends before the colon.
    if (!image) return {nullptr, "The picture cannot be read" + (refusal.empty() ? std::string() : ": " + refusal)};
    // Exact aspect fill: the middle of the covering picture, at the target
    // size itself (never larger than the picture).
    const bool exactFill = request.options.resizeMode == PHImageRequestOptionsResizeMode::Exact &&
                           request.mode == PHImageContentMode::AspectFill && request.target.width > 0 &&
                           request.target.height > 0;
    if (exactFill) {
        // A 4000 x 2000 picture that covers a 200 x 200 target is decoded at 400 x 200. The crop
        // is then 200 x 200, starting at x = (400 - 200) / 2 = 100 and y = 0. A 100 x 80 picture
        // is smaller than the target on both sides and stays uncropped.
        const size_t cw = std::min(w, size_t(std::lround(request.target.width)));
        const size_t ch = std::min(h, size_t(std::lround(request.target.height)));
        if (cw > 0 && ch > 0 && (cw < w || ch < h)) {
            auto cropped = CGImageCreateWithImageInRect(
                image, CGRectMake(double((w - cw) / 2), double((h - ch) / 2), double(cw), double(ch)));
            // If the crop fails, the uncropped covering picture is used instead.
            if (cropped) image = cropped;
        }
    }
    cache().put(identifier + exactTag(request), image);
    return {image, {}};
}

// A quick first picture for opportunistic delivery, when there is one to
// have cheaply: a smaller cached one.
CGImageRef degradedPicture(const Request& request) {
    // Never decodes: it either finds something in the cache or returns nullptr, and then the
    // request goes straight to its final picture.
    if (!request.asset || !KVPhotoLibrary::mayRead()) return nullptr;
    size_t w = 0, h = 0;
    sizeFor(request, w, h);
    const std::string identifier = cacheIdentifier(*request.asset);
    if (cache().find(identifier, w, h)) return nullptr;  // the final one is at hand
    return cache().findSmaller(identifier, w, h);
}

// Scale 1 makes one point of the image equal one pixel.
std::shared_ptr<UIImage> imageOf(const CGImageRef& image) {
    return image ? UIImage::imageWithCGImage(image, 1) : nullptr;
}

// On the main queue: one delivery, unless the final one was already made.
void deliver(const RequestPtr& request, CGImageRef image, bool degraded, std::string error) {
    // The main queue runs its blocks in order, so a degraded picture queued first also arrives
    // first. Because finished is read and written only in these blocks, it needs no lock.
    dispatch_async(dispatch_get_main_queue(), [request, image = std::move(image), degraded, error = std::move(error)] {
        if (request->finished) return;
        // A cancellation turns whichever delivery comes next into the final one, even a degraded
        // one. If a request is cancelled while its degraded picture is queued, that block reports
        // the cancellation and the later final block stops at the finished check.
        if (request->cancelled.load()) {
            request->finished = true;
            registry().remove(request->id);
            auto info = infoFor(*request, false);
            info[PHImageCancelledKey] = true;
            if (request->handler) request->handler(nullptr, info);
            return;
        }
        auto info = infoFor(*request, degraded);
        if (!degraded) {
            request->finished = true;
            // Removed before the handler runs, so inside the handler this request no longer counts
            // as pending. The registry's lock is free again by then, and the handler may start or
            // cancel requests.
            registry().remove(request->id);
            if (!image) info[PHImageErrorKey] = error;
        }
        if (request->handler) request->handler(imageOf(image), info);
    });
}

// A concurrent queue: several requests may decode at once and finish in a different order than
// they were made.
dispatch_queue_t decodeQueue() {
    return dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0);
}

}  // namespace

std::shared_ptr<PHImageManager> PHImageManager::defaultManager() {
    // The pointer itself is never destroyed, so the manager stays usable during exit.
    static auto* shared = new std::shared_ptr<PHImageManager>(std::make_shared<PHImageManager>());
    return *shared;
}

PHImageRequestID PHImageManager::requestImageForAsset(const std::shared_ptr<PHAsset>& asset, CGSize targetSize,
                                                      PHImageContentMode contentMode,
                                                      const PHImageRequestOptions* options,
                                                      PHImageResultHandler handler) {
    auto request = std::make_shared<Request>();
    request->asset = asset;
    request->target = targetSize;
    request->mode = contentMode;
    if (options) request->options = *options;
    request->handler = std::move(handler);

    if (request->options.synchronous) {
        // This number is never pending, so cancelling it does nothing. The handler has already run
        // by the time the caller receives it.
        request->id = registry().number();
        auto outcome = finalPicture(*request);
        auto info = infoFor(*request, false);
        if (!outcome.image) info[PHImageErrorKey] = outcome.error;
        if (request->handler) request->handler(imageOf(outcome.image), info);
        return request->id;
    }

    // Entered before the work is queued, so the returned number can be cancelled at once. Off the
    // main thread, the handler may run on the main queue before this method has returned.
    const PHImageRequestID id = registry().add(request);
    dispatch_async(decodeQueue(), [request] {
        // Cancelled before the work began: the decode is skipped, but the request still goes
        // through deliver, which takes it out of the registry and tells the handler.
        if (request->cancelled.load()) {
            deliver(request, nullptr, false, {});
            return;
        }
        if (request->options.deliveryMode == PHImageRequestOptionsDeliveryMode::Opportunistic) {
            if (auto quick = degradedPicture(*request)) deliver(request, quick, true, {});
        }
        // Checked again just before the costly step. A cancellation during the decode does not
        // stop it; deliver notices the flag afterwards and drops the picture.
        if (request->cancelled.load()) {
            deliver(request, nullptr, false, {});
            return;
        }
        auto outcome = finalPicture(*request);
        deliver(request, std::move(outcome.image), false, std::move(outcome.error));
    });
    return id;
}

// Only sets a flag; the request stays pending until the main queue has delivered the cancellation.
// Numbers that are unknown, already finished, or from synchronous, data or movie requests are not
// found and change nothing.
void PHImageManager::cancelImageRequest(PHImageRequestID requestID) {
    auto request = registry().find(requestID);
    if (!request) return;
    // The decode in flight, or the delivery queued, sees the flag and makes
    // the one final delivery a cancellation.
    request->cancelled.store(true);
}

PHImageRequestID PHImageManager::requestImageDataForAsset(const std::shared_ptr<PHAsset>& asset,
                                                          const PHImageRequestOptions* options,
                                                          PHImageDataResultHandler handler) {
    const PHImageRequestID id = registry().number();
    // The same work serves both ways of calling; onMain only chooses where the handler runs.
    auto work = [asset, id, handler = std::move(handler)](bool onMain) {
        std::optional<NSData> data;
        std::string type;
        UIImageOrientation orientation = UIImageOrientationUp;
        nlohmann::json info = {{PHImageResultRequestIDKey, id}};
        std::optional<KVPhotoFileInfo> probe;
        if (asset && KVPhotoLibrary::mayRead()) probe = KVPhotoDecoder::probeFile(asset->kvFilePath());
        std::error_code ec;
        // The size is checked before the whole file is read into memory. When the size cannot be
        // read, file_size returns the largest possible value, which fails the comparison, and ec
        // is set as well.
        if (probe && std::filesystem::file_size(asset->kvFilePath(), ec) <= KVPhotoDecoder::kMaxFileBytes && !ec)
            data = NSFileManager::defaultManager()->contentsAtPath(asset->kvFilePath());
        if (data) {
            type = probe->type;
            orientation = KVOrientationFromEXIF(probe->exifOrientation);
        } else {
            // No asset, no permission, an unrecognised picture and a file that is too large all
            // end here with the same text; the type stays empty and the orientation up.
            info[PHImageErrorKey] = "The file cannot be read";
        }
        if (!handler) return;
        if (onMain) {
            // The results are captured by value because this block runs after the locals of work
            // are gone.
            dispatch_async(dispatch_get_main_queue(), [handler, data = std::move(data), type, orientation, info] {
                handler(data, type, orientation, info);
            });
        } else {
            handler(data, type, orientation, info);
        }
    };
    if (options && options->synchronous) {
        work(false);
    } else {
        dispatch_async(decodeQueue(), [work = std::move(work)] { work(true); });
    }
    return id;
}

// The options are ignored. The handler runs directly on the background queue, so a caller that
// touches the screen must switch to the main queue itself.
PHImageRequestID PHImageManager::requestAVAssetForVideo(const std::shared_ptr<PHAsset>& asset,
                                                        const PHVideoRequestOptions*, PHVideoResultHandler handler) {
    const PHImageRequestID id = registry().number();
    dispatch_async(decodeQueue(), [asset, id, handler = std::move(handler)] {
        nlohmann::json info = {{PHImageResultRequestIDKey, id}};
        std::shared_ptr<AVAsset> movie;
        std::error_code ec;
        if (!asset || asset->mediaType() != PHAssetMediaType::Video) {
            info[PHImageErrorKey] = "The asset is not a video";
        } else if (!KVPhotoLibrary::mayRead()) {
            // The first check that fails sets the error and leaves movie null. The file is probed
            // only after the permission check.
            info[PHImageErrorKey] = "The photo library is not accessible";
        } else if (!std::filesystem::is_regular_file(asset->kvFilePath(), ec) || !KVProbeMedia(asset->kvFilePath())) {
            info[PHImageErrorKey] = "The movie cannot be read";
        } else {
            movie = AVURLAsset::URLAssetWithURL(NSURL::fileURLWithPath(asset->kvFilePath()));
        }
        if (handler) handler(movie, info);
    });
    return id;
}

void PHImageManager::kvEmptyCache() {
    cache().clear();
}

// Counts 4 bytes a pixel for the pictures held, the same measure the limit uses.
size_t PHImageManager::kvCachedBytes() {
    return cache().bytes();
}

// Counts asynchronous picture requests only, including cancelled ones whose handler has not been
// told yet.
size_t PHImageManager::kvPendingRequestCount() {
    return registry().count();
}

/*
 * Loads the picture for a URL from the memory cache, the disk cache or the network, tried in that
 * order. loadImageWithURL makes an operation and answers from memory at once if it can; otherwise
 * the disk lookup's callback decodes the stored bytes or calls download. Results go through the
 * operation's complete, which passes on the first and ignores later ones. The manager's mutex_
 * guards the transformer, the failed URLs and the list of running operations.
 */
#include "JQWebImage/Loader/KVWebImageManager.h"

#include <algorithm>

#include "JQWebImage/Loader/KVImageCoder.h"

bool KVWebImageCombinedOperation::complete(const std::shared_ptr<UIImage>& image, const std::optional<NSData>& data,
                                           const NSErrorPtr& error, KVImageCacheType cacheType,
                                           const std::shared_ptr<NSURL>& url) {
    KVInternalCompletionBlock completed;
    {
        // Whoever comes first takes the completion, so a cancel and a result cannot both be
        // reported.
        std::lock_guard lock(mutex_);
        completed = std::move(completed_);
        completed_ = nullptr;
        token_.reset();
    }
    if (!completed) return false;
    // On the main thread the completion runs directly: a memory hit is delivered before
    // loadImageWithURL returns, so before the caller has the operation in hand.
    if (KVIsMainThread()) {
        completed(image, data, error, cacheType, true, url);
    } else {
        dispatch_async(dispatch_get_main_queue(), [completed, image, data, error, cacheType, url] {
            completed(image, data, error, cacheType, true, url);
        });
    }
    return true;
}

void KVWebImageCombinedOperation::setDownloadToken(std::shared_ptr<KVImageDownloadToken> token) {
    std::lock_guard lock(mutex_);
    token_ = std::move(token);
}

void KVWebImageCombinedOperation::cancel() {
    if (cancelled_.exchange(true)) return;
    std::shared_ptr<KVImageDownloadToken> token;
    {
        // Copied because complete clears token_. When the token's own callback runs later, it
        // finds the operation cancelled and does nothing.
        std::lock_guard lock(mutex_);
        token = token_;
    }
    complete(nullptr, std::nullopt, KVWebImageCancellationError(nullptr), KVImageCacheType::None, nullptr);
    if (token) token->cancel();
}

std::shared_ptr<KVWebImageManager> KVWebImageManager::sharedManager() {
    static const auto manager =
        std::make_shared<KVWebImageManager>(KVImageCache::sharedImageCache(), KVImageDownloader::sharedDownloader());
    return manager;
}

KVWebImageManager::KVWebImageManager(std::shared_ptr<KVImageCache> cache, std::shared_ptr<KVImageDownloader> downloader)
    : cache_(std::move(cache)), downloader_(std::move(downloader)) {}

KVImageTransformer KVWebImageManager::transformer() const {
    // Returning a copy lets the transformer run without mutex_ held.
    std::lock_guard lock(mutex_);
    return transformer_;
}
void KVWebImageManager::setTransformer(KVImageTransformer transformer) {
    std::lock_guard lock(mutex_);
    transformer_ = std::move(transformer);
}

std::string KVWebImageManager::cacheKeyForURL(const std::shared_ptr<NSURL>& url) const {
    return url ? url->absoluteString() : std::string();
}

bool KVWebImageManager::isFailedURL(const std::shared_ptr<NSURL>& url) const {
    std::lock_guard lock(mutex_);
    return url && failedURLs_.count(url->absoluteString());
}
void KVWebImageManager::removeFailedURL(const std::shared_ptr<NSURL>& url) {
    if (!url) return;
    std::lock_guard lock(mutex_);
    failedURLs_.erase(url->absoluteString());
}
void KVWebImageManager::removeAllFailedURLs() {
    std::lock_guard lock(mutex_);
    failedURLs_.clear();
}

void KVWebImageManager::cancelAll() {
    std::vector<std::weak_ptr<KVWebImageCombinedOperation>> running;
    {
        std::lock_guard lock(mutex_);
        // The operations are cancelled outside the lock: on the main thread cancel() runs the
        // caller's completion directly, and if that starts another load, it locks mutex_ again and
        // would deadlock.
        running.swap(running_);
    }
    for (const auto& w : running)
        if (auto op = w.lock()) op->cancel();
}

std::shared_ptr<KVWebImageCombinedOperation> KVWebImageManager::loadImageWithURL(const std::shared_ptr<NSURL>& url,
                                                                                 KVWebImageOptions options,
                                                                                 KVImageLoaderProgressBlock progress,
                                                                                 KVInternalCompletionBlock completed) {
    // The empty size means fitting the screen's longer side, while the downloader's shorter
    // overload asks for the original picture.
    return loadImageWithURL(url, options, KVImageTargetSize{}, std::move(progress), std::move(completed));
}

std::shared_ptr<KVWebImageCombinedOperation> KVWebImageManager::loadImageWithURL(const std::shared_ptr<NSURL>& url,
                                                                                 KVWebImageOptions options,
                                                                                 const KVImageTargetSize& asked,
                                                                                 KVImageLoaderProgressBlock progress,
                                                                                 KVInternalCompletionBlock completed) {
    const KVImageTargetSize size = (options & KVWebImageOriginalSize) ? KVImageTargetSize::originalSize() : asked;
    auto operation = std::make_shared<KVWebImageCombinedOperation>(std::move(completed));
    if (!url || url->absoluteString().empty()) {
        operation->complete(nullptr, std::nullopt, KVWebImageMakeError(KVWebImageErrorInvalidURL, "Image url is nil"),
                            KVImageCacheType::None, url);
        return operation;
    }
    // This comes before the cache lookups, so a URL marked as failed is refused without asking
    // either cache.
    if (!(options & KVWebImageRetryFailed) && isFailedURL(url)) {
        operation->complete(nullptr, std::nullopt,
                            KVWebImageMakeError(KVWebImageErrorBlackListed, "Image url is blacklisted"),
                            KVImageCacheType::None, url);
        return operation;
    }
    {
        std::lock_guard lock(mutex_);
        running_.erase(std::remove_if(running_.begin(), running_.end(), [](const auto& w) { return w.expired(); }),
                       running_.end());
        running_.push_back(operation);
    }
    const std::string key = cacheKeyForURL(url);
    // Memory is keyed by URL and size, disk by URL alone. A picture cached for a 100 x 100 view
    // misses here for a 300 x 300 one and is decoded again from the disk bytes.
    if (auto image = cache_->imageFromMemoryCacheForKey(memoryCacheKey(key, size))) {
        operation->complete(image, std::nullopt, nullptr, KVImageCacheType::Memory, url);
        return operation;
    }
    // The callback holds the operation, so the load survives the lookup even if the caller lets go
    // of it. shared_from_this keeps the manager alive too and needs it to be owned by a
    // shared_ptr.
    cache_->queryDiskDataForKey(key, [self = shared_from_this(), this, operation, url, key, options, size,
                                      progress](std::optional<NSData> data) {
        if (operation->isCancelled()) return;
        if (data) {
            if (auto image = KVImageCodersManager::sharedManager()->decodedImageWithData(*data, size)) {
                cache_->storeImageToMemory(image, memoryCacheKey(key, size));
                operation->complete(image, data, nullptr, KVImageCacheType::Disk, url);
                return;
            }
        }
        // Reached on a disk miss, and also when the stored bytes do not decode.
        download(operation, url, key, options, size, progress);
    });
    return operation;
}

void KVWebImageManager::download(const std::shared_ptr<KVWebImageCombinedOperation>& operation,
                                 const std::shared_ptr<NSURL>& url, const std::string& key, KVWebImageOptions options,
                                 const KVImageTargetSize& size, KVImageLoaderProgressBlock progress) {
    // Weak because the operation holds the token and the token holds the callback. If nothing else
    // holds the operation when the download ends, the result is dropped, neither cached nor
    // reported.
    std::weak_ptr<KVWebImageCombinedOperation> weakOperation = operation;
    auto token = downloader_->downloadImageWithURL(
        url, (options & KVWebImageLowPriority) ? KVWebImageDownloaderLowPriority : 0, size, std::move(progress),
        [self = shared_from_this(), this, weakOperation, url, key, size](const std::shared_ptr<UIImage>& downloaded,
                                                                         const std::optional<NSData>& data,
                                                                         const NSErrorPtr& error, bool) {
            auto operation = weakOperation.lock();
            if (!operation || operation->isCancelled()) return;
            if (error) {
                // A cancellation says nothing about the URL. Other errors, such as a 404 or
                // undecodable bytes, mark it until a retry succeeds or the mark is removed.
                if (error->code != KVWebImageErrorCancelled) {
                    std::lock_guard lock(mutex_);
                    failedURLs_.insert(url->absoluteString());
                }
                operation->complete(nullptr, std::nullopt, error, KVImageCacheType::None, url);
                return;
            }
            // A load with KVWebImageRetryFailed may succeed for a URL still marked as failed.
            removeFailedURL(url);
            std::shared_ptr<UIImage> image = downloaded;
            if (auto transform = transformer()) {
                // A transformer that returns null leaves the downloaded picture in use.
                if (auto t = transform(image, key)) image = t;
            }
            cache_->storeImageToMemory(image, memoryCacheKey(key, size));
            // Disk gets the bytes as downloaded, so they can be decoded later at another size.
            if (data) cache_->queueImageDataToDisk(*data, key);
            operation->complete(image, data, nullptr, KVImageCacheType::None, url);
        });
    operation->setDownloadToken(token);
    // cancel() may have run before the token was stored and found none. Checking after storing
    // closes that gap, and cancelling a token twice has no further effect.
    if (operation->isCancelled()) token->cancel();
}

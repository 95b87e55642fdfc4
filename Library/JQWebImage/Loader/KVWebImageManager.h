// The image loader: memory cache, then disk cache, then the network; a
// downloaded image is kept in both caches. Pictures are decoded at the size
// the load asks for (KVImageTargetSize; without one, within the screen's
// size; with KVWebImageOriginalSize, whole) and kept in memory under the URL
// and that size, while the disk keeps the bytes once per URL. A load with
// KVWebImageLowPriority downloads at low priority. A URL that failed is not asked
// again unless the load asks for KVWebImageRetryFailed. Completions run on
// the main thread; a cancelled load completes once with
// KVWebImageErrorCancelled.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "JQWebImage/Loader/KVImageCache.h"
#include "JQWebImage/Loader/KVImageDownloader.h"
#include "JQWebImage/Loader/KVWebImageDefines.h"

// One load; cancel() ends it (its completion gets the cancelled error).
class KVWebImageCombinedOperation {
public:
    void cancel();
    bool isCancelled() const { return cancelled_; }

    explicit KVWebImageCombinedOperation(KVInternalCompletionBlock completed) : completed_(std::move(completed)) {}
    // Calls the completion once; false when it already ran.
    bool complete(const std::shared_ptr<UIImage>& image, const std::optional<NSData>& data, const NSErrorPtr& error,
                  KVImageCacheType cacheType, const std::shared_ptr<NSURL>& url);
    void setDownloadToken(std::shared_ptr<KVImageDownloadToken> token);

private:
    std::mutex mutex_;
    KVInternalCompletionBlock completed_;
    std::shared_ptr<KVImageDownloadToken> token_;
    std::atomic<bool> cancelled_{false};
};

// Turns a loaded image into another one before it is cached and shown.
using KVImageTransformer = std::function<std::shared_ptr<UIImage>(const std::shared_ptr<UIImage>&, const std::string&)>;

// Work the manager queues (the disk look-up, the download's answer) holds the
// manager, so a manager made for one screen or test may be let go meanwhile.
class KVWebImageManager : public std::enable_shared_from_this<KVWebImageManager> {
public:
    static std::shared_ptr<KVWebImageManager> sharedManager();

    std::shared_ptr<KVImageCache> imageCache() const { return cache_; }
    std::shared_ptr<KVImageDownloader> imageLoader() const { return downloader_; }
    KVImageTransformer transformer() const;
    void setTransformer(KVImageTransformer transformer);

    std::shared_ptr<KVWebImageCombinedOperation> loadImageWithURL(const std::shared_ptr<NSURL>& url,
                                                                  KVWebImageOptions options,
                                                                  KVImageLoaderProgressBlock progress,
                                                                  KVInternalCompletionBlock completed);
    std::shared_ptr<KVWebImageCombinedOperation> loadImageWithURL(const std::shared_ptr<NSURL>& url,
                                                                  KVWebImageOptions options,
                                                                  const KVImageTargetSize& size,
                                                                  KVImageLoaderProgressBlock progress,
                                                                  KVInternalCompletionBlock completed);
    // The disk cache's key of a URL.
    std::string cacheKeyForURL(const std::shared_ptr<NSURL>& url) const;
    // The memory cache's key of a URL's picture at a size.
    static std::string memoryCacheKey(const std::string& key, const KVImageTargetSize& size) {
        return key + size.cacheKeySuffix();
    }
    void removeFailedURL(const std::shared_ptr<NSURL>& url);
    void removeAllFailedURLs();
    bool isFailedURL(const std::shared_ptr<NSURL>& url) const;
    void cancelAll();

    KVWebImageManager(std::shared_ptr<KVImageCache> cache, std::shared_ptr<KVImageDownloader> downloader);

private:
    void download(const std::shared_ptr<KVWebImageCombinedOperation>& operation, const std::shared_ptr<NSURL>& url,
                  const std::string& key, KVWebImageOptions options, const KVImageTargetSize& size,
                  KVImageLoaderProgressBlock progress);

    std::shared_ptr<KVImageCache> cache_;
    std::shared_ptr<KVImageDownloader> downloader_;
    mutable std::mutex mutex_;
    std::set<std::string> failedURLs_;
    std::vector<std::weak_ptr<KVWebImageCombinedOperation>> running_;
    KVImageTransformer transformer_;
};

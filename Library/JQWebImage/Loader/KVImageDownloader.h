// Downloads images over one session and decodes them with the coder
// registry at the size each load asks for, off the main thread; completions
// run on the main thread.
//
// At most maxConcurrentDownloads run at once; the others wait in two lines,
// and a free place goes to the oldest waiting download of normal priority
// before any of low priority (KVWebImageDownloaderLowPriority: prefetches),
// so the pictures on screen never queue behind pictures that may be shown
// next. A running download is never stopped for another.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "JQWebImage/Loader/KVWebImageDefines.h"
#include "Net/NSURLSession.h"

// One download; cancel() ends it with KVWebImageErrorCancelled.
class KVImageDownloadToken {
public:
    void cancel();
    bool isCancelled() const { return cancelled_; }
    const std::shared_ptr<NSURL>& url() const { return url_; }

    KVImageDownloadToken(std::shared_ptr<NSURL> url, KVImageDownloaderCompletedBlock completed);
    // What the downloaded bytes are decoded at (the whole picture unless set).
    void setTargetSize(const KVImageTargetSize& size) { target_ = size; }
    const KVImageTargetSize& targetSize() const { return target_; }
    // Calls the completion once, on the main thread; false when it already ran.
    bool finish(const std::shared_ptr<UIImage>& image, const std::optional<NSData>& data, const NSErrorPtr& error);
    void setTask(std::shared_ptr<NSURLSessionDataTask> task);

private:
    std::shared_ptr<NSURL> url_;
    std::mutex mutex_;
    KVImageDownloaderCompletedBlock completed_;
    std::shared_ptr<NSURLSessionDataTask> task_;
    std::atomic<bool> cancelled_{false};
    KVImageTargetSize target_ = KVImageTargetSize::originalSize();
};

class KVImageDownloader {
public:
    static std::shared_ptr<KVImageDownloader> sharedDownloader();

    // A URL that is not http(s) fails with KVWebImageErrorInvalidURL; a
    // status outside 200-299 with KVWebImageErrorInvalidDownloadStatusCode;
    // bytes no coder takes with KVWebImageErrorBadImageData.
    std::shared_ptr<KVImageDownloadToken> downloadImageWithURL(const std::shared_ptr<NSURL>& url,
                                                               KVWebImageDownloaderOptions options,
                                                               KVImageLoaderProgressBlock progress,
                                                               KVImageDownloaderCompletedBlock completed);
    // The same, decoding at `size`.
    std::shared_ptr<KVImageDownloadToken> downloadImageWithURL(const std::shared_ptr<NSURL>& url,
                                                               KVWebImageDownloaderOptions options,
                                                               const KVImageTargetSize& size,
                                                               KVImageLoaderProgressBlock progress,
                                                               KVImageDownloaderCompletedBlock completed);
    static constexpr size_t kDefaultMaxConcurrentDownloads = 6;
    size_t maxConcurrentDownloads() const;
    // At least 1.
    void setMaxConcurrentDownloads(size_t count);
    // Downloads waiting for a place.
    size_t waitingDownloadCount() const;
    void cancelAllDownloads();
    size_t currentDownloadCount() const;

    // Trust anchors of HTTPS image hosts (nullopt: the system's).
    void setPinnedCertificates(std::optional<std::vector<NSData>> certificates);

    KVImageDownloader();

private:
    // The waiting lines, shared with the tasks that end downloads.
    struct Lines;
    mutable std::mutex mutex_;
    std::vector<std::weak_ptr<KVImageDownloadToken>> running_;
    std::shared_ptr<Lines> lines_;
    dispatch_queue_t decodeQueue_;
};

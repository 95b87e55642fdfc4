// Downloads images over one session and decodes them with the coder
// registry, off the main thread; completions run on the main thread.
#pragma once

#include <atomic>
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
    // Calls the completion once, on the main thread; false when it already ran.
    bool finish(const std::shared_ptr<UIImage>& image, const std::optional<NSData>& data, const NSErrorPtr& error);
    void setTask(std::shared_ptr<NSURLSessionDataTask> task);

private:
    std::shared_ptr<NSURL> url_;
    std::mutex mutex_;
    KVImageDownloaderCompletedBlock completed_;
    std::shared_ptr<NSURLSessionDataTask> task_;
    std::atomic<bool> cancelled_{false};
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
    void cancelAllDownloads();
    size_t currentDownloadCount() const;

    // Trust anchors of HTTPS image hosts (nullopt: the system's).
    void setPinnedCertificates(std::optional<std::vector<NSData>> certificates);

    KVImageDownloader();

private:
    std::shared_ptr<NSURLSession> session() const;
    mutable std::mutex mutex_;
    std::shared_ptr<NSURLSession> session_;
    std::vector<std::weak_ptr<KVImageDownloadToken>> running_;
    dispatch_queue_t decodeQueue_;
};

// A Photos image manager that runs at most maxConcurrentRequestCount (10)
// asynchronous requests at once and queues the rest, first in first out.
// Its numbers are its own, handed out in call order from 0, also to waiting
// requests; the caller's handler gets that number under
// "PHImageResultRequestIDKey". A slot is taken when a request starts and
// given back by its first final (not degraded) delivery, an error or a
// cancellation included.
//
// Requests may come from any thread: the counters and the waiting list are
// kept under a lock (the platform delivers on the main queue, so a slot is
// freed there while another thread may be asking).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "Media/PHImageManager.h"

class LWAssetAsyncImageManager : public PHImageManager {
    OBJC_CLASS(LWAssetAsyncImageManager, PHImageManager)
public:
    static std::shared_ptr<LWAssetAsyncImageManager> sharedInstance();

    PHImageRequestID requestImageForAsset(const std::shared_ptr<PHAsset>& asset, CGSize targetSize,
                                          PHImageContentMode contentMode, const PHImageRequestOptions* options,
                                          PHImageResultHandler handler) override;

    long maxConcurrentRequestCount() const;
    void setMaxConcurrentRequestCount(long count);
    unsigned long currentRequestCount() const;
    size_t cachedRequestCount() const;
    void increaseCount();
    void decreaseCount();

    // The stand-in's own: back to no requests and numbers from 0.
    void kvReset();

private:
    // The platform's own request for a start block.
    PHImageRequestID startOnPlatform(const std::shared_ptr<PHAsset>& asset, CGSize targetSize,
                                     PHImageContentMode contentMode, const PHImageRequestOptions* options,
                                     PHImageResultHandler handler);
    mutable std::mutex mutex_;
    long maxConcurrentRequestCount_ = 10;
    unsigned long currentRequestCount_ = 0;
    std::deque<std::function<void()>> cachedRequest_;
    int32_t requestID_ = 0;
};

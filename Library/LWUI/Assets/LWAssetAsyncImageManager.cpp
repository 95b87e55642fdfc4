/*
 * Limits how many Photos requests run together. Each request is wrapped in a start block that
 * either runs at once or waits in cachedRequest_; the handler around its final delivery hands the
 * slot to the next waiting block or gives it back. Counters, limit and queue share mutex_, which
 * is not held while start blocks and caller handlers run.
 */
#include "LWUI/Assets/LWAssetAsyncImageManager.h"

OBJC_REGISTER(LWAssetAsyncImageManager);

std::shared_ptr<LWAssetAsyncImageManager> LWAssetAsyncImageManager::sharedInstance() {
    // Never deleted, so the manager is still there for deliveries that arrive during process exit.
    static auto* shared =
        new std::shared_ptr<LWAssetAsyncImageManager>(std::make_shared<LWAssetAsyncImageManager>());
    return *shared;
}

PHImageRequestID LWAssetAsyncImageManager::startOnPlatform(const std::shared_ptr<PHAsset>& asset, CGSize targetSize,
                                                           PHImageContentMode contentMode,
                                                           const PHImageRequestOptions* options,
                                                           PHImageResultHandler handler) {
    // The qualified call is needed: a plain one would reach the override below and queue the
    // request again.
    return PHImageManager::requestImageForAsset(asset, targetSize, contentMode, options, std::move(handler));
}

PHImageRequestID LWAssetAsyncImageManager::requestImageForAsset(const std::shared_ptr<PHAsset>& asset,
                                                                CGSize targetSize, PHImageContentMode contentMode,
                                                                const PHImageRequestOptions* options,
                                                                PHImageResultHandler handler) {
    std::optional<PHImageRequestOptions> copied;
    // The caller's options may be a local, as in LWAsset, and a waiting request can start after it
    // is gone.
    if (options) copied = *options;
    std::unique_lock lock(mutex_);
    const int32_t number = requestID_++;
    auto self = std::static_pointer_cast<LWAssetAsyncImageManager>(shared_from_this());
    // The block may be stored in the manager's own queue, where a strong reference would form a
    // cycle.
    std::weak_ptr<LWAssetAsyncImageManager> weak = self;
    auto start = [weak, asset, targetSize, contentMode, copied, handler = std::move(handler), number] {
        auto manager = weak.lock();
        if (!manager) return;
        manager->startOnPlatform(
            asset, targetSize, contentMode, copied ? &*copied : nullptr,
            [weak, handler, number](const std::shared_ptr<UIImage>& image, const nlohmann::json& info) {
                nlohmann::json copy = info.is_object() ? info : nlohmann::json::object();
                copy[PHImageResultRequestIDKey] = number;
                if (handler) handler(image, copy);
                const bool degraded = info.is_object() && info.value(PHImageResultIsDegradedKey, false);
                if (!info.is_object() || degraded) return;
                auto manager = weak.lock();
                if (!manager) return;
                // The slot passes straight to the first waiting request, or
                // is given back; one lock, so no other caller slips between.
                std::function<void()> next;
                {
                    std::lock_guard lock(manager->mutex_);
                    // With 10 running and 1 waiting, a final delivery starts the waiting one and
                    // the count stays 10; the next one finds the queue empty and lowers it to 9.
                    if (!manager->cachedRequest_.empty()) {
                        next = std::move(manager->cachedRequest_.front());
                        manager->cachedRequest_.pop_front();
                    } else if (manager->currentRequestCount_ > 0) {
                        --manager->currentRequestCount_;
                    }
                }
                // Runs outside the lock, since a delivery made during the call would lock mutex_
                // again and deadlock.
                if (next) next();
            });
    };
    // The slot is taken here, under the lock, before the request starts.
    if (currentRequestCount_ < static_cast<unsigned long>(maxConcurrentRequestCount_)) {
        ++currentRequestCount_;
        lock.unlock();
        start();
    } else {
        cachedRequest_.push_back(std::move(start));
    }
    return number;
}

long LWAssetAsyncImageManager::maxConcurrentRequestCount() const {
    std::lock_guard lock(mutex_);
    return maxConcurrentRequestCount_;
}

void LWAssetAsyncImageManager::setMaxConcurrentRequestCount(long count) {
    std::lock_guard lock(mutex_);
    // Compared only when later requests arrive: raising the limit starts none of the waiting ones,
    // which still move up on final deliveries.
    maxConcurrentRequestCount_ = count;
}

unsigned long LWAssetAsyncImageManager::currentRequestCount() const {
    std::lock_guard lock(mutex_);
    return currentRequestCount_;
}

size_t LWAssetAsyncImageManager::cachedRequestCount() const {
    std::lock_guard lock(mutex_);
    return cachedRequest_.size();
}

void LWAssetAsyncImageManager::increaseCount() {
    std::lock_guard lock(mutex_);
    ++currentRequestCount_;
}

void LWAssetAsyncImageManager::decreaseCount() {
    std::lock_guard lock(mutex_);
    // The count is unsigned, so going below 0 would wrap to a huge value and keep new requests
    // from starting.
    if (currentRequestCount_ > 0) --currentRequestCount_;
}

void LWAssetAsyncImageManager::kvReset() {
    std::lock_guard lock(mutex_);
    currentRequestCount_ = 0;
    // Requests dropped here never reach their handlers.
    cachedRequest_.clear();
    requestID_ = 0;
    maxConcurrentRequestCount_ = 10;
}

/*
 * Runs one Photos image request as an operation that can be cancelled. Size, quality and handler
 * are set first, then start issues the request, and a final result or a cancel ends it through
 * markFinished, which reports to the finished callback once. A recursive mutex guards the state,
 * while handlers and callbacks run outside this code's locks.
 */
#include "QVImagePicker/Models/QVImageFetchOperation.h"

#include "Media/PHImageManager.h"

OBJC_REGISTER(QVImageFetchOperation);

std::shared_ptr<QVImageFetchOperation> QVImageFetchOperation::initWithAsset(const PHAssetPtr& asset) {
    auto made = std::make_shared<QVImageFetchOperation>();
    made->asset_ = asset;
    return made;
}

void QVImageFetchOperation::fetchImageWithTargetSize(CGSize targetSize, bool needHighQuality,
                                                     std::function<void(const std::shared_ptr<UIImage>&)> handler) {
    std::lock_guard lock(mutex_);
    targetSize_ = targetSize;
    highQuality_ = needHighQuality;
    resultHandler_ = std::move(handler);
}

void QVImageFetchOperation::start() {
    std::unique_lock lock(mutex_);
    if (finished_) return;
    // An operation cancelled before its start has lost its asset; it still finishes here, so the
    // callback runs.
    if (cancelled_ || !asset_) {
        markFinished(lock);
        return;
    }
    PHImageRequestOptions options;
    if (highQuality_) {
        options.deliveryMode = PHImageRequestOptionsDeliveryMode::HighQualityFormat;
    } else {
        options.resizeMode = PHImageRequestOptionsResizeMode::Exact;
    }
    executing_ = true;
    // The pending request does not keep the operation alive; its owner must, or the result is
    // dropped.
    std::weak_ptr<QVImageFetchOperation> weak = std::static_pointer_cast<QVImageFetchOperation>(shared_from_this());
    const auto asset = asset_;
    const auto size = targetSize_;
    // Released so that the request is made without holding the mutex; asset and size were copied
    // for this.
    lock.unlock();
    // Delivered on the main queue by the image manager.
    const int32_t id = PHImageManager::defaultManager()->requestImageForAsset(
        asset, size, PHImageContentMode::AspectFill, &options,
        [weak](const std::shared_ptr<UIImage>& image, const nlohmann::json& info) {
            auto operation = weak.lock();
            if (!operation) return;
            std::function<void(const std::shared_ptr<UIImage>&)> handler;
            {
                std::lock_guard lock(operation->mutex_);
                if (operation->finished_) return;
                handler = operation->resultHandler_;
            }
            if (handler) handler(image);
            // A degraded image is only a preview: the handler gets it, and the operation stays
            // open for the final one.
            if (!info.value(PHImageResultIsDegradedKey, false)) operation->done();
        });
    lock.lock();
    // The request may already have finished while the lock was released; then its id is not
    // recorded.
    if (!finished_) requestID_ = id;
}

void QVImageFetchOperation::cancel() {
    std::unique_lock lock(mutex_);
    if (finished_) return;
    cancelled_ = true;
    if (asset_ && requestID_ != 0) PHImageManager::defaultManager()->cancelImageRequest(requestID_);
    if (executing_ || requestID_ != 0) {
        markFinished(lock);
        return;
    }
    // Not started: it finishes at its start, without a request.
    reset();
}

void QVImageFetchOperation::done() {
    std::unique_lock lock(mutex_);
    if (finished_) return;
    markFinished(lock);
}

void QVImageFetchOperation::markFinished(std::unique_lock<std::recursive_mutex>& lock) {
    finished_ = true;
    executing_ = false;
    resultHandler_ = nullptr;
    // Takes the mutex again while the caller's lock holds it, which is why the mutex is recursive.
    reset();
    // Moved out before unlocking, so the callback runs at most once and may call back into the
    // operation.
    auto callback = std::move(finishedCallback_);
    finishedCallback_ = nullptr;
    lock.unlock();
    if (callback) callback();
}

void QVImageFetchOperation::reset() {
    std::lock_guard lock(mutex_);
    asset_ = nullptr;
}

bool QVImageFetchOperation::isExecuting() const {
    std::lock_guard lock(mutex_);
    return executing_;
}
bool QVImageFetchOperation::isFinished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}
bool QVImageFetchOperation::isCancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}
int32_t QVImageFetchOperation::requestID() const {
    std::lock_guard lock(mutex_);
    return requestID_;
}
void QVImageFetchOperation::setFinishedCallback(std::function<void()> callback) {
    std::lock_guard lock(mutex_);
    finishedCallback_ = std::move(callback);
}

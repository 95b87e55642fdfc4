// One picture request of the image picker, run by the helper's fetch queue
// (at most 8 at once). It asks the default image manager for the asset at
// the target size (aspect fill; exact size, or high-quality delivery), hands
// every picture that arrives to its handler on the main queue, and finishes
// once: at the final (not degraded) delivery, or when cancelled. After it
// finished nothing more reaches the handler, so a cancelled request never
// paints a late picture into a cell that shows another photo now.
//
// start and cancel exclude each other through the operation's lock; a
// cancelled operation that has not started finishes at its start without a
// request and without calling the handler.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "Media/PHAsset.h"
#include "Runtime/Runtime.h"
#include "UIKit/UIImage.h"

class QVImageFetchOperation : public NSObject {
    OBJC_CLASS(QVImageFetchOperation, NSObject)
public:
    static std::shared_ptr<QVImageFetchOperation> initWithAsset(const PHAssetPtr& asset);

    // Stores the three; starts nothing.
    void fetchImageWithTargetSize(CGSize targetSize, bool needHighQuality,
                                  std::function<void(const std::shared_ptr<UIImage>&)> resultHandler);
    void start();
    void cancel();
    // Finished, not executing, reset.
    void done();
    // Drops the asset.
    void reset();

    bool isExecuting() const;
    bool isFinished() const;
    bool isCancelled() const;
    bool isConcurrent() const { return true; }
    int32_t requestID() const;
    CGSize targetSize() const { return targetSize_; }
    bool isHighQuality() const { return highQuality_; }

    // The queue's: told once when the operation finishes.
    void setFinishedCallback(std::function<void()> callback);

private:
    void markFinished(std::unique_lock<std::recursive_mutex>& lock);
    mutable std::recursive_mutex mutex_;
    PHAssetPtr asset_;
    CGSize targetSize_{0, 0};
    bool highQuality_ = false;
    std::function<void(const std::shared_ptr<UIImage>&)> resultHandler_;
    std::function<void()> finishedCallback_;
    int32_t requestID_ = 0;
    bool executing_ = false, finished_ = false, cancelled_ = false;
};
using QVImageFetchOperationPtr = std::shared_ptr<QVImageFetchOperation>;

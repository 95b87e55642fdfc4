#include "Media/AVPlayerItem.h"

#include <algorithm>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSNotificationCenter.h"
#include "Media/AVError.h"

OBJC_REGISTER(AVPlayerItem);

std::shared_ptr<AVPlayerItem> AVPlayerItem::playerItemWithURL(const std::shared_ptr<NSURL>& url) {
    return playerItemWithAsset(AVURLAsset::URLAssetWithURL(url));
}

std::shared_ptr<AVPlayerItem> AVPlayerItem::playerItemWithAsset(const std::shared_ptr<AVURLAsset>& asset) {
    return std::make_shared<AVPlayerItem>(asset);
}

double AVPlayerItem::currentTime() const {
    double t = position_;
    if (runStartedAt_ >= 0) t += KVClock::monotonicNow() - runStartedAt_;
    return std::isnan(duration_) ? t : std::min(t, duration_);
}

void AVPlayerItem::load() {
    if (status_ != AVPlayerItemStatus::Unknown) return;
    NSErrorPtr error;
    auto duration = asset_ ? asset_->loadDuration(&error) : std::nullopt;
    if (duration) {
        duration_ = *duration;
        setStatus(AVPlayerItemStatus::ReadyToPlay);
    } else {
        error_ = error ? error : NSError::errorWithDomain(AVFoundationErrorDomain, AVErrorContentIsUnavailable);
        setStatus(AVPlayerItemStatus::Failed);
    }
}

void AVPlayerItem::setStatus(AVPlayerItemStatus status) {
    const AVPlayerItemStatus old = status_;
    status_ = status;
    didChangeValueForKey("status", old, status);
}

void AVPlayerItem::kvPostPlaybackStalled() {
    auto self = shared_from_this();
    dispatch_async(dispatch_get_main_queue(), [self] {
        NSNotificationCenter::defaultCenter()->postNotificationName(AVPlayerItemPlaybackStalledNotification, self);
    });
}

void AVPlayerItem::kvPostFailedToPlayToEnd(NSErrorPtr error) {
    auto self = shared_from_this();
    dispatch_async(dispatch_get_main_queue(), [self, error] {
        UserInfo info;
        if (error) info[AVPlayerItemFailedToPlayToEndTimeErrorKey] = error;
        NSNotificationCenter::defaultCenter()->postNotificationName(AVPlayerItemFailedToPlayToEndTimeNotification, self,
                                                                    info);
    });
}

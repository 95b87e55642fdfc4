#include "Media/AVPlayer.h"

#include <algorithm>

#include "Foundation/NSNotificationCenter.h"

OBJC_REGISTER(AVPlayer);

std::shared_ptr<AVPlayer> AVPlayer::playerWithPlayerItem(const std::shared_ptr<AVPlayerItem>& item) {
    auto player = std::make_shared<AVPlayer>();
    player->item_ = item;
    if (!item) return player;
    std::weak_ptr<AVPlayer> weakPlayer = player;
    player->statusToken_ = item->addObserverForKeyPath("status", [weakPlayer](NSObject&, const objc::KeyValueChange&) {
        if (auto p = weakPlayer.lock()) p->itemBecameReady();
    });
    if (!item->loadScheduled_ && item->status() == AVPlayerItemStatus::Unknown) {
        item->loadScheduled_ = true;
        std::weak_ptr<AVPlayerItem> weakItem = item;
        dispatch_async(dispatch_get_main_queue(), [weakItem] {
            if (auto i = weakItem.lock()) i->load();
        });
    }
    return player;
}

AVPlayer::~AVPlayer() {
    if (endTimer_) endTimer_->invalidate();
    if (item_ && statusToken_) item_->removeObserver(statusToken_);
}

AVPlayerTimeControlStatus AVPlayer::timeControlStatus() const {
    if (rate_ == 0) return AVPlayerTimeControlStatus::Paused;
    return item_ && item_->runStartedAt_ >= 0 ? AVPlayerTimeControlStatus::Playing
                                              : AVPlayerTimeControlStatus::WaitingToPlayAtSpecifiedRate;
}

void AVPlayer::play() {
    rate_ = 1;
    if (item_ && item_->status() == AVPlayerItemStatus::ReadyToPlay) startRun();
}

void AVPlayer::pause() {
    rate_ = 0;
    stopRun();
}

void AVPlayer::itemBecameReady() {
    if (rate_ > 0 && item_ && item_->status() == AVPlayerItemStatus::ReadyToPlay) startRun();
}

void AVPlayer::startRun() {
    if (!item_ || item_->runStartedAt_ >= 0) return;
    // An item played to its end starts over, as a player told to play again does
    // after seeking to zero; the app never does that, so it simply ends again.
    const double remaining = std::max(0.0, item_->duration_ - item_->position_);
    item_->runStartedAt_ = KVClock::monotonicNow();
    std::weak_ptr<AVPlayer> weakSelf = std::static_pointer_cast<AVPlayer>(shared_from_this());
    endTimer_ = NSTimer::scheduledTimerWithTimeInterval(remaining, false, [weakSelf](const std::shared_ptr<NSTimer>&) {
        if (auto p = weakSelf.lock()) p->reachedEnd();
    });
}

void AVPlayer::stopRun() {
    if (endTimer_) {
        endTimer_->invalidate();
        endTimer_.reset();
    }
    if (!item_ || item_->runStartedAt_ < 0) return;
    item_->position_ = item_->currentTime();
    item_->runStartedAt_ = -1;
}

void AVPlayer::reachedEnd() {
    endTimer_.reset();
    if (!item_) return;
    item_->position_ = item_->duration_;
    item_->runStartedAt_ = -1;
    rate_ = 0;
    NSNotificationCenter::defaultCenter()->postNotificationName(AVPlayerItemDidPlayToEndTimeNotification, item_);
}

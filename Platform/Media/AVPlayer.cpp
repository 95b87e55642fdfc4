/*
 * Plays an item by the clock: a run is marked by the item's runStartedAt_, negative when none is
 * going, and position_ holds the place between runs. startRun sets a one-shot timer for the end, a
 * repeating one for pictures and one per time observer; stopRun cancels them and folds the time
 * played into position_. Rate changes and seeks go through this stop and start. The wanted rate is
 * kept apart from the run, so a player can wait at a positive rate until its item is ready. Layers
 * are held weakly.
 */
#include "Media/AVPlayer.h"

#include <algorithm>

#include "Foundation/NSNotificationCenter.h"
#include "Media/AVPlayerLayer.h"

OBJC_REGISTER(AVPlayer);

namespace {
// How often a playing player takes a new picture.
constexpr double kFrameInterval = 1.0 / 30;
}  // namespace

std::shared_ptr<AVPlayer> AVPlayer::playerWithPlayerItem(const std::shared_ptr<AVPlayerItem>& item) {
    // Attaching uses shared_from_this, which does not work inside a constructor, so it happens
    // once the shared_ptr exists.
    auto player = std::make_shared<AVPlayer>();
    player->attach(item);
    return player;
}

std::shared_ptr<AVPlayer> AVPlayer::player() { return std::make_shared<AVPlayer>(); }

AVPlayer::~AVPlayer() {
    if (endTimer_) endTimer_->invalidate();
    if (frameTimer_) frameTimer_->invalidate();
    for (auto& o : timeObservers_)
        if (o.timer) o.timer->invalidate();
    if (item_) {
        if (statusToken_) item_->removeObserver(statusToken_);
        // The item can outlive its player, so the time played is saved into it and its run is
        // closed. stopRun is not used here because it would also draw to the layers.
        if (item_->runStartedAt_ >= 0) {
            item_->position_ = item_->kvCurrentSeconds();
            item_->runStartedAt_ = -1;
        }
    }
}

void AVPlayer::attach(const std::shared_ptr<AVPlayerItem>& item) {
    item_ = item;
    if (!item) return;
    item->player_ = std::static_pointer_cast<AVPlayer>(shared_from_this());
    // The observer holds the player weakly, so the item does not keep it alive.
    std::weak_ptr<AVPlayer> weakPlayer = std::static_pointer_cast<AVPlayer>(shared_from_this());
    statusToken_ = item->addObserverForKeyPath("status", [weakPlayer](NSObject&, const objc::KeyValueChange&) {
        if (auto p = weakPlayer.lock()) p->itemStatusChanged();
    });
    if (item->status() == AVPlayerItemStatus::Unknown) {
        // The file opens on a background queue from here on, not from the
        // main loop's next turn: whatever else the caller's turn does (the
        // rest of a launch) runs beside the opening and the first frames.
        // The status still changes on a later turn, never inside this call.
        item->load();
    } else if (item->status() == AVPlayerItemStatus::ReadyToPlay) {
        // An item that is ready already may send no further status change, so its picture is shown
        // now.
        showFrame();
    }
}

void AVPlayer::detach() {
    // The run must end while item_ is still set, or the time played would not be written back to
    // the old item.
    stopRun();
    if (item_ && statusToken_) item_->removeObserver(statusToken_);
    if (item_) {
        item_->cancelPendingSeeks();
        item_->player_.reset();
    }
    statusToken_ = 0;
    item_.reset();
}

void AVPlayer::replaceCurrentItemWithPlayerItem(const std::shared_ptr<AVPlayerItem>& item) {
    if (item == item_) return;
    detach();
    // Clears the old item's picture, since the new one may have none to show yet.
    for (auto& weak : layers_)
        if (auto layer = weak.lock()) layer->kvShowFrame(nullptr, CGSizeZero);
    attach(item);
    // The rate survives the change of item. If the new item is not ready, startRun does nothing
    // and itemStatusChanged starts the run later.
    if (rate_ > 0) startRun();
    updateTimeControlStatus();
}

void AVPlayer::setRate(float rate) {
    // A negative rate counts as 0, which pauses.
    rate = std::max(0.0f, rate);
    if (rate == rate_) {
        if (rate > 0) startRun();  // an item that ended starts its run again
        return;
    }
    const float old = rate_;
    // A run has one fixed rate, so the old run is closed at its own rate before the new one begins
    // from the saved position. Going from 1 to 2 sends no change of timeControlStatus, as it is
    // compared again only once the new run is marked.
    stopRun();
    rate_ = rate;
    if (rate_ > 0) startRun();
    didChangeValueForKey("rate", old, rate_);
    notifyTimeObservers();
    updateTimeControlStatus();
}

void AVPlayer::setMuted(bool muted) {
    if (muted == muted_) return;
    muted_ = muted;
    didChangeValueForKey("muted", !muted, muted);
}

CMTime AVPlayer::currentTime() const { return item_ ? item_->currentTime() : kCMTimeZero; }

AVPlayerTimeControlStatus AVPlayer::timeControlStatus() const {
    if (rate_ == 0) return AVPlayerTimeControlStatus::Paused;
    // A positive rate without a run means waiting, for example while the item is still loading.
    return item_ && item_->runStartedAt_ >= 0 ? AVPlayerTimeControlStatus::Playing
                                              : AVPlayerTimeControlStatus::WaitingToPlayAtSpecifiedRate;
}

void AVPlayer::updateTimeControlStatus() {
    const auto now = timeControlStatus();
    // shownStatus_ is the value observers were last told, so repeated calls report real changes
    // only.
    if (now == shownStatus_) return;
    const auto old = shownStatus_;
    shownStatus_ = now;
    didChangeValueForKey("timeControlStatus", old, now);
}

void AVPlayer::itemStatusChanged() {
    if (!item_) return;
    if (item_->status() == AVPlayerItemStatus::ReadyToPlay) {
        showFrame();
        if (rate_ > 0) startRun();
    } else {
        stopRun();
    }
    updateTimeControlStatus();
}

void AVPlayer::startRun() {
    // Callers may call this freely: it does nothing without a ready item, at rate 0, or when a run
    // is already going.
    if (!item_ || item_->status() != AVPlayerItemStatus::ReadyToPlay || item_->runStartedAt_ >= 0 || rate_ <= 0)
        return;
    item_->runRate_ = rate_;
    item_->runStartedAt_ = KVClock::monotonicNow();
    // Media time left is divided by the rate to get clock time: from 4 s to an end at 10 s at rate
    // 2, the end timer fires after 3 s. A position past the end gives 0.
    const double remaining = std::max(0.0, item_->kvEndSeconds() - item_->position_) / rate_;
    std::weak_ptr<AVPlayer> weakSelf = std::static_pointer_cast<AVPlayer>(shared_from_this());
    endTimer_ = NSTimer::scheduledTimerWithTimeInterval(remaining, false, [weakSelf](const std::shared_ptr<NSTimer>&) {
        if (auto p = weakSelf.lock()) p->reachedEnd();
    });
    frameTimer_ = NSTimer::scheduledTimerWithTimeInterval(kFrameInterval, true,
                                                          [weakSelf](const std::shared_ptr<NSTimer>&) {
                                                              if (auto p = weakSelf.lock()) p->tick();
                                                          });
    startObserverTimers();
    updateTimeControlStatus();
}

void AVPlayer::stopRun() {
    if (endTimer_) {
        endTimer_->invalidate();
        endTimer_.reset();
    }
    if (frameTimer_) {
        frameTimer_->invalidate();
        frameTimer_.reset();
    }
    stopObserverTimers();
    if (!item_ || item_->runStartedAt_ < 0) return;
    // The current time is read while the run is still marked and before the mark is cleared, so
    // the time played since the start is kept.
    item_->position_ = item_->kvCurrentSeconds();
    item_->runStartedAt_ = -1;
    showFrame();
}

void AVPlayer::reachedEnd() {
    endTimer_.reset();
    if (!item_) return;
    // Observers called below may replace item_, so this copy keeps the ended item for the
    // notification.
    auto item = item_;
    stopRun();
    // Timers do not fire at the exact moment, so the position is set to the end itself before the
    // last picture is shown.
    item->position_ = item->kvEndSeconds();
    showFrame();
    const float old = rate_;
    rate_ = 0;
    didChangeValueForKey("rate", old, rate_);
    notifyTimeObservers();
    updateTimeControlStatus();
    // Posted last, so a listener that starts playback again finds the rate already at 0 and the
    // run closed.
    NSNotificationCenter::defaultCenter()->postNotificationName(AVPlayerItemDidPlayToEndTimeNotification, item);
}

void AVPlayer::tick() { showFrame(); }

void AVPlayer::showFrame() {
    if (!item_ || !item_->present()) return;
    const CGSize size = item_->presentationSize();
    // Works on a copy, so that a layer added or removed during the loop does not upset it.
    auto layers = layers_;
    for (auto& weak : layers)
        if (auto layer = weak.lock()) layer->kvShowFrame(item_->kvCurrentImage(), size);
}

void AVPlayer::seekToTime(CMTime time, std::function<void(bool finished)> completion) {
    seekToTimeToleranceBeforeToleranceAfter(time, kCMTimePositiveInfinity, kCMTimePositiveInfinity,
                                            std::move(completion));
}

// The tolerances are ignored, so both seek methods act alike. The run is closed around the seek
// and the rate is left alone; startRun then sets a new end timer from the item's position.
void AVPlayer::seekToTimeToleranceBeforeToleranceAfter(CMTime time, CMTime, CMTime,
                                                       std::function<void(bool finished)> completion) {
    if (!item_ || !CMTIME_IS_NUMERIC(time)) {
        // Even a refused seek answers on a later turn of the main queue, never inside this call.
        if (completion) dispatch_async(dispatch_get_main_queue(), [completion] { completion(false); });
        return;
    }
    const bool running = item_->runStartedAt_ >= 0;
    stopRun();
    item_->seekTo(CMTimeGetSeconds(time), std::move(completion));
    if (running) startRun();
}

AVPlayer::TimeObserverToken AVPlayer::addPeriodicTimeObserverForInterval(CMTime interval,
                                                                         std::function<void(CMTime)> block) {
    const double seconds = CMTimeGetSeconds(interval);
    // An interval that is zero, negative or not finite becomes one second.
    TimeObserver o{++nextObserver_, std::isfinite(seconds) && seconds > 0 ? seconds : 1.0, std::move(block), nullptr};
    timeObservers_.push_back(std::move(o));
    // During a run the new observer's timer starts at once; otherwise the next startRun starts it.
    if (frameTimer_) startObserverTimers();
    return nextObserver_;
}

void AVPlayer::removeTimeObserver(TimeObserverToken token) {
    for (auto it = timeObservers_.begin(); it != timeObservers_.end(); ++it) {
        if (it->token != token) continue;
        if (it->timer) it->timer->invalidate();
        timeObservers_.erase(it);
        return;
    }
}

void AVPlayer::startObserverTimers() {
    std::weak_ptr<AVPlayer> weakSelf = std::static_pointer_cast<AVPlayer>(shared_from_this());
    for (auto& o : timeObservers_) {
        // Observers already timed keep their rhythm when another is added in the middle of a run.
        if (o.timer) continue;
        const TimeObserverToken token = o.token;
        // The timer finds its observer by token, because adding or removing others can move the
        // entries in the vector.
        o.timer = NSTimer::scheduledTimerWithTimeInterval(o.interval, true, [weakSelf, token](const std::shared_ptr<NSTimer>&) {
            auto self = weakSelf.lock();
            if (!self) return;
            self->showFrame();
            for (auto& each : self->timeObservers_) {
                if (each.token != token) continue;
                // The block may remove its own observer, so a copy is called, and the loop is left
                // straight after without touching the vector again.
                auto block = each.block;
                if (block) block(self->currentTime());
                return;
            }
        });
    }
}

void AVPlayer::stopObserverTimers() {
    for (auto& o : timeObservers_) {
        if (o.timer) o.timer->invalidate();
        o.timer.reset();
    }
}

void AVPlayer::notifyTimeObservers() {
    // The blocks are gathered first, since one of them may add or remove observers while they are
    // being called.
    std::vector<std::function<void(CMTime)>> blocks;
    for (auto& o : timeObservers_)
        if (o.block) blocks.push_back(o.block);
    for (auto& block : blocks) block(currentTime());
}

void AVPlayer::addLayer(const std::shared_ptr<AVPlayerLayer>& layer) {
    layers_.erase(std::remove_if(layers_.begin(), layers_.end(), [](auto& w) { return w.expired(); }), layers_.end());
    layers_.push_back(layer);
    // Gives a layer added while paused the current picture, without waiting for the next frame.
    if (item_ && item_->kvCurrentImage()) layer->kvShowFrame(item_->kvCurrentImage(), item_->presentationSize());
}

void AVPlayer::removeLayer(const AVPlayerLayer* layer) {
    layers_.erase(std::remove_if(layers_.begin(), layers_.end(),
                                 [layer](auto& w) {
                                     auto l = w.lock();
                                     // Expired entries go too, which covers a layer that is
                                     // already being destroyed and can no longer be locked.
                                     return !l || l.get() == layer;
                                 }),
                  layers_.end());
}

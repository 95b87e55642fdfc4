/*
 * Loads a movie in the background, then tells the player which second and which picture it is at.
 * load() opens the input and decoder on a global queue and passes them to adopt() on the main
 * queue, which fills in the duration and size before announcing the status. Time is derived, not
 * counted: position_ plus the clock time since runStartedAt_, scaled by runRate_. The decoder's
 * events hold the item weakly. At most one seek completion waits in seekCompletion_, and a new
 * seek finishes the old one with false.
 */
#include "Media/AVPlayerItem.h"

#include <algorithm>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSNotificationCenter.h"
#include "Media/AVError.h"
#include "Media/AVPlayer.h"
#include "Media/KVMediaInput.h"
#include "Media/KVVideoDecoder.h"

OBJC_REGISTER(AVPlayerItem);

std::shared_ptr<AVPlayerItem> AVPlayerItem::playerItemWithURL(const std::shared_ptr<NSURL>& url) {
    return playerItemWithAsset(AVURLAsset::URLAssetWithURL(url));
}

std::shared_ptr<AVPlayerItem> AVPlayerItem::playerItemWithAsset(const std::shared_ptr<AVURLAsset>& asset) {
    return std::make_shared<AVPlayerItem>(asset);
}

// The cancel flag is shared, not a plain member, because the loading block keeps using it after
// the item may have gone.
AVPlayerItem::AVPlayerItem(std::shared_ptr<AVURLAsset> asset)
    : asset_(std::move(asset)), cancel_(std::make_shared<std::atomic<bool>>(false)) {}

AVPlayerItem::~AVPlayerItem() {
    cancel_->store(true);  // a network read in progress gives up
    decoder_.reset();
}

CMTime AVPlayerItem::duration() const {
    return status_ == AVPlayerItemStatus::ReadyToPlay ? CMTimeMakeWithSeconds(duration_, 600) : kCMTimeIndefinite;
}

// The forward end time counts only inside the movie: with a duration of 10 s, an end of 4 s gives
// 4, while 12 s or an invalid time gives 10.
double AVPlayerItem::kvEndSeconds() const {
    if (std::isnan(duration_)) return duration_;
    const double end = CMTimeGetSeconds(forwardEnd_);
    return CMTIME_IS_NUMERIC(forwardEnd_) && end >= 0 && end < duration_ ? end : duration_;
}

double AVPlayerItem::kvCurrentSeconds() const {
    double t = position_;
    // With position_ at 2 and a run started 3 s ago at rate 2, the time is 8 s.
    if (runStartedAt_ >= 0) t += (KVClock::monotonicNow() - runStartedAt_) * runRate_;
    const double end = kvEndSeconds();
    // The upper bound includes position_ because a seek may land beyond the forward end: with an
    // end of 4 and a seek to 6, the time stays 6. Before the item is ready the end is NaN, which
    // clamp cannot order.
    return std::isnan(end) ? t : std::clamp(t, 0.0, std::max(end, position_));
}

// The fine timescale keeps frame times exact: 1001/30000 s is 20020 ticks here, but would round
// from 20.02 to 20 at timescale 600.
CMTime AVPlayerItem::currentTime() const { return CMTimeMakeWithSeconds(kvCurrentSeconds(), 600000); }

std::vector<CMTimeRange> AVPlayerItem::loadedTimeRanges() const {
    if (status_ != AVPlayerItemStatus::ReadyToPlay) return {};
    return {CMTimeRangeMake(kCMTimeZero, CMTimeMakeWithSeconds(duration_, 600))};
}

uint64_t AVPlayerItem::kvDecodedFrames() const { return decoder_ ? decoder_->decodedFrames() : 0; }

void AVPlayerItem::load() {
    // An item loads once; calling again while loading, when ready or after a failure does nothing.
    if (loadScheduled_ || status_ != AVPlayerItemStatus::Unknown) return;
    loadScheduled_ = true;
    const std::string location = asset_ ? asset_->kvLocation() : "";
    std::weak_ptr<AVPlayerItem> weakSelf = std::static_pointer_cast<AVPlayerItem>(shared_from_this());
    auto cancel = cancel_;
    // Balanced by endActivity() in the main queue block below, which runs on success, on failure
    // and when the item has gone.
    RunLoop::main().beginActivity();
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT), [weakSelf, location, cancel] {
        std::string reason = location.empty() ? "not a file or an http(s) address" : "";
        std::unique_ptr<KVMediaInput> input;
        if (!location.empty()) input = KVMediaInput::open(location, true, &reason, cancel.get());
        std::unique_ptr<KVVideoDecoder> decoder;
        KVMediaInfo info;
        NSErrorPtr error;
        if (input) {
            info = input->info();
            KVVideoDecoder::Events events;
            // Events capture the item weakly: the item owns the decoder, so a strong capture would
            // form a cycle and neither would be freed.
            events.frameArrived = [weakSelf] {
                auto self = weakSelf.lock();
                if (auto player = self ? self->player_.lock() : nullptr) player->showFrame();
            };
            events.seekFinished = [weakSelf](uint64_t generation) {
                if (auto self = weakSelf.lock()) self->seekFinished(generation);
            };
            events.failed = [weakSelf](const std::string& why) {
                if (auto self = weakSelf.lock()) self->failDuringPlayback(why);
            };
            // input is given away here, which is why info was copied out of it first.
            decoder = std::make_unique<KVVideoDecoder>(std::move(input), std::move(events));
        } else {
            error = KVMediaError(location.empty() ? AVErrorContentIsUnavailable : AVErrorFileFormatNotRecognized,
                                 reason);
        }
        // The decoder must go on the main thread (its owner lives there);
        // the shared holder carries it across.
        auto holder = std::make_shared<std::unique_ptr<KVVideoDecoder>>(std::move(decoder));
        dispatch_async(dispatch_get_main_queue(), [weakSelf, holder, info, error] {
            if (auto self = weakSelf.lock()) self->adopt(std::move(*holder), info, error);
            // If the item has gone, the decoder is still in the holder and is destroyed here, on
            // the main queue.
            holder->reset();
            RunLoop::main().endActivity();
        });
    });
}

// A null decoder means loading failed, and error says why.
void AVPlayerItem::adopt(std::unique_ptr<KVVideoDecoder> decoder, KVMediaInfo info, NSErrorPtr error) {
    if (!decoder) {
        error_ = error;
        NSLog("Media: cannot play %s: %s", asset_ && asset_->URL() ? asset_->URL()->absoluteString().c_str() : "(none)",
              error ? error->localizedDescription().c_str() : "unknown");
        setStatus(AVPlayerItemStatus::Failed);
        return;
    }
    decoder_ = std::move(decoder);
    duration_ = info.duration;
    const auto* video = info.videoTrack();
    // A quarter turn swaps the sides: 1920x1080 stored at 90 degrees is presented as 1080x1920.
    const bool turned = video->rotation == 90 || video->rotation == 270;
    presentationSize_ = turned ? CGSizeMake(video->height, video->width) : CGSizeMake(video->width, video->height);
    // Comes after the fields above, so that an observer of "status" finds the duration, size and
    // decoder in place.
    setStatus(AVPlayerItemStatus::ReadyToPlay);
    didChangeValueForKey("loadedTimeRanges", std::any(), std::any());
    didChangeValueForKey("playbackLikelyToKeepUp", false, true);
}

// Stores the value before notifying, so an observer that calls status() reads the new one.
void AVPlayerItem::setStatus(AVPlayerItemStatus status) {
    const AVPlayerItemStatus old = status_;
    status_ = status;
    didChangeValueForKey("status", old, status);
}

void AVPlayerItem::failDuringPlayback(const std::string& reason) {
    // Only the first failure is reported; later ones would post the notification again.
    if (status_ == AVPlayerItemStatus::Failed) return;
    error_ = KVMediaError(AVErrorDecodeFailed, reason);
    NSLog("Media: playback of %s failed: %s",
          asset_ && asset_->URL() ? asset_->URL()->absoluteString().c_str() : "(none)", reason.c_str());
    // Keeps the item alive to the end of this method, even if an observer drops the last other
    // reference.
    auto self = shared_from_this();
    if (auto player = player_.lock()) player->stopRun();
    if (seekCompletion_) {
        auto completion = std::move(seekCompletion_);
        // A moved-from std::function has an unspecified state, so it is emptied explicitly; the
        // test for a pending seek relies on that.
        seekCompletion_ = nullptr;
        dispatch_async(dispatch_get_main_queue(), [completion] { completion(false); });
    }
    setStatus(AVPlayerItemStatus::Failed);
    UserInfo info;
    info[AVPlayerItemFailedToPlayToEndTimeErrorKey] = error_;
    NSNotificationCenter::defaultCenter()->postNotificationName(AVPlayerItemFailedToPlayToEndTimeNotification, self,
                                                                info);
    // Locked afresh, since observers may have released the player in the meantime.
    if (auto player = player_.lock()) player->updateTimeControlStatus();
}

// Returns false when there is no frame or the frame's picture is the one already held, and then
// keeps the old picture.
bool AVPlayerItem::present() {
    if (!decoder_) return false;
    auto frame = decoder_->frameAt(kvCurrentSeconds());
    if (!frame || frame->image == image_) return false;
    image_ = frame->image;
    return true;
}

void AVPlayerItem::seekTo(double seconds, std::function<void(bool finished)> completion) {
    // The previous seek is finished with false even if this one is refused below.
    cancelPendingSeeks();
    if (status_ != AVPlayerItemStatus::ReadyToPlay || !decoder_ || std::isnan(seconds)) {
        if (completion) dispatch_async(dispatch_get_main_queue(), [completion] { completion(false); });
        return;
    }
    // Clamped to the whole movie, not to the forward end time: in a 10 s movie 12 becomes 10 and
    // -1 becomes 0.
    position_ = std::clamp(seconds, 0.0, duration_);
    // Restarts the run's clock; otherwise a seek to 5 after 3 s of playing at rate 1 would read 8.
    if (runStartedAt_ >= 0) runStartedAt_ = KVClock::monotonicNow();
    seekCompletion_ = std::move(completion);
    pendingSeek_ = decoder_->seek(position_);
}

void AVPlayerItem::seekFinished(uint64_t generation) {
    // An overtaken seek reports an older generation and must not complete the newer one.
    if (generation != pendingSeek_) return;
    // Taken out before it is called, so the completion can itself start a seek without being
    // cancelled by it.
    auto completion = std::move(seekCompletion_);
    seekCompletion_ = nullptr;
    auto keep = shared_from_this();
    if (auto player = player_.lock()) {
        player->showFrame();
        player->notifyTimeObservers();
    }
    if (completion) completion(true);
}

void AVPlayerItem::cancelPendingSeeks() {
    // A seek made without a completion stays pending, and its picture is still shown when it
    // finishes. Cancelling does not move the time back either: position_ stays at the target.
    if (!seekCompletion_) return;
    auto completion = std::move(seekCompletion_);
    seekCompletion_ = nullptr;
    pendingSeek_ = 0;
    dispatch_async(dispatch_get_main_queue(), [completion] { completion(false); });
}

// Only posts the notification; status and playback stay as they are. The block holds the item
// until then.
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
        // Without an error the key is left out of the user info rather than stored as null.
        if (error) info[AVPlayerItemFailedToPlayToEndTimeErrorKey] = error;
        NSNotificationCenter::defaultCenter()->postNotificationName(AVPlayerItemFailedToPlayToEndTimeNotification, self,
                                                                    info);
    });
}

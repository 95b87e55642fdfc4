// A movie as a player plays it: its status, duration, the time played, the
// decoded picture for that time, seeks. Loading (reading the header and
// opening the decoder) runs on a global queue once the item is given to a
// player; decoding then runs on the item's own thread with a bounded queue
// of frames (KVVideoDecoder.h). Notifications are posted on the main thread
// with the item as object; observable keys: "status", "loadedTimeRanges",
// "playbackLikelyToKeepUp".
//
// Bad input ends in the Failed status with an error whose description says
// why (one log line): a missing, empty, truncated or damaged file, an audio-
// only file, a movie over the size limit (refused from its header), a
// connection that drops. A failure after playback began also posts
// AVPlayerItemFailedToPlayToEndTimeNotification.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"
#include "Graphics/CGImage.h"
#include "Media/AVURLAsset.h"
#include "Media/CMTime.h"
#include "Runtime/Runtime.h"

inline const char* const AVPlayerItemDidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";
inline const char* const AVPlayerItemFailedToPlayToEndTimeNotification = "AVPlayerItemFailedToPlayToEndTimeNotification";
inline const char* const AVPlayerItemPlaybackStalledNotification = "AVPlayerItemPlaybackStalledNotification";
inline const char* const AVPlayerItemFailedToPlayToEndTimeErrorKey = "AVPlayerItemFailedToPlayToEndTimeErrorKey";

enum class AVPlayerItemStatus { Unknown = 0, ReadyToPlay = 1, Failed = 2 };

class AVPlayer;
class KVVideoDecoder;

class AVPlayerItem : public NSObject {
    OBJC_CLASS(AVPlayerItem, NSObject)
public:
    static std::shared_ptr<AVPlayerItem> playerItemWithURL(const std::shared_ptr<NSURL>& url);
    static std::shared_ptr<AVPlayerItem> playerItemWithAsset(const std::shared_ptr<AVURLAsset>& asset);
    explicit AVPlayerItem(std::shared_ptr<AVURLAsset> asset);
    ~AVPlayerItem() override;

    const std::shared_ptr<AVURLAsset>& asset() const { return asset_; }
    AVPlayerItemStatus status() const { return status_; }
    const NSErrorPtr& error() const { return error_; }
    // Indefinite until the item is ready.
    CMTime duration() const;
    CMTime currentTime() const;
    // Upright picture size; zero until ready.
    CGSize presentationSize() const { return presentationSize_; }
    // The whole movie once ready (files and the proxy's answers are read on
    // demand), nothing before.
    std::vector<CMTimeRange> loadedTimeRanges() const;
    std::vector<CMTimeRange> seekableTimeRanges() const { return loadedTimeRanges(); }
    bool isPlaybackLikelyToKeepUp() const { return status_ == AVPlayerItemStatus::ReadyToPlay; }
    // Where playing forward stops as at the end; invalid: the end.
    CMTime forwardPlaybackEndTime() const { return forwardEnd_; }
    void setForwardPlaybackEndTime(CMTime time) { forwardEnd_ = time; }
    // Completes pending seeks with finished = false.
    void cancelPendingSeeks();

    // The picture for the current time (nullptr before the first frame).
    const CGImageRef& kvCurrentImage() const { return image_; }
    double kvCurrentSeconds() const;
    // The end of playing forward, in seconds (NaN until ready).
    double kvEndSeconds() const;
    // Frames the decoder has made (tests, benchmarks).
    uint64_t kvDecodedFrames() const;

    // The network or decoder giving up mid-way, as tests steer it.
    void kvPostPlaybackStalled();
    void kvPostFailedToPlayToEnd(NSErrorPtr error);

private:
    friend class AVPlayer;
    void load();
    void adopt(std::unique_ptr<KVVideoDecoder> decoder, KVMediaInfo info, NSErrorPtr error);
    void setStatus(AVPlayerItemStatus status);
    void failDuringPlayback(const std::string& reason);
    // Takes the decoder's picture for the current time; true when it changed.
    bool present();
    void seekTo(double seconds, std::function<void(bool finished)> completion);
    void seekFinished(uint64_t generation);

    std::shared_ptr<AVURLAsset> asset_;
    AVPlayerItemStatus status_ = AVPlayerItemStatus::Unknown;
    NSErrorPtr error_;
    double duration_ = NAN;
    CGSize presentationSize_{};
    CMTime forwardEnd_ = kCMTimeInvalid;
    double position_ = 0;       // seconds played before the current run
    double runStartedAt_ = -1;  // monotonic time of the current run, -1 when not running
    double runRate_ = 1;
    bool loadScheduled_ = false;
    std::unique_ptr<KVVideoDecoder> decoder_;
    CGImageRef image_;
    uint64_t pendingSeek_ = 0;
    std::function<void(bool)> seekCompletion_;
    std::weak_ptr<AVPlayer> player_;
    std::shared_ptr<std::atomic<bool>> cancel_;
};

// An asset as a player plays it: its status, duration and time played. Its
// notifications are posted on the main thread with the item as object.
#pragma once

#include <cmath>
#include <memory>

#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"
#include "Media/AVURLAsset.h"
#include "Runtime/Runtime.h"

inline const char* const AVPlayerItemDidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";
inline const char* const AVPlayerItemFailedToPlayToEndTimeNotification = "AVPlayerItemFailedToPlayToEndTimeNotification";
inline const char* const AVPlayerItemPlaybackStalledNotification = "AVPlayerItemPlaybackStalledNotification";
inline const char* const AVPlayerItemFailedToPlayToEndTimeErrorKey = "AVPlayerItemFailedToPlayToEndTimeErrorKey";

enum class AVPlayerItemStatus { Unknown = 0, ReadyToPlay = 1, Failed = 2 };

class AVPlayer;

class AVPlayerItem : public NSObject {
    OBJC_CLASS(AVPlayerItem, NSObject)
public:
    static std::shared_ptr<AVPlayerItem> playerItemWithURL(const std::shared_ptr<NSURL>& url);
    static std::shared_ptr<AVPlayerItem> playerItemWithAsset(const std::shared_ptr<AVURLAsset>& asset);
    explicit AVPlayerItem(std::shared_ptr<AVURLAsset> asset) : asset_(std::move(asset)) {}

    const std::shared_ptr<AVURLAsset>& asset() const { return asset_; }
    // Observable as "status" (old and new values are AVPlayerItemStatus).
    // Unknown until a player loads the item (queued on the main queue when
    // the item is given to a player), then ReadyToPlay or Failed.
    AVPlayerItemStatus status() const { return status_; }
    const NSErrorPtr& error() const { return error_; }
    // Seconds; NaN until the item is ready.
    double duration() const { return duration_; }
    // Seconds played so far.
    double currentTime() const;

    // Test and system hooks: the network or decoder giving up mid-way.
    void kvPostPlaybackStalled();
    void kvPostFailedToPlayToEnd(NSErrorPtr error);

private:
    friend class AVPlayer;
    void load();
    void setStatus(AVPlayerItemStatus status);
    std::shared_ptr<AVURLAsset> asset_;
    AVPlayerItemStatus status_ = AVPlayerItemStatus::Unknown;
    NSErrorPtr error_;
    double duration_ = NAN;
    double position_ = 0;            // seconds played before the current run
    double runStartedAt_ = -1;       // monotonic time of the current run, -1 when not running
    bool loadScheduled_ = false;
};

// Stand-in for the platform's media playback: a movie file's duration is
// read from its movie header (the "mvhd" box inside "moov" of an ISO base
// media file, as in every MP4); no frames are decoded. A player runs its
// item's timeline on KVClock: it starts once the item is ready, can be
// paused and resumed, and posts the end-of-play notification when the
// duration has elapsed while playing.
//
// Notifications are posted on the main thread with the item as object.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "UIKit/CALayer.h"
#include "Dispatch/Dispatch.h"
#include "Foundation/NSError.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSURL.h"
#include "Runtime/Runtime.h"

inline const char* const AVPlayerItemDidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";
inline const char* const AVPlayerItemFailedToPlayToEndTimeNotification = "AVPlayerItemFailedToPlayToEndTimeNotification";
inline const char* const AVPlayerItemPlaybackStalledNotification = "AVPlayerItemPlaybackStalledNotification";
inline const char* const AVPlayerItemFailedToPlayToEndTimeErrorKey = "AVPlayerItemFailedToPlayToEndTimeErrorKey";

inline const char* const AVFoundationErrorDomain = "AVFoundationErrorDomain";
inline constexpr long AVErrorFileFormatNotRecognized = -11828;
inline constexpr long AVErrorContentIsUnavailable = -11863;

// ------------------------------------------------------------ movie files

// The duration in seconds of a movie file's bytes, read from its movie
// header; nullopt when the bytes are no ISO base media file with one.
std::optional<double> KVMovieDurationOfData(const std::vector<uint8_t>& bytes);
// The bytes of a minimal movie file ("ftyp", then "moov" holding an "mvhd"
// of that duration at a 600 timescale): what the resource builder and tests
// write where a video is needed.
std::vector<uint8_t> KVMovieFileData(double durationSeconds);

class AVURLAsset : public NSObject {
    OBJC_CLASS(AVURLAsset, NSObject)
public:
    static std::shared_ptr<AVURLAsset> URLAssetWithURL(const std::shared_ptr<NSURL>& url);
    explicit AVURLAsset(std::shared_ptr<NSURL> url) : url_(std::move(url)) {}
    const std::shared_ptr<NSURL>& URL() const { return url_; }
    // Reads the file (once): the duration, or nullopt with an error when the
    // file is missing or is not a movie.
    std::optional<double> loadDuration(NSErrorPtr* error = nullptr) const;

private:
    std::shared_ptr<NSURL> url_;
    mutable std::once_flag once_;
    mutable std::optional<double> duration_;
    mutable NSErrorPtr error_;
};

// ------------------------------------------------------------ player item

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

// ------------------------------------------------------------ player

enum class AVPlayerTimeControlStatus { Paused = 0, WaitingToPlayAtSpecifiedRate = 1, Playing = 2 };

class AVPlayer : public NSObject {
    OBJC_CLASS(AVPlayer, NSObject)
public:
    // Takes the item and starts loading it.
    static std::shared_ptr<AVPlayer> playerWithPlayerItem(const std::shared_ptr<AVPlayerItem>& item);
    AVPlayer() = default;
    ~AVPlayer() override;

    const std::shared_ptr<AVPlayerItem>& currentItem() const { return item_; }
    // 1 while playing (or asked to play and waiting for the item), else 0.
    float rate() const { return rate_; }
    AVPlayerTimeControlStatus timeControlStatus() const;
    void play();
    void pause();

private:
    void itemBecameReady();
    void startRun();
    void stopRun();
    void reachedEnd();
    std::shared_ptr<AVPlayerItem> item_;
    float rate_ = 0;
    NSObject::ObservationToken statusToken_ = 0;
    std::shared_ptr<NSTimer> endTimer_;
};

// ------------------------------------------------------------ player layer

inline const char* const AVLayerVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
inline const char* const AVLayerVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";
inline const char* const AVLayerVideoGravityResize = "AVLayerVideoGravityResize";

class AVPlayerLayer : public CALayer {
    OBJC_CLASS(AVPlayerLayer, CALayer)
public:
    static std::shared_ptr<AVPlayerLayer> playerLayerWithPlayer(const std::shared_ptr<AVPlayer>& player);
    const std::shared_ptr<AVPlayer>& player() const { return player_; }
    void setPlayer(std::shared_ptr<AVPlayer> player) { player_ = std::move(player); }
    const std::string& videoGravity() const { return videoGravity_; }
    void setVideoGravity(std::string gravity) { videoGravity_ = std::move(gravity); }

private:
    std::shared_ptr<AVPlayer> player_;
    std::string videoGravity_ = AVLayerVideoGravityResizeAspect;
};

// ------------------------------------------------------------ audio session

inline const char* const AVAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";
inline const char* const AVAudioSessionInterruptionNotification = "AVAudioSessionInterruptionNotification";
inline const char* const AVAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
inline const char* const AVAudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
inline const char* const AVAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
enum AVAudioSessionSetActiveOptions : unsigned { AVAudioSessionSetActiveOptionNotifyOthersOnDeactivation = 1 };

// The process's audio session. Safe from any thread. Its notifications are
// posted by the system (tests call kvPost...) with the session as object.
class AVAudioSession : public NSObject {
    OBJC_CLASS(AVAudioSession, NSObject)
public:
    static std::shared_ptr<AVAudioSession> sharedInstance();

    std::string category() const;
    bool setCategory(const std::string& category, NSErrorPtr* error = nullptr);
    bool isActive() const;
    bool setActive(bool active, unsigned options = 0, NSErrorPtr* error = nullptr);
    // The options of the last deactivation.
    unsigned lastDeactivationOptions() const;

    void kvPostInterruption();
    void kvPostRouteChange();
    void resetForTesting();

private:
    mutable std::mutex mutex_;
    std::string category_ = AVAudioSessionCategorySoloAmbient;
    bool active_ = false;
    unsigned lastDeactivationOptions_ = 0;
};

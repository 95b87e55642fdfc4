// A player runs its item's timeline on KVClock: it starts once the item is
// ready, plays at its rate, pauses and resumes, seeks exactly, and posts the
// end-of-play notification when the timeline reaches the item's end (or its
// forward playback end time). While it plays it takes the decoded picture
// for the current time thirty times a second and hands it to its layers.
// Observable keys: "rate", "timeControlStatus", "muted".
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "Media/AVPlayerItem.h"
#include "Media/CMTime.h"
#include "Runtime/Runtime.h"

enum class AVPlayerTimeControlStatus { Paused = 0, WaitingToPlayAtSpecifiedRate = 1, Playing = 2 };

class AVPlayerLayer;

class AVPlayer : public NSObject {
    OBJC_CLASS(AVPlayer, NSObject)
public:
    using TimeObserverToken = uint64_t;

    // Takes the item and starts loading it.
    static std::shared_ptr<AVPlayer> playerWithPlayerItem(const std::shared_ptr<AVPlayerItem>& item);
    // A player without an item.
    static std::shared_ptr<AVPlayer> player();
    AVPlayer() = default;
    ~AVPlayer() override;

    const std::shared_ptr<AVPlayerItem>& currentItem() const { return item_; }
    void replaceCurrentItemWithPlayerItem(const std::shared_ptr<AVPlayerItem>& item);
    float rate() const { return rate_; }
    void setRate(float rate);
    AVPlayerTimeControlStatus timeControlStatus() const;
    void play() { setRate(1); }
    void pause() { setRate(0); }
    bool isMuted() const { return muted_; }
    void setMuted(bool muted);
    CMTime currentTime() const;

    // Seeks the current item; the completion runs on the main queue with
    // finished = false when a later seek or a failure overtook it.
    // Tolerances are accepted; seeks always land exactly.
    void seekToTime(CMTime time, std::function<void(bool finished)> completion = nullptr);
    void seekToTimeToleranceBeforeToleranceAfter(CMTime time, CMTime before, CMTime after,
                                                 std::function<void(bool finished)> completion = nullptr);
    void cancelPendingPrerolls() {}

    // The block runs on the main queue every `interval` while playing, and
    // when playback starts or stops or the time jumps.
    TimeObserverToken addPeriodicTimeObserverForInterval(CMTime interval, std::function<void(CMTime time)> block);
    void removeTimeObserver(TimeObserverToken token);

private:
    friend class AVPlayerItem;
    friend class AVPlayerLayer;
    struct TimeObserver {
        TimeObserverToken token;
        double interval;
        std::function<void(CMTime)> block;
        std::shared_ptr<NSTimer> timer;
    };
    void attach(const std::shared_ptr<AVPlayerItem>& item);
    void detach();
    void itemStatusChanged();
    void startRun();
    void stopRun();
    void reachedEnd();
    void tick();
    void showFrame();
    void notifyTimeObservers();
    void startObserverTimers();
    void stopObserverTimers();
    void updateTimeControlStatus();
    void addLayer(const std::shared_ptr<AVPlayerLayer>& layer);
    void removeLayer(const AVPlayerLayer* layer);

    std::shared_ptr<AVPlayerItem> item_;
    float rate_ = 0;
    bool muted_ = false;
    AVPlayerTimeControlStatus shownStatus_ = AVPlayerTimeControlStatus::Paused;
    NSObject::ObservationToken statusToken_ = 0;
    std::shared_ptr<NSTimer> endTimer_;
    std::shared_ptr<NSTimer> frameTimer_;
    std::vector<TimeObserver> timeObservers_;
    TimeObserverToken nextObserver_ = 0;
    std::vector<std::weak_ptr<AVPlayerLayer>> layers_;
};

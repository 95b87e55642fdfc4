// Looping, a playing flag and callbacks for a player, through a binder the
// player keeps (as an associated object) and that holds the player weakly,
// so the pair forms no cycle.
//
// The binder watches the end and failure notifications of the item the
// player holds when the binder is made (a later item is not watched), and
// the player's time-control status from its value at that moment, repeated
// values dropped. A looping player that reaches its end goes back to the
// very start (time zero, exactly) and plays on; the finished callback runs
// at every end, looping or not.
#pragma once

#include <functional>
#include <memory>

#include "Media/AVPlayer.h"

class AVPlayerBinder : public NSObject {
    OBJC_CLASS(AVPlayerBinder, NSObject)
public:
    // The binder observing that player.
    static std::shared_ptr<AVPlayerBinder> initWithPlayer(const std::shared_ptr<AVPlayer>& player);
    ~AVPlayerBinder() override;

    std::shared_ptr<AVPlayer> player() const { return player_.lock(); }
    bool loop() const { return loop_; }
    void setLoop(bool loop) { loop_ = loop; }
    // True exactly while the player's time-control status is playing.
    bool playing() const { return playing_; }
    std::function<void()> playbackFinishedCallBack;
    std::function<void()> playFailedCallBack;
    std::function<void(long status)> statusChangedCallBack;

    void playbackFinished();
    void playFailed();

private:
    void statusChanged(long status);
    std::weak_ptr<AVPlayer> player_;
    std::weak_ptr<AVPlayerItem> item_;
    bool loop_ = false;
    bool playing_ = false;
    long lastStatus_ = -1;
    NSObject::ObservationToken statusToken_ = 0;
    std::shared_ptr<NSObject> notificationToken_;
};

// The player's binder, made on first use.
std::shared_ptr<AVPlayerBinder> binder(const std::shared_ptr<AVPlayer>& player);
void setBinder(const std::shared_ptr<AVPlayer>& player, const std::shared_ptr<AVPlayerBinder>& binder);
void setLoop(const std::shared_ptr<AVPlayer>& player, bool loop);
bool isLoop(const std::shared_ptr<AVPlayer>& player);
bool isPlaying(const std::shared_ptr<AVPlayer>& player);
void registerPlayEndCallBack(const std::shared_ptr<AVPlayer>& player, std::function<void()> callback);
void registerPlayFailedCallBack(const std::shared_ptr<AVPlayer>& player, std::function<void()> callback);
void registerStatusChangedCallback(const std::shared_ptr<AVPlayer>& player, std::function<void(long status)> callback);
// Stops all pending work of the player: pauses it, cancels its item's seeks
// and its asset's loading, and its prerolls.
void cancelSafely(const std::shared_ptr<AVPlayer>& player);

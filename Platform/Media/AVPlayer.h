// A player runs its item's timeline on KVClock: it starts once the item is
// ready, can be paused and resumed, and posts the end-of-play notification
// when the duration has elapsed while playing.
#pragma once

#include <memory>

#include "Dispatch/Dispatch.h"
#include "Media/AVPlayerItem.h"
#include "Runtime/Runtime.h"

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

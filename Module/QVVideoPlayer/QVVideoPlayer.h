// A self-contained view that plays one video over its whole frame through
// the caching proxy (QVVideoCacheManager): playback starts by itself once the
// video is ready, a tap toggles play and pause, a thin slider at the bottom
// shows and sets the position, and a small label above it the elapsed and
// total time, updated five times a second. The video pauses when the app
// goes to the background and plays each time the app becomes active.
//
// Rules beyond the plain description, each mending a fault:
//   - A video that failed stays paused with its indicator when the app
//     becomes active (there is nothing to play).
//   - Letting go of the slider before the video is ready seeks nowhere (there
//     is no duration to take a fraction of); the slider simply lets go.
//   - A video that fails, or an address that is missing or not a URL, shows
//     the paused state with the indicator and logs the error; end of play of
//     a failed video pauses without seeking.
//   - A video played through the proxy that fails is removed from its cache:
//     a copy the player cannot read (bytes an origin sent in place of the
//     video) would otherwise fail every later play of that address.
// Made in two steps (initWithFrameURLString): its observers hold it weakly.
#pragma once

#include <memory>
#include <string>

#include "Media/AVPlayer.h"
#include "Media/AVPlayerItem.h"
#include "Media/AVPlayerLayer.h"
#include "QVVideoPlayer/QVVideoSlider.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

class QVVideoPlayer : public UIView {
    OBJC_CLASS(QVVideoPlayer, UIView)
public:
    static std::shared_ptr<QVVideoPlayer> initWithFrameURLString(CGRect frame, const std::string& urlString);
    explicit QVVideoPlayer(CGRect frame) : UIView(frame) {}
    ~QVVideoPlayer() override;

    const std::shared_ptr<NSURL>& URL() const { return url_; }
    const std::shared_ptr<AVPlayerItem>& playerItem() const { return playerItem_; }
    const std::shared_ptr<AVPlayer>& avPlayer() const { return avPlayer_; }
    const std::shared_ptr<AVPlayerLayer>& playerLayer() const { return playerLayer_; }
    const std::shared_ptr<UIImageView>& playButton() const { return playButton_; }
    const std::shared_ptr<UILabel>& playTimeLabel() const { return playTimeLabel_; }
    const std::shared_ptr<QVVideoSlider>& slider() const { return slider_; }
    bool isPlaying() const { return playing_; }
    bool isDragging() const { return dragging_; }
    bool isAudioInterruptedBySession() const { return isAudioInterruptedBySession_; }

    void play();
    void startPlay() { play(); }
    void pause();
    void clicked();
    void videoPlayEnd();
    void resetPlay();
    void endPlay();
    // The item's duration once it is ready to play, else the invalid time.
    CMTime duration() const;
    static std::string toHHMMSS(unsigned long seconds);

    void sliderSliderTouchDown();
    void sliderValueChanged();
    void updateProgress();
    void videoEnterBackground();
    void videoBecomeActive();

    // The picture of a video at time 0, upright.
    static std::shared_ptr<UIImage> getLocationVideoPreViewImage(const std::shared_ptr<NSURL>& url);

    void layoutSubviews() override;

private:
    void build();
    void itemStatusChanged();
    void periodicUpdate();
    void showTime(double current, double total);
    void hidePlayButton();
    void showPlayButton();

    std::shared_ptr<NSURL> url_;
    std::shared_ptr<NSURL> originURL_;  // the video's own address
    std::shared_ptr<AVPlayerItem> playerItem_;
    std::shared_ptr<AVPlayer> avPlayer_;
    std::shared_ptr<AVPlayerLayer> playerLayer_;
    std::shared_ptr<UIImageView> playButton_;
    std::shared_ptr<UILabel> playTimeLabel_;
    std::shared_ptr<QVVideoSlider> slider_;
    bool playing_ = false;
    bool dragging_ = false;
    bool isAudioInterruptedBySession_ = false;
    NSObject::ObservationToken statusObservation_ = 0;
    AVPlayer::TimeObserverToken timeObserver_ = 0;
    std::shared_ptr<NSObject> notificationToken_;
};

// The one video view of the media screens: plays a video from a URL string in
// a player layer that fills the view, shows a placeholder picture until the
// item is ready, a spinner while playback cannot keep up, and reports rate,
// mute, item status, buffering, progress and pauses to its delegate. It
// pauses itself when the app resigns active (reason 1) and reports the end of
// the video (reason 2) without pausing; "JQBasePlayerViewToPauseNotification"
// pauses it with the user info's "reason", and
// "JQBasePlayerViewMakeScreenshotNotification" freezes the current frame
// over the video for 0.1 s.
//
// The player is made on the first play or mute change and kept across
// videos (a failed one is replaced); only the item changes with the URL.
// Made in two steps (create()): its observations hold it weakly. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "JQUI/Feedback/OVKSNBActivityIndicatorView.h"
#include "JQUI/Media/JQPlayerItem.h"
#include "Media/AVAssetImageGenerator.h"
#include "Media/AVPlayer.h"
#include "Media/AVPlayerLayer.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIView.h"

inline const char* const JQBasePlayerViewToPauseNotification = "JQBasePlayerViewToPauseNotification";
inline const char* const JQBasePlayerViewMakeScreenshotNotification = "JQBasePlayerViewMakeScreenshotNotification";

class JQBasePlayerView;

// Every method is optional: the defaults do nothing.
class JQBasePlayerViewDelegate {
public:
    virtual ~JQBasePlayerViewDelegate() = default;
    virtual void playerViewPlayerRateChanged(JQBasePlayerView& view, float rate) {}
    virtual void playerViewPlayerMuteStateChanged(JQBasePlayerView& view, bool muted) {}
    virtual void playerViewStatusChanged(JQBasePlayerView& view, long status) {}
    virtual void playerViewLoadedTimeRatioChanged(JQBasePlayerView& view, double ratio) {}
    virtual void playerViewPlaybackLikelyToKeepUpChanged(JQBasePlayerView& view, bool likely) {}
    virtual void playerViewPlayProgressChanged(JQBasePlayerView& view, double progress, double currentSeconds,
                                               double totalDuration) {}
    virtual void playerViewPausedForReason(JQBasePlayerView& view, unsigned long reason) {}
};

class JQBasePlayerView : public UIView, public JQPlayerItemDelegate {
    OBJC_CLASS(JQBasePlayerView, UIView)
public:
    static std::shared_ptr<JQBasePlayerView> create(CGRect frame);
    explicit JQBasePlayerView(CGRect frame);
    ~JQBasePlayerView() override;

    std::shared_ptr<JQBasePlayerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<JQBasePlayerViewDelegate>& d) { delegate_ = d; }

    const std::shared_ptr<AVPlayer>& player() const { return player_; }
    const std::shared_ptr<JQPlayerItem>& playerItem() const { return playerItem_; }
    const std::string& currentVideoUrl() const { return currentVideoUrl_; }
    const std::shared_ptr<AVPlayerLayer>& playerLayer() const { return playerLayer_; }
    const std::shared_ptr<UIImageView>& placeHolderImageView() const { return placeHolderImageView_; }
    const std::shared_ptr<UIImageView>& currentFrameImageView() const { return currentFrameImageView_; }
    const std::shared_ptr<OVKSNBActivityIndicatorView>& loadingIndicator() const { return loadingIndicator_; }
    const std::string& audioSessionCategory() const { return audioSessionCategory_; }

    void playVideoWithUrlString(const std::string& url);
    void playVideoWithUrlStringStartTime(const std::string& url, CMTime startTime);
    void playVideoWithStartTime(CMTime startTime);
    void seekToTime(CMTime time);
    void seekToTimeToleranceBeforeToleranceAfter(CMTime time, CMTime before, CMTime after);
    void pause();
    void resume();
    void playFromBeginning();
    void pauseWithReason(unsigned long reason);
    void reset();

    void setPlaceHolderImageUrl(const std::string& url);
    void setPlaceHolderImage(const std::shared_ptr<UIImage>& image);
    float rate() const { return player_ ? player_->rate() : 0; }
    bool muted() const { return player_ && player_->isMuted(); }
    void setMuted(bool muted);
    CMTime observerInterval() const { return observerInterval_; }
    // At least 1/30 s; applies to players made afterwards.
    void setObserverInterval(CMTime interval);
    void setForwardPlaybackEndTime(CMTime time);
    CMTime currentTime() const;
    std::string videoGravity() const { return playerLayer_->videoGravity(); }
    void setVideoGravity(const std::string& gravity) { playerLayer_->setVideoGravity(gravity); }

    std::shared_ptr<UIImage> generateCurrentFrameImage();
    void generateCurrentFrameImageWihtCompletionHandler(std::function<void(std::shared_ptr<UIImage>)> handler);

    void createPlayerIfNecessary();
    void addObserver();
    void loadSubviews();
    void layoutSubviews() override;

    // JQPlayerItemDelegate
    void playerItemStatusChanged(JQPlayerItem& item, long status) override;
    void playerItemLoadedTimeRatioChanged(JQPlayerItem& item, double ratio) override;
    void playerItemPlaybackLikelyToKeepUpChanged(JQPlayerItem& item, bool likely) override;
    void playerItemDidPlayToEnd(JQPlayerItem& item) override;

private:
    void setUp();
    void playUrl(const std::string& url, std::optional<CMTime> startTime);
    void makeScreenshot();
    // A generator for the current item's exact, upright frames; nullptr without one.
    std::shared_ptr<AVAssetImageGenerator> currentFrameGenerator() const;
    void applyAudioCategory(const std::string& category);
    // The view as the item's delegate, sharing the view's lifetime.
    std::shared_ptr<JQPlayerItemDelegate> selfAsItemDelegate();

    std::weak_ptr<JQBasePlayerViewDelegate> delegate_;
    std::shared_ptr<AVPlayer> player_;
    std::shared_ptr<JQPlayerItem> playerItem_;
    std::string currentVideoUrl_;
    std::shared_ptr<AVPlayerLayer> playerLayer_;
    std::shared_ptr<UIImageView> placeHolderImageView_;
    std::shared_ptr<UIImageView> currentFrameImageView_;
    std::shared_ptr<OVKSNBActivityIndicatorView> loadingIndicator_;
    std::string audioSessionCategory_;
    CMTime observerInterval_ = CMTimeMake(1, 1);
    AVPlayer::TimeObserverToken timeObserver_ = 0;
    std::vector<std::pair<NSObject*, NSObject::ObservationToken>> layerObservations_;
    NSObject::ObservationToken rateObservation_ = 0, mutedObservation_ = 0;
    std::shared_ptr<NSObject> notificationToken_;
};

/*
 * Builds a player view around one item and keeps its controls in step with playback. The item's
 * status drives the start: ready begins playing, failed or unknown ends in the paused state. While
 * playing, the periodic observer moves the slider and the time label; while dragging_ is set the
 * direction turns round, with the slider driving the label and, on release, a seek. Playback
 * commands go through play and pause, which keep playing_ and the indicator together. Instances
 * must come from initWithFrameURLString, because build needs an object already owned by a
 * shared_ptr.
 */
#include "QVVideoPlayer/QVVideoPlayer.h"

#include <cmath>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSNotificationCenter.h"
#include "Graphics/NSMutableAttributedString.h"
#include "Graphics/UIFont.h"
#include "JQPlatform/JQPlatformAppDelegate.h"
#include "JQUI/Views/UIView+JQActionHandler.h"
#include "Media/AVAssetImageGenerator.h"
#include "Media/AVAudioSession.h"
#include "QVLog/QVLogger.h"
#include "QVVideoPlayer/QVVideoCacheManager.h"
#include "QVVideoPlayer/QVVideoPlayerImages.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIWindow.h"

// The slider calls its targets by these selector names, so they must match the strings given to
// addTarget in build, colons included.
OBJC_REGISTER(QVVideoPlayer, [](objc::Class* c) {
    c->addMethod("sliderSliderTouchDown:", &QVVideoPlayer::sliderSliderTouchDown);
    c->addMethod("sliderValueChanged:", &QVVideoPlayer::sliderValueChanged);
    c->addMethod("updateProgress:", &QVVideoPlayer::updateProgress);
});

namespace {

constexpr const char* kModule = "QVVideoPlayer";

// Asks the app's window because the player is not yet in any window when build runs. Each missing
// link in the chain, or a system before iOS 11, gives 0.
CGFloat appWindowBottomInset() {
    if (std::atoi(UIDevice::currentDevice()->systemVersion().c_str()) < 11) return 0;
    auto app = UIApplication::sharedApplication();
    auto delegate = app ? std::dynamic_pointer_cast<JQPlatformAppDelegate>(app->delegate()) : nullptr;
    auto window = delegate ? delegate->window() : nullptr;
    return window ? window->safeAreaInsets().bottom : 0;
}

}  // namespace

std::shared_ptr<QVVideoPlayer> QVVideoPlayer::initWithFrameURLString(CGRect frame, const std::string& urlString) {
    auto player = std::make_shared<QVVideoPlayer>(frame);
    auto url = urlString.empty() ? nullptr : NSURL::URLWithString(urlString);
    if (url) {
        player->originURL_ = url;
        // url_ is the address the item loads; originURL_ stays as the key for removing the cached
        // copy if playback fails.
        player->url_ = QVVideoCacheManager::proxyURLWithOriginalURL(url);
    } else {
        QVLog(5, kModule, "视频地址无效: %s", urlString.c_str());
    }
    // Runs for a bad address too, with url_ null, so the controls exist and the members that other
    // methods use without a check are set.
    player->build();
    return player;
}

// The tokens are tested because an object destroyed before build has none. The last step gives
// back the audio session if this view took it.
QVVideoPlayer::~QVVideoPlayer() {
    if (notificationToken_) NSNotificationCenter::defaultCenter()->removeObserver(notificationToken_);
    if (playerItem_ && statusObservation_) playerItem_->removeObserver(statusObservation_);
    if (avPlayer_ && timeObserver_) avPlayer_->removeTimeObserver(timeObserver_);
    endPlay();
}

void QVVideoPlayer::build() {
    const CGSize size = bounds().size;
    // 1. The slider, fixed at the bottom (higher on screens with a home indicator).
    const CGFloat top = appWindowBottomInset() > 0 ? size.height - 60 : size.height - 40;
    slider_ = std::make_shared<QVVideoSlider>(CGRectMake(20, top, size.width - 40, 15));
    slider_->setThumbImage(QVVideoSlider::clearThumbImage(), UIControlStateNormal);
    slider_->setThumbImage(QVVideoPlayerImageNamed("img_anniu"), UIControlStateHighlighted);
    slider_->setMinimumTrackImage(QVVideoSlider::faintTrackImage(), UIControlStateNormal);
    slider_->setMaximumTrackTintColor(UIColor::whiteColor().colorWithAlphaComponent(0.05));
    slider_->setValue(0);
    const auto self = shared_from_this();
    slider_->addTarget(self, "sliderSliderTouchDown:", UIControlEventTouchDown);
    slider_->addTarget(self, "sliderValueChanged:", UIControlEventValueChanged);
    // Covers the ways a touch can end. If one were left out, dragging_ would stay true after it
    // and periodicUpdate would stop moving the slider.
    slider_->addTarget(self, "updateProgress:",
                       UIControlEventTouchUpInside | UIControlEventTouchUpOutside | UIControlEventTouchCancel);
    addSubview(slider_);

    // 2. Item, player and layer under everything.
    playerItem_ = AVPlayerItem::playerItemWithURL(url_);
    avPlayer_ = AVPlayer::playerWithPlayerItem(playerItem_);
    playerLayer_ = AVPlayerLayer::playerLayerWithPlayer(avPlayer_);
    playerLayer_->setFrame(bounds());
    layer()->insertSublayer(playerLayer_, 0);

    // 3. The play indicator and the time label.
    playButton_ = std::make_shared<UIImageView>(QVVideoPlayerImageNamed("play_button"));
    // The indicator only shows the state; touches on it fall through to the player view, whose tap
    // action does the work.
    playButton_->setUserInteractionEnabled(false);
    addSubview(playButton_);
    playTimeLabel_ = std::make_shared<UILabel>();
    playTimeLabel_->setTextAlignment(NSTextAlignmentCenter);
    playTimeLabel_->setText("00:00 / 00:00");
    addSubview(playTimeLabel_);

    // 4. Observations, holding the view weakly.
    std::weak_ptr<QVVideoPlayer> weakSelf = self_as<QVVideoPlayer>();
    // One plain object stands as observer for the three notifications below, so a single
    // removeObserver call in the destructor drops them together.
    notificationToken_ = std::make_shared<NSObject>();
    auto center = NSNotificationCenter::defaultCenter();
    // Limited to this item, so another video reaching its end does not rewind this one.
    center->addObserver(
        notificationToken_,
        [weakSelf](const NSNotification&) {
            if (auto s = weakSelf.lock()) s->videoPlayEnd();
        },
        AVPlayerItemDidPlayToEndTimeNotification, playerItem_);
    center->addObserver(
        notificationToken_,
        [weakSelf](const NSNotification&) {
            if (auto s = weakSelf.lock()) s->videoEnterBackground();
        },
        UIApplicationDidEnterBackgroundNotification, nullptr);
    center->addObserver(
        notificationToken_,
        [weakSelf](const NSNotification&) {
            if (auto s = weakSelf.lock()) s->videoBecomeActive();
        },
        UIApplicationDidBecomeActiveNotification, nullptr);
    statusObservation_ = playerItem_->addObserverForKeyPath("status", [weakSelf](NSObject&, const objc::KeyValueChange&) {
        if (auto s = weakSelf.lock()) s->itemStatusChanged();
    });

    // 5. Position and time five times a second.
    timeObserver_ = avPlayer_->addPeriodicTimeObserverForInterval(CMTimeMake(1, 5), [weakSelf](CMTime) {
        if (auto s = weakSelf.lock()) s->periodicUpdate();
    });

    // 6. The shared audio session, taken off the main thread.
    if (!isAudioInterruptedBySession_) {
        // Records that this view has asked for the session, which is what lets endPlay release it
        // exactly once. The block captures nothing of the view, so it may run after the view is
        // gone.
        isAudioInterruptedBySession_ = true;
        dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT), [] {
            auto session = AVAudioSession::sharedInstance();
            session->setCategory(AVAudioSessionCategoryPlayback);
            session->setActive(true);
        });
    }

    // 7. A tap anywhere plays or pauses.
    addTapActionWithBlock(self_as<UIView>(), [weakSelf](UIGestureRecognizer&) {
        if (auto s = weakSelf.lock()) s->clicked();
    });
}

// The label is sized to its text before it is centred, and it sits 4 points above the slider.
// showTime requests this pass after each text change because the width may differ.
void QVVideoPlayer::layoutSubviews() {
    UIView::layoutSubviews();
    const CGPoint centre = CGPointMake(bounds().size.width / 2, bounds().size.height / 2);
    playButton_->setFrame(CGRectMake(centre.x - 24, centre.y - 24, 48, 48));
    playTimeLabel_->sizeToFit();
    CGRect label = playTimeLabel_->frame();
    label.origin.x = centre.x - label.size.width / 2;
    label.origin.y = slider_->frame().origin.y - 4 - label.size.height;
    playTimeLabel_->setFrame(label);
    playerLayer_->layoutVideo();
}

void QVVideoPlayer::itemStatusChanged() {
    switch (playerItem_->status()) {
        case AVPlayerItemStatus::ReadyToPlay:
            QVLog(3, kModule, "视频准备播放");
            startPlay();
            break;
        case AVPlayerItemStatus::Failed:
            QVLog(5, kModule, "视频播放错误");
            // The comparison is of pointers: if the proxy handed back the original URL object, the
            // video was not played through the cache and there is nothing to remove. This comes
            // before videoPlayEnd, which only resets the controls.
            if (originURL_ && url_ != originURL_) QVVideoCacheManager::removeCachedVideo(originURL_);
            videoPlayEnd();
            break;
        case AVPlayerItemStatus::Unknown:
            QVLog(5, kModule, "视频状态未知");
            videoPlayEnd();
            break;
    }
}

// playing_ records what was asked for, not whether pictures are moving. A call before the item is
// ready already counts as playing, so the next tap pauses.
void QVVideoPlayer::play() {
    avPlayer_->play();
    playing_ = true;
    hidePlayButton();
}

void QVVideoPlayer::pause() {
    avPlayer_->pause();
    playing_ = false;
    showPlayButton();
}

void QVVideoPlayer::clicked() {
    if (playing_) pause();
    else play();
}

// Returns to the first frame when the video ends. The zero tolerances ask for exactly time 0
// rather than a nearby frame, and the controls switch to paused only once the seek has completed.
void QVVideoPlayer::videoPlayEnd() {
    if (playerItem_->status() != AVPlayerItemStatus::ReadyToPlay) {
        // Nothing to seek in: a failed video just stops, indicator shown.
        pause();
        return;
    }
    std::weak_ptr<QVVideoPlayer> weakSelf = self_as<QVVideoPlayer>();
    avPlayer_->seekToTimeToleranceBeforeToleranceAfter(kCMTimeZero, kCMTimeZero, kCMTimeZero, [weakSelf](bool) {
        auto self = weakSelf.lock();
        if (!self) return;
        self->resetPlay();
        QVLog(3, kModule, "视频播放完毕");
    });
}

void QVVideoPlayer::resetPlay() {
    pause();
    avPlayer_->seekToTimeToleranceBeforeToleranceAfter(kCMTimeZero, kCMTimeZero, kCMTimeZero);
}

// Clearing the flag first makes a repeated call harmless, for instance an explicit one followed by
// the destructor's. The option tells other apps that they may resume their own audio.
void QVVideoPlayer::endPlay() {
    if (!isAudioInterruptedBySession_) return;
    isAudioInterruptedBySession_ = false;
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT), [] {
        AVAudioSession::sharedInstance()->setActive(false, AVAudioSessionSetActiveOptionNotifyOthersOnDeactivation);
    });
}

// The invalid time is not numeric, so the callers' single CMTIME_IS_NUMERIC test covers an item
// that is not ready as well as a stream of indefinite length.
CMTime QVVideoPlayer::duration() const {
    if (!playerItem_ || playerItem_->status() != AVPlayerItemStatus::ReadyToPlay) return kCMTimeInvalid;
    return playerItem_->duration();
}

// Gives minutes and seconds only, and the minutes run past 59: 75 becomes "01:15" and 3725 becomes
// "62:05".
std::string QVVideoPlayer::toHHMMSS(unsigned long seconds) {
    char text[48];
    std::snprintf(text, sizeof text, "%02ld:%02ld", static_cast<long>(seconds / 60), static_cast<long>(seconds % 60));
    return text;
}

void QVVideoPlayer::showTime(double current, double total) {
    // Casting a NaN, infinite or negative double to an unsigned integer is undefined, so these
    // become 0 first. Fractions are cut off: 59.9 shows as 59.
    const auto whole = [](double s) { return static_cast<unsigned long>(std::isfinite(s) && s > 0 ? s : 0); };
    const std::string elapsed = toHHMMSS(whole(current));
    const std::string text = elapsed + " / " + toHHMMSS(whole(total));
    NSAttributes all;
    all.font = UIFont::systemFontOfSize(11);
    all.foregroundColor = UIColor::whiteColor();
    NSMutableAttributedString attributed(NSAttributedString(text, all));
    NSAttributes faint;
    faint.foregroundColor = UIColor::whiteColor().colorWithAlphaComponent(0.6);
    // ASCII only: bytes and UTF-16 units agree.
    attributed.addAttributes(faint, NSRange{elapsed.size() + 1, text.size() - elapsed.size() - 1});
    playTimeLabel_->setAttributedText(attributed);
    setNeedsLayout();
}

void QVVideoPlayer::periodicUpdate() {
    const CMTime total = duration();
    // During a drag the slider belongs to the finger; an update here would pull it back to the
    // playing position.
    if (!CMTIME_IS_NUMERIC(total) || dragging_) return;
    const double seconds = CMTimeGetSeconds(total);
    // Written as a negation so that NaN is rejected along with zero, either of which would spoil
    // the division below. At 30 of 120 seconds the slider is set to 0.25.
    if (!(seconds > 0)) return;
    const double current = CMTimeGetSeconds(avPlayer_->currentTime());
    slider_->setValue(static_cast<float>(current / seconds), true);
    showTime(current, seconds);
}

void QVVideoPlayer::sliderSliderTouchDown() { dragging_ = true; }

// Previews the time without seeking: at 0.25 of a 120-second video the label reads "00:30" while
// playback goes on where it was.
void QVVideoPlayer::sliderValueChanged() {
    const CMTime total = duration();
    if (!CMTIME_IS_NUMERIC(total)) return;
    const double seconds = CMTimeGetSeconds(total);
    showTime(seconds * slider_->value(), seconds);
}

void QVVideoPlayer::updateProgress() {
    const CMTime total = duration();
    if (!CMTIME_IS_NUMERIC(total)) {
        // Not ready: there is no position to go to.
        dragging_ = false;
        return;
    }
    const double target = CMTimeGetSeconds(total) * slider_->value();
    std::weak_ptr<QVVideoPlayer> weakSelf = self_as<QVVideoPlayer>();
    // dragging_ is cleared only when the seek completes. Clearing it at once would let a periodic
    // update put the slider back at the old position for a moment. The billionth-of-a-second
    // timescale keeps the fraction precise.
    avPlayer_->seekToTimeToleranceBeforeToleranceAfter(CMTimeMakeWithSeconds(target, 1000000000), kCMTimeZero,
                                                       kCMTimeZero, [weakSelf](bool) {
                                                           if (auto self = weakSelf.lock()) self->dragging_ = false;
                                                       });
}

void QVVideoPlayer::videoEnterBackground() {
    pause();
}

void QVVideoPlayer::videoBecomeActive() {
    // A failed video has nothing to play: it keeps its paused state and
    // indicator rather than showing as playing.
    if (playerItem_->status() == AVPlayerItemStatus::Failed) return;
    // Whether the user had paused before leaving is not considered; playback starts in either
    // case.
    play();
}

void QVVideoPlayer::hidePlayButton() {
    // The animation block holds the button itself rather than this view, so it stays valid if the
    // view goes away during the fade.
    auto button = playButton_;
    UIView::animateWithDuration(0.1, [button] { button->setAlpha(0); });
}

void QVVideoPlayer::showPlayButton() {
    auto button = playButton_;
    UIView::animateWithDuration(0.1, [button] { button->setAlpha(1); });
}

// Works without a player instance and reads the frame within the call, so the caller waits for it.
// The transform turns a video recorded sideways upright; if no frame can be read the result is
// null.
std::shared_ptr<UIImage> QVVideoPlayer::getLocationVideoPreViewImage(const std::shared_ptr<NSURL>& url) {
    auto generator = AVAssetImageGenerator::assetImageGeneratorWithAsset(AVURLAsset::URLAssetWithURL(url));
    generator->setAppliesPreferredTrackTransform(true);
    CGImageRef frame = generator->copyCGImageAtTime(CMTimeMake(0, 600), nullptr, nullptr);
    return frame ? UIImage::imageWithCGImage(frame) : nullptr;
}

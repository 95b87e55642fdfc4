/*
 * Shows one video at a time in a player layer, with a placeholder, a spinner and a brief still
 * frame above it, and reports progress, rate, mute state and pauses to a delegate. A play call
 * makes the player when needed, wraps the address in a JQPlayerItem and puts it into the player;
 * the item then reports back through the playerItem methods at the end. The player outlives its
 * items, so its observers are bound to the player and move only when it is replaced.
 * currentVideoUrl_ decides between resuming and loading.
 */
#include "JQUI/Media/JQBasePlayerView.h"

#include <algorithm>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSNotificationCenter.h"
#include "JQFoundation/NSString+JQURL.h"
#include "JQLog/JQLog.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Media/AVAssetImageGenerator+JQFrames.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "Media/AVAssetImageGenerator.h"
#include "Media/AVAudioSession.h"
#include "UIKit/UIApplication.h"

OBJC_REGISTER(JQBasePlayerView);

namespace {

void setSpinnerHidden(const std::shared_ptr<OVKSNBActivityIndicatorView>& spinner, bool hidden) {
    spinner->setHidden(hidden);
    // The spinner turns exactly while it is shown.
    if (hidden) spinner->stopAnimating();
    else spinner->startAnimating();
}

}  // namespace

std::shared_ptr<JQBasePlayerView> JQBasePlayerView::create(CGRect frame) {
    auto view = std::make_shared<JQBasePlayerView>(frame);
    // setUp calls shared_from_this, which works only once a shared_ptr owns the view. That is why
    // it cannot run in the constructor, and why views should be made through create.
    view->setUp();
    return view;
}

JQBasePlayerView::JQBasePlayerView(CGRect frame) : UIView(frame) {}

void JQBasePlayerView::setUp() {
    const auto background =
        JQStyleSpec::colorWithColorCode(JQStyleConfiguration::sharedInstance()->blackmask());
    if (background) setBackgroundColor(*background);
    setClipsToBounds(true);
    loadSubviews();

    std::weak_ptr<JQBasePlayerView> weakSelf = std::static_pointer_cast<JQBasePlayerView>(shared_from_this());
    // The layer shows only once it has a picture; the placeholder follows the gravity.
    const auto readyToken = playerLayer_->addObserverForKeyPath("readyForDisplay", [weakSelf](NSObject&, const auto&) {
        if (auto self = weakSelf.lock()) self->playerLayer_->setHidden(!self->playerLayer_->isReadyForDisplay());
    });
    const auto gravityToken = playerLayer_->addObserverForKeyPath("videoGravity", [weakSelf](NSObject&, const auto&) {
        if (auto self = weakSelf.lock())
            self->placeHolderImageView_->setContentMode(self->playerLayer_->videoGravity() == AVLayerVideoGravityResizeAspect
                                                            ? UIViewContentMode::ScaleAspectFit
                                                            : UIViewContentMode::ScaleAspectFill);
    });
    // The raw pointers stay valid for the destructor, because its body runs before the members are
    // released.
    layerObservations_ = {{playerLayer_.get(), readyToken}, {playerLayer_.get(), gravityToken}};
    // The observers above report changes, so the state at the start has to be set by hand.
    playerLayer_->setHidden(!playerLayer_->isReadyForDisplay());  // the starting values
    placeHolderImageView_->setContentMode(UIViewContentMode::ScaleAspectFit);
    setSpinnerHidden(loadingIndicator_, true);

    notificationToken_ = std::make_shared<NSObject>();
    auto center = NSNotificationCenter::defaultCenter();
    // A null object means any sender, so one post reaches every live player view. The same holds
    // for the two registrations below.
    center->addObserver(
        notificationToken_,
        [weakSelf](const NSNotification&) {
            if (auto self = weakSelf.lock()) self->makeScreenshot();
        },
        JQBasePlayerViewMakeScreenshotNotification, nullptr);
    center->addObserver(
        notificationToken_,
        [weakSelf](const NSNotification&) {
            if (auto self = weakSelf.lock()) self->pauseWithReason(1);
        },
        UIApplicationWillResignActiveNotification, nullptr);
    center->addObserver(
        notificationToken_,
        [weakSelf](const NSNotification& n) {
            auto self = weakSelf.lock();
            if (!self) return;
            // any_cast matches the exact type, so a reason posted as int would not be found as
            // long; hence the three attempts. A missing or differently typed reason counts as 0.
            unsigned long reason = 0;
            auto it = n.userInfo.find("reason");
            if (it != n.userInfo.end()) {
                if (const auto* v = std::any_cast<long>(&it->second)) reason = static_cast<unsigned long>(*v);
                else if (const auto* i = std::any_cast<int>(&it->second)) reason = static_cast<unsigned long>(*i);
                else if (const auto* u = std::any_cast<unsigned long>(&it->second)) reason = *u;
            }
            self->pauseWithReason(reason);
        },
        JQBasePlayerViewToPauseNotification, nullptr);
}

JQBasePlayerView::~JQBasePlayerView() {
    // Zero or null tokens mean that nothing was registered, which is the case for a view that was
    // never set up or never played.
    if (notificationToken_) NSNotificationCenter::defaultCenter()->removeObserver(notificationToken_);
    for (auto& [object, token] : layerObservations_) object->removeObserver(token);
    if (player_) {
        if (timeObserver_) player_->removeTimeObserver(timeObserver_);
        if (rateObservation_) player_->removeObserver(rateObservation_);
        if (mutedObservation_) player_->removeObserver(mutedObservation_);
    }
    JQLogInfo("Player: player will be dealloced, self is: %s, currentItem is: 0x%lx", description().c_str(),
              static_cast<unsigned long>(reinterpret_cast<uintptr_t>(player_ ? player_->currentItem().get() : nullptr)));
}

void JQBasePlayerView::loadSubviews() {
    playerLayer_ = std::make_shared<AVPlayerLayer>();
    playerLayer_->setFrame(bounds());
    playerLayer_->setVideoGravity(AVLayerVideoGravityResizeAspect);
    // Stacking runs from the bottom up: video layer, placeholder, spinner, still frame. The still
    // must come last so that it covers everything else while shown.
    layer()->addSublayer(playerLayer_);

    placeHolderImageView_ = std::make_shared<UIImageView>(bounds());
    placeHolderImageView_->setContentMode(UIViewContentMode::ScaleAspectFit);
    placeHolderImageView_->setClipsToBounds(true);
    jq_setDefault(placeHolderImageView_);
    placeHolderImageView_->setHidden(true);
    addSubview(placeHolderImageView_);

    loadingIndicator_ = OVKSNBActivityIndicatorView::jq_indicator();
    addSubview(loadingIndicator_);
    loadingIndicator_->setCenter(CGPointMake(bounds().size.width / 2, bounds().size.height / 2));
    loadingIndicator_->setHidden(true);

    currentFrameImageView_ = std::make_shared<UIImageView>(bounds());
    currentFrameImageView_->setContentMode(UIViewContentMode::ScaleAspectFit);
    currentFrameImageView_->setClipsToBounds(true);
    currentFrameImageView_->setHidden(true);
    addSubview(currentFrameImageView_);
}

void JQBasePlayerView::layoutSubviews() {
    UIView::layoutSubviews();
    playerLayer_->setFrame(bounds());
    playerLayer_->layoutVideo();
}

std::shared_ptr<JQPlayerItemDelegate> JQBasePlayerView::selfAsItemDelegate() {
    // The aliasing constructor shares ownership with the view's own pointer but points at its
    // delegate base. A separate shared_ptr made from this would have its own count and delete the
    // view a second time.
    return std::shared_ptr<JQPlayerItemDelegate>(shared_from_this(), static_cast<JQPlayerItemDelegate*>(this));
}

void JQBasePlayerView::createPlayerIfNecessary() {
    // A player without an item, as reset() leaves it, is kept. Only a player whose current item
    // has failed is replaced.
    if (player_ && (!player_->currentItem() || player_->currentItem()->status() != AVPlayerItemStatus::Failed)) return;
    if (player_) {
        if (timeObserver_) player_->removeTimeObserver(timeObserver_);
        if (rateObservation_) player_->removeObserver(rateObservation_);
        if (mutedObservation_) player_->removeObserver(mutedObservation_);
        // The tokens belong to the old player. They are cleared after removal so that none is ever
        // used on the new one.
        timeObserver_ = rateObservation_ = mutedObservation_ = 0;
    }
    player_ = AVPlayer::player();
    playerLayer_->setPlayer(player_);
    addObserver();
}

void JQBasePlayerView::addObserver() {
    std::weak_ptr<JQBasePlayerView> weakSelf = std::static_pointer_cast<JQBasePlayerView>(shared_from_this());
    timeObserver_ = player_->addPeriodicTimeObserverForInterval(observerInterval_, [weakSelf](CMTime) {
        auto self = weakSelf.lock();
        if (!self || !self->player_) return;
        auto item = self->player_->currentItem();
        // Nothing is reported until the item can seek and has a finite duration; a live stream's
        // duration is indefinite and would give no usable ratio.
        if (!item || item->seekableTimeRanges().empty()) return;
        const CMTime duration = item->duration();
        if (!CMTIME_IS_NUMERIC(duration) || duration.timescale == 0) return;
        const double current = CMTimeGetSeconds(item->currentTime()), total = CMTimeGetSeconds(duration);
        // At 15 seconds of a 60 second video the delegate gets 0.25, 15 and 60.
        if (auto d = self->delegate()) d->playerViewPlayProgressChanged(*self, current / total, current, total);
    });
    rateObservation_ = player_->addObserverForKeyPath("rate", [weakSelf](NSObject&, const objc::KeyValueChange&) {
        auto self = weakSelf.lock();
        if (!self) return;
        if (auto d = self->delegate()) d->playerViewPlayerRateChanged(*self, self->player_->rate());
    });
    if (auto d = delegate()) d->playerViewPlayerRateChanged(*this, player_->rate());  // the starting rate
    mutedObservation_ = player_->addObserverForKeyPath("muted", [weakSelf](NSObject&, const objc::KeyValueChange&) {
        auto self = weakSelf.lock();
        if (!self) return;
        const bool muted = self->player_->isMuted();
        if (auto d = self->delegate()) d->playerViewPlayerMuteStateChanged(*self, muted);
        // Ambient mixes with other apps' sound, so a muted video leaves music running; Playback
        // takes over the audio.
        self->applyAudioCategory(muted ? AVAudioSessionCategoryAmbient : AVAudioSessionCategoryPlayback);
        // Read back rather than assumed, since setting the category may have failed. playUrl
        // applies this value again on resuming.
        self->audioSessionCategory_ = AVAudioSession::sharedInstance()->category();
    });
}

void JQBasePlayerView::applyAudioCategory(const std::string& category) {
    // Empty means no category to apply, and the shared session is left as it is.
    if (category.empty()) return;
    AVAudioSession::sharedInstance()->setCategory(category);  // errors ignored
}

void JQBasePlayerView::playVideoWithUrlString(const std::string& url) { playUrl(url, std::nullopt); }

void JQBasePlayerView::playVideoWithUrlStringStartTime(const std::string& url, CMTime startTime) {
    playUrl(url, startTime);
}

// An absent start time differs from zero: for the current video, nullopt goes on from where it
// stands, while zero goes back to the start. For a new video both begin at zero.
void JQBasePlayerView::playUrl(const std::string& url, std::optional<CMTime> startTime) {
    if (url.empty()) return;
    createPlayerIfNecessary();
    if (url == currentVideoUrl_) {
        // The current video: resume it (from the time, when one is given).
        applyAudioCategory(audioSessionCategory_);
        placeHolderImageView_->setHidden(true);
        setSpinnerHidden(loadingIndicator_, playerItem_ && playerItem_->isPlaybackLikelyToKeepUp());
        if (startTime) player_->seekToTime(*startTime);
        player_->play();
        return;
    }
    // Must be stored before the next call, which builds the item from this member.
    currentVideoUrl_ = url;
    playVideoWithStartTime(startTime.value_or(kCMTimeZero));
}

void JQBasePlayerView::playVideoWithStartTime(CMTime startTime) {
    createPlayerIfNecessary();
    auto url = NSURL::URLWithString(currentVideoUrl_);
    // Text that does not parse as a URL is taken as a file path.
    if (!url) url = NSURL::fileURLWithPath(currentVideoUrl_);
    playerItem_ = JQPlayerItem::initWithURL(url);
    // The delegate is set before the player gets the item, so the first status changes are not
    // missed.
    playerItem_->setDelegate(selfAsItemDelegate());
    player_->replaceCurrentItemWithPlayerItem(playerItem_);
    player_->seekToTime(startTime);
    player_->play();
}

void JQBasePlayerView::seekToTime(CMTime time) {
    if (player_) player_->seekToTime(time);
}

void JQBasePlayerView::seekToTimeToleranceBeforeToleranceAfter(CMTime time, CMTime before, CMTime after) {
    if (player_) player_->seekToTimeToleranceBeforeToleranceAfter(time, before, after);
}

void JQBasePlayerView::pause() {
    // Hidden here because a paused item may still report that it cannot keep up, and the spinner
    // would go on turning.
    setSpinnerHidden(loadingIndicator_, true);
    if (player_) player_->pause();
}

void JQBasePlayerView::resume() {
    // playerItem_ is empty after reset(), so there is nothing to resume until another video is
    // played.
    if (playerItem_ && player_) player_->play();
}

void JQBasePlayerView::playFromBeginning() {
    if (!playerItem_ || !player_) return;
    player_->seekToTime(kCMTimeZero);
    player_->play();
}

void JQBasePlayerView::pauseWithReason(unsigned long reason) {
    // Reason 2 is the end of the video, where the player has stopped by itself, so it is passed on
    // without a pause. Other reasons are reported only if the player was running; leaving the app
    // with a paused video tells the delegate nothing.
    if (reason == 2) {
        if (auto d = delegate()) d->playerViewPausedForReason(*this, 2);
        return;
    }
    if (!player_ || player_->rate() <= 0) return;
    player_->pause();
    if (auto d = delegate()) d->playerViewPausedForReason(*this, reason);
}

void JQBasePlayerView::reset() {
    pause();
    // Without this, playing the same address again would take the resume path in playUrl with no
    // item loaded.
    currentVideoUrl_.clear();
    playerItem_.reset();
    placeHolderImageView_->setImage(nullptr);
    // The player and its observers stay for the next video; only the item goes.
    if (player_) player_->replaceCurrentItemWithPlayerItem(nullptr);
}

void JQBasePlayerView::setPlaceHolderImageUrl(const std::string& url) {
    const CGSize size = bounds().size;
    // The thumbnail is requested at the view's present size, so give the view its frame first.
    jq_setImageWithURL(placeHolderImageView_, JQWebImageURL(thumbnailUrlWithSize(url, size.width, size.height)));
    placeHolderImageView_->setHidden(false);
}

void JQBasePlayerView::setPlaceHolderImage(const std::shared_ptr<UIImage>& image) {
    placeHolderImageView_->setImage(image);
    placeHolderImageView_->setHidden(false);
}

void JQBasePlayerView::setMuted(bool muted) {
    // Creates the player if there is none, so muting works before the first video. The change then
    // reaches the delegate and the audio category through the "muted" observer.
    createPlayerIfNecessary();
    player_->setMuted(muted);
}

void JQBasePlayerView::setObserverInterval(CMTime interval) {
    const CMTime shortest = CMTimeMake(1, 30);
    // At most 30 reports a second: 1/60 is raised to 1/30, while 1/2 stays. The value is read when
    // a player gets its observers, so set it before the first play.
    observerInterval_ = CMTimeCompare(interval, shortest) < 0 ? shortest : interval;
}

void JQBasePlayerView::setForwardPlaybackEndTime(CMTime time) {
    // Applies to the present item only; set it again after loading another video.
    if (playerItem_) playerItem_->setForwardPlaybackEndTime(time);
}

CMTime JQBasePlayerView::currentTime() const { return playerItem_ ? playerItem_->currentTime() : kCMTimeZero; }

std::shared_ptr<AVAssetImageGenerator> JQBasePlayerView::currentFrameGenerator() const {
    auto item = player_ ? player_->currentItem() : nullptr;
    if (!item || !item->asset()) return nullptr;
    auto generator = AVAssetImageGenerator::assetImageGeneratorWithAsset(item->asset());
    // Zero tolerance on both sides asks for the exact frame instead of a nearby one that is
    // quicker to decode.
    generator->setRequestedTimeToleranceBefore(kCMTimeZero);
    generator->setRequestedTimeToleranceAfter(kCMTimeZero);
    generator->setAppliesPreferredTrackTransform(true);
    return generator;
}

std::shared_ptr<UIImage> JQBasePlayerView::generateCurrentFrameImage() {
    auto generator = currentFrameGenerator();
    if (!generator) return nullptr;
    // A generator exists only if the player and its current item do, so neither is checked again.
    CGImageRef frame = generator->copyCGImageAtTime(player_->currentItem()->currentTime(), nullptr, nullptr);
    return frame ? UIImage::imageWithCGImage(frame) : nullptr;
}

void JQBasePlayerView::generateCurrentFrameImageWihtCompletionHandler(
    std::function<void(std::shared_ptr<UIImage>)> handler) {
    auto generator = currentFrameGenerator();
    if (!generator) {
        // This answer comes at once on the caller's thread, whereas a generated frame arrives on
        // the generator's queue. Handlers that touch views must switch to the main queue
        // themselves.
        if (handler) handler(nullptr);
        return;
    }
    jq_generateCGImagesAsynchronouslyAtTime(generator, currentTime(), std::move(handler));
}

// Lays a still of the current frame over the video for 0.1 seconds, so whoever posts the
// notification has to capture the screen within that time. The frame is made synchronously and
// blocks until it is ready.
void JQBasePlayerView::makeScreenshot() {
    currentFrameImageView_->setImage(generateCurrentFrameImage());
    currentFrameImageView_->setHidden(false);
    std::weak_ptr<JQBasePlayerView> weakSelf = std::static_pointer_cast<JQBasePlayerView>(shared_from_this());
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(0.1 * NSEC_PER_SEC)), dispatch_get_main_queue(),
                   [weakSelf] {
                       if (auto self = weakSelf.lock()) self->currentFrameImageView_->setHidden(true);
                   });
}

void JQBasePlayerView::playerItemStatusChanged(JQPlayerItem&, long status) {
    // The placeholder goes once the item is ready, not when play is called, so it covers the wait.
    if (status == static_cast<long>(AVPlayerItemStatus::ReadyToPlay)) placeHolderImageView_->setHidden(true);
    if (auto d = delegate()) d->playerViewStatusChanged(*this, status);
}

void JQBasePlayerView::playerItemLoadedTimeRatioChanged(JQPlayerItem&, double ratio) {
    if (auto d = delegate()) d->playerViewLoadedTimeRatioChanged(*this, ratio);
}

void JQBasePlayerView::playerItemPlaybackLikelyToKeepUpChanged(JQPlayerItem&, bool likely) {
    setSpinnerHidden(loadingIndicator_, likely);
    if (auto d = delegate()) d->playerViewPlaybackLikelyToKeepUpChanged(*this, likely);
}

// Only tells the delegate, by way of reason 2; the item and the address are kept, so
// playFromBeginning can start it again.
void JQBasePlayerView::playerItemDidPlayToEnd(JQPlayerItem&) { pauseWithReason(2); }

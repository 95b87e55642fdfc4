/*
 * Runs the screen on which a part of a video is chosen, previewed and exported. create builds the
 * views with their controls disabled and asks the photo library for the movie; its arrival leads
 * to setUpPlayer, which creates the player and resizes the strip, and the player's status then
 * enables the controls. Handle moves and scrolling become seeks and a new playback end, while the
 * player's progress drives the strip's line. Confirming hands the delegate either the original
 * asset or a newly exported one. The asynchronous callbacks hold the view weakly, so a pending
 * request does not keep it alive.
 */
#include "JQUI/Capture/JQVideoCutView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "JQDeviceKit/JQDeviceKit.h"
#include "JQFoundation/JQLayout.h"
#include "JQLog/JQLog.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Capture/JQCaptureSupport.h"
#include "JQUI/Capture/JQVideoCutMinimapCell.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "JQUI/Media/AVAssetExportSession+JQExport.h"
#include "JQUI/Media/AVAssetImageGenerator+JQFrames.h"
#include "LWUI/Assets/LWAsset.h"
#include "Media/PHImageManager.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UICollectionViewFlowLayout.h"

OBJC_REGISTER(JQVideoCutView);

namespace {

// Without a device kit the larger layout is used.
bool isFourInchScreen() {
    auto kit = JQDeviceKit::sharedManager();
    return kit && kit->is_iphone5();
}

// The time times a fraction, truncated toward zero, in the time's own timescale.
CMTime scaled(const CMTime& time, double fraction) {
    // An invalid or indefinite time has no value to scale and is returned as it came. Otherwise
    // 1001/600 times 0.5 becomes 500/600.
    if (!CMTIME_IS_NUMERIC(time)) return time;
    return CMTimeMake(static_cast<int64_t>(static_cast<double>(time.value) * fraction), time.timescale);
}

}  // namespace

// The setup stays out of the constructor because it needs shared pointers to the view, which exist
// only once make_shared has returned. loadSubViews must come first: the later steps and
// layoutSubviews use the views it makes without checking them.
std::shared_ptr<JQVideoCutView> JQVideoCutView::create(CGRect frame, const JQVideoCutViewConfig& config) {
    auto view = std::make_shared<JQVideoCutView>(frame, config);
    view->loadSubViews();
    view->disableViews();
    view->loadPlaceHolderImage();
    view->loadVideo();
    return view;
}

JQVideoCutView::JQVideoCutView(CGRect frame, const JQVideoCutViewConfig& config) : UIView(frame) {
    // The status bar stays hidden for the life of the view; the destructor shows it again.
    UIApplication::setStatusBarHidden(true, UIStatusBarAnimation::None);
    setBackgroundColor(JQStylePaletteColor("blackmask"));
    asset_ = config.asset;
    // In seconds: 10 at most and 3 at least when the config leaves them out.
    allowedMaxVideoClipDuration_ =
        config.allowedMaxVideoClipDuration ? static_cast<float>(*config.allowedMaxVideoClipDuration) : 10;
    allowedMinVideoClipDuration_ =
        config.allowedMinVideoClipDuration ? static_cast<float>(*config.allowedMinVideoClipDuration) : 3;
}

JQVideoCutView::~JQVideoCutView() {
    UIApplication::setStatusBarHidden(false, UIStatusBarAnimation::None);
    JQLogInfo("Media capture: %s:%s: dealloced.", className().c_str(), "dealloc");
}

// Only a status bar taller than 20 points pushes the content down: 44 gives 44, while 20 gives 0.
CGFloat JQVideoCutView::topInset() const {
    const CGFloat statusBar = JQStatusBarHeight();
    return statusBar > 20 ? statusBar : 0;
}

// What remains between the 44-point options bar and the area for the label and strip: a height of
// 667 without insets leaves 667 - 44 - 123 = 500.
CGFloat JQVideoCutView::pictureHeight() const {
    const CGFloat ops = isFourInchScreen() ? 96 : 123;
    return bounds().size.height - 44 - ops - JQSafeAreaBottomHeight() - topInset();
}

void JQVideoCutView::loadSubViews() {
    // The view owns the buttons and they own these actions; a strong pointer here would be a cycle
    // that keeps the view from being destroyed.
    std::weak_ptr<JQVideoCutView> weak = self_as<JQVideoCutView>();
    optionsView_ = JQMediaCaptureOptionsView::videoCutOptionsView();
    addSubview(optionsView_);
    optionsView_->closeBtn()->addActionForControlEvents(
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->closeBtnTapped();
        },
        UIControlEventTouchUpInside);
    optionsView_->confirmBtn()->addActionForControlEvents(
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->confirmBtnTapped();
        },
        UIControlEventTouchUpInside);

    placeHolderImageView_ = std::make_shared<UIImageView>();
    placeHolderImageView_->setContentMode(UIViewContentMode::ScaleAspectFit);
    addSubview(placeHolderImageView_);

    selectedTimeRangeLabel_ = std::make_shared<UILabel>();
    selectedTimeRangeLabel_->setFont(JQStyleSpec::fontWithFontCode("12_regular").value_or(UIFont::systemFontOfSize(12)));
    selectedTimeRangeLabel_->setTextColor(JQStylePaletteColor("white"));
    selectedTimeRangeLabel_->setTextAlignment(NSTextAlignmentCenter);
    addSubview(selectedTimeRangeLabel_);

    loadMinimapView();
}

// A first sizing from the library's own figures, with 0 for a frame count not yet known.
// setUpPlayer repeats it with the movie's values.
void JQVideoCutView::loadMinimapView() {
    const double duration = asset_ ? asset_->duration() : 0;
    const CGSize cellSize = sizeMinimap(duration, naturalThumbnailWidth(), 0);
    minimapView_ = std::make_shared<JQVideoCutMinimapView>(CGRectMake(0, 0, bounds().size.width, 48), cellSize);
    addSubview(minimapView_);
    minimapView_->setDelegate(self_as<JQVideoCutView>());
}

// The width of a thumbnail 48 points high at the video's aspect: 1920 by 1080 gives about 85.3. A
// missing asset or height gives 0, which sizeMinimap turns into an empty row.
double JQVideoCutView::naturalThumbnailWidth() const {
    return asset_ && asset_->pixelHeight() > 0 ? 48.0 * double(asset_->pixelWidth()) / double(asset_->pixelHeight())
                                               : 0;
}

// Also sets minimapViewCellCount_, the count the data source reports, so the strip needs a reload
// after a later call. On a screen 375 points wide, a 20 s video with a 10 s maximum gets a row of
// 327 * 20 / 10 = 654 points; at 85.3 points a thumbnail that rounds to 8 cells of 81.75.
CGSize JQVideoCutView::sizeMinimap(double duration, double naturalWidth, double frames) {
    // The row shows allowedMaxVideoClipDuration seconds of a longer video
    // between the handles, so its width follows the length; its thumbnails
    // are as many as fit that width at the video's aspect, but never more
    // than the frames the video holds, nor kMaxMinimapCells: a header's
    // claim must not size the row (every cell has its layout and its frame
    // to fetch).
    CGFloat width = JQVideoCutMinimapView::minimapFrameViewMaxWidth();
    // A video within the maximum, or one of unknown length, keeps the basic width and fits between
    // the handles.
    if (std::isfinite(duration) && duration > allowedMaxVideoClipDuration_)
        width = width * duration / allowedMaxVideoClipDuration_;
    double count = naturalWidth > 0 ? std::round(static_cast<float>(width / naturalWidth)) : 0;
    // Must come before the cast below: converting an infinite or NaN value to an integer is
    // undefined.
    if (!std::isfinite(count) || count < 0) count = 0;
    // Zero frames means the number is unknown and sets no cap; a known number caps the row at no
    // less than one cell.
    if (frames > 0) count = std::min(count, std::max(1.0, std::round(frames)));
    minimapViewCellCount_ = static_cast<long>(std::min<double>(count, kMaxMinimapCells));
    // The cells share the full width, so a capped count makes them wider but keeps the row's
    // length and its time scale.
    return minimapViewCellCount_ > 0 ? CGSizeMake(width / minimapViewCellCount_, 48) : CGSizeZero;
}

void JQVideoCutView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    const bool fourInch = isFourInchScreen();
    optionsView_->setFrame(CGRectMake(0, topInset(), b.size.width, 44));
    const CGFloat below = CGRectGetMaxY(optionsView_->frame());
    placeHolderImageView_->setFrame(CGRectMake(0, below, b.size.width, pictureHeight()));
    // There is no player until the movie has arrived. Only its vertical place is updated here; its
    // size dates from setUpPlayer.
    if (playerView_) {
        CGRect frame = playerView_->frame();
        frame.origin.y = below;
        playerView_->setFrame(frame);
    }
    // Placed upwards from the bottom edge: with a height of 667 and no safe area the strip starts
    // at 667 - 20 - 48 = 599 and the label at 599 - 13 - 18 = 568.
    CGRect strip = minimapView_->frame();
    strip.origin.y = b.size.height - (fourInch ? 15 : 20) - JQSafeAreaBottomHeight() - strip.size.height;
    minimapView_->setFrame(strip);
    selectedTimeRangeLabel_->setFrame(CGRectMake(0, strip.origin.y - (fourInch ? 8 : 13) - 18, b.size.width, 18));
    CGPoint centre = selectedTimeRangeLabel_->center();
    centre.x = minimapView_->center().x;
    selectedTimeRangeLabel_->setCenter(centre);
}

void JQVideoCutView::loadPlaceHolderImage() {
    // Without a video asset there is no still picture, and loadVideo returns on the same test, so
    // the controls stay disabled.
    if (!asset_ || asset_->mediaType() != PHAssetMediaType::Video) return;
    auto wrapper = LWAsset::initWihtAsset(asset_);
    placeHolderImageView_->setImage(wrapper->thumbnailWithSize(CGSizeMake(bounds().size.width, pictureHeight())));
}

void JQVideoCutView::loadVideo() {
    if (!asset_ || asset_->mediaType() != PHAssetMediaType::Video) return;
    shouldCancelDownloadingFromiCloud_ = false;
    std::weak_ptr<JQVideoCutView> weak = self_as<JQVideoCutView>();
    PHVideoRequestOptions options;
    options.networkAccessAllowed = true;
    options.version = PHVideoRequestOptionsVersion::Current;
    options.deliveryMode = PHVideoRequestOptionsDeliveryMode::MediumQualityFormat;
    // Setting stop ends the download: after an error, after the close button, or once the view is
    // gone. The toast is sent to the main queue because this handler may run on another thread.
    options.progressHandler = [weak](double, const NSErrorPtr& error, bool* stop, const nlohmann::json& info) {
        if (error) {
            dispatch_async(dispatch_get_main_queue(), [weak] {
                if (auto self = weak.lock()) showToastWithText(self, kLoadFailedText);
            });
            JQLogError("Media capture: Error occurred when download asset from iCloud, error is: %s, info is: %s",
                       JQCaptureErrorDescription(error).c_str(), info.dump().c_str());
            if (stop) *stop = true;
        }
        auto self = weak.lock();
        if (!self || self->shouldCancelDownloadingFromiCloud_) {
            JQLogInfo("Media capture: Dowload was canceled.");
            if (stop) *stop = true;
        }
    };
    jq_showLoading(placeHolderImageView_);
    PHImageManager::defaultManager()->requestAVAssetForVideo(
        asset_, &options, [weak](const std::shared_ptr<AVAsset>& asset, const nlohmann::json& info) {
            // Queued before the setup block below, so on the main queue the loading sign is gone
            // before the player is added.
            dispatch_async(dispatch_get_main_queue(), [weak] {
                auto self = weak.lock();
                if (!self) return;
                jq_hideLoading(self->placeHolderImageView_);
                self->placeHolderImageView_->setHidden(true);
            });
            // Only an asset backed by a file URL can be played here, since setUpPlayer needs its
            // URL. Other kinds, such as a composition, are logged and the controls stay disabled.
            if (auto urlAsset = std::dynamic_pointer_cast<AVURLAsset>(asset)) {
                dispatch_async(dispatch_get_main_queue(), [weak, urlAsset] {
                    if (auto self = weak.lock()) self->setUpPlayer(urlAsset);
                });
                return;
            }
            JQLogError("Media capture: Error occurred when request asset, asset is: %s, info is: %s",
                       asset ? asset->description().c_str() : "(null)", info.dump().c_str());
        });
}

void JQVideoCutView::setUpPlayer(const std::shared_ptr<AVURLAsset>& asset) {
    playerView_ = JQBasePlayerView::create(CGRectMake(0, 44 + topInset(), bounds().size.width, pictureHeight()));
    addSubview(playerView_);
    // The placeholder view is hidden by now but still holds its image, which the player can show
    // until it has a frame.
    playerView_->setPlaceHolderImage(placeHolderImageView_->image());
    playerView_->setDelegate(self_as<JQVideoCutView>());
    // Asks for progress 30 times a second, the rate at which the strip's play line is updated.
    playerView_->setObserverInterval(CMTimeMake(1, 30));
    playerView_->playVideoWithUrlString(asset->URL()->absoluteString());
    // Has to exist before the reload below, which lays out the cells: a cell made without a
    // generator gets no picture.
    assetImageGenerator_ = jq_defaultAssetImageGeneratorWithAsset(asset);
    // The movie itself now says how long it is and how many frames it has.
    const auto tracks = asset->tracksWithMediaType(AVMediaTypeVideo);
    const double seconds = CMTimeGetSeconds(asset->duration());
    // Frame rate times length: 30 frames a second over 20 s is 600. Without a video track or a
    // finite length it is 0, meaning unknown.
    const double frames = !tracks.empty() && std::isfinite(seconds) ? tracks.front()->nominalFrameRate() * seconds : 0;
    minimapView_->setMinimapCellSize(
        sizeMinimap(std::isfinite(seconds) ? seconds : 0, naturalThumbnailWidth(), frames > 0 ? frames : 0));
    minimapView_->reloadData();
    // Read only after the reload, because the end position divides by the row's new content width.
    // Playback then stops at the right handle.
    playerView_->setForwardPlaybackEndTime(scaled(playingAssetDuration(), minimapView_->normalizedEndPosition()));
    updateSelectedTime();
}

void JQVideoCutView::disableViews() {
    optionsView_->confirmBtn()->setEnabled(false);
    minimapView_->setUserInteractionEnabled(false);
}

void JQVideoCutView::enableViews() {
    optionsView_->confirmBtn()->setEnabled(true);
    minimapView_->setUserInteractionEnabled(true);
}

// Zero until the player has an item with an asset, so callers need no check of their own.
CMTime JQVideoCutView::playingAssetDuration() const {
    auto item = playerView_ ? playerView_->playerItem() : nullptr;
    return item && item->asset() ? item->asset()->duration() : kCMTimeZero;
}

// Whole seconds are shown and the rest is cut off: half of a 19.8 s video is 9.9 s and reads as 9.
// The %g prints a maximum of 10 without decimals.
void JQVideoCutView::updateSelectedTime() {
    const double seconds =
        CMTimeGetSeconds(CMTimeMultiplyByFloat64(playingAssetDuration(), minimapView_->normalizedSeletedLength()));
    char text[128];
    std::snprintf(text, sizeof text, "最多支持%gs, 已选时长%lds", allowedMaxVideoClipDuration_,
                  static_cast<long>(seconds));
    selectedTimeRangeLabel_->setText(text);
}

// ------------------------------------------------------------ thumbnails

long JQVideoCutView::collectionViewNumberOfItemsInSection(UICollectionView*, long) { return minimapViewCellCount_; }

std::shared_ptr<UICollectionViewCell> JQVideoCutView::collectionViewCellForItemAtIndexPath(
    UICollectionView* collectionView, const NSIndexPath& indexPath) {
    auto cell = collectionView->dequeueReusableCell<JQVideoCutMinimapCell>(JQVideoCutMinimapCell::kReuseIdentifier,
                                                                         indexPath);
    const CMTime duration = playingAssetDuration();
    // Before the movie has arrived the cell is returned without a picture; the reload in
    // setUpPlayer asks for it again.
    if (!cell || !assetImageGenerator_ || minimapViewCellCount_ <= 0) return cell;
    // Spreads the frames evenly from the start: 12000/600 (20 s) over 8 cells gives steps of 1500,
    // so item 3 shows 4500/600 = 7.5 s. The integer division rounds down, which keeps the last
    // frame time before the end.
    const CMTime time = CMTimeMake(indexPath.item() * (duration.value / minimapViewCellCount_), duration.timescale);
    // Weak pointers, so that a frame still being made does not hold on to a cell or strip that has
    // gone.
    std::weak_ptr<JQVideoCutMinimapCell> weakCell = cell;
    std::weak_ptr<JQVideoCutMinimapView> weakStrip = minimapView_;
    jq_generateCGImagesAsynchronouslyAtTime(
        assetImageGenerator_, time, [weakCell, weakStrip, indexPath](std::shared_ptr<UIImage> image) {
            dispatch_async(dispatch_get_main_queue(), [weakCell, weakStrip, indexPath, image] {
                auto cell = weakCell.lock();
                auto strip = weakStrip.lock();
                // A frame that could not be made leaves the cell as it is.
                if (!cell || !strip || !image) return;
                // A cell reused meanwhile shows another frame now.
                if (strip->collectionView()->indexPathForCell(cell.get()) != indexPath) return;
                cell->setImage(image);
            });
        });
    return cell;
}

// ------------------------------------------------------------ selection and playback

void JQVideoCutView::seekVideoToPos(double position) {
    // Handle moves and scrolling may come before there is anything to play; they are then ignored.
    auto item = playerView_ ? playerView_->playerItem() : nullptr;
    if (!item) return;
    // Worked out now rather than in the block, so the seek goes to the position asked for even if
    // the handles move meanwhile.
    const CMTime time = CMTimeMultiplyByFloat64(item->duration(), position);
    std::weak_ptr<JQBasePlayerView> weakPlayer = playerView_;
    // In request order, without blocking the caller; the player is only
    // touched on the main thread.
    dispatch_async(dispatch_get_main_queue(), [weakPlayer, time] {
        // Zero tolerance on both sides asks for the exact time instead of a nearby key frame, so
        // the picture matches the handle.
        if (auto player = weakPlayer.lock()) player->seekToTimeToleranceBeforeToleranceAfter(time, kCMTimeZero, kCMTimeZero);
    });
}

// Plays the selection from its start up to the new end. The seek is queued on the main queue, so
// it takes effect after the end time is set and playback has resumed.
void JQVideoCutView::resetPlayerWithForwardPlaybackEndPos(double position) {
    auto item = playerView_ ? playerView_->playerItem() : nullptr;
    if (!item) return;
    playerView_->setForwardPlaybackEndTime(CMTimeMultiplyByFloat64(item->duration(), position));
    playerView_->resume();
    seekVideoToPos(minimapView_->normalizedStartPosition());
}

// The playback end stays as it is, since the right handle has not moved; only the shown picture
// and the selected length change.
void JQVideoCutView::videoCutMinimapViewStartPositionChanged(JQVideoCutMinimapView&, double start) {
    seekVideoToPos(start);
    updateSelectedTime();
}

void JQVideoCutView::videoCutMinimapViewEndPositionChanged(JQVideoCutMinimapView&, double end) {
    resetPlayerWithForwardPlaybackEndPos(end);
    updateSelectedTime();
}

// Scrolling shifts the start and end together and leaves the selected length as it was, so the
// label needs no update. The playback end is set when the scroll ends.
void JQVideoCutView::scrollViewDidScroll(UIScrollView*) { seekVideoToPos(minimapView_->normalizedStartPosition()); }

void JQVideoCutView::scrollViewDidEndDragging(UIScrollView* scrollView, bool decelerate) {
    // If the row is still gliding, scrollViewDidEndDecelerating does this later, so the player is
    // not restarted in the middle of the movement.
    if (!decelerate) scrollViewDidEnd(scrollView);
}

void JQVideoCutView::scrollViewDidEndDecelerating(UIScrollView* scrollView) { scrollViewDidEnd(scrollView); }

void JQVideoCutView::scrollViewDidEndScrollingAnimation(UIScrollView* scrollView) { scrollViewDidEnd(scrollView); }

// Common end of a scroll, whether by drag, glide or animation: the right handle now stands over
// another time, so the playback end must be set anew.
void JQVideoCutView::scrollViewDidEnd(UIScrollView*) {
    resetPlayerWithForwardPlaybackEndPos(minimapView_->normalizedEndPosition());
}

void JQVideoCutView::playerViewStatusChanged(JQBasePlayerView&, long status) {
    // Confirm and strip unlock at status 1 only; another status leaves them as they are.
    if (status == 1) enableViews();
}

void JQVideoCutView::playerViewPlayProgressChanged(JQBasePlayerView&, double progress, double, double) {
    // The strip reads the value as a fraction of the whole video, not of the selection.
    minimapView_->setProgress(progress);
}

void JQVideoCutView::playerViewPausedForReason(JQBasePlayerView&, unsigned long reason) {
    // Reason 2 sends playback back to the start of the selection and resumes it, which repeats the
    // clip; after another reason the player stays paused.
    if (reason != 2) return;
    seekVideoToPos(minimapView_->normalizedStartPosition());
    playerView_->resume();
}

// ------------------------------------------------------------ close and confirm

void JQVideoCutView::closeBtnTapped() {
    // Read by the download's progress handler, which stops the request at its next call even if
    // something still holds the view.
    shouldCancelDownloadingFromiCloud_ = true;
    removeFromSuperview();
}

void JQVideoCutView::confirmBtnTapped() { exportVideoClip(); }

void JQVideoCutView::exportVideoClip() {
    // A second tap during an export is ignored; the flag is cleared in the completion, on failure
    // too, so the user can try again.
    if (isExporting_) return;
    auto item = playerView_ ? playerView_->playerItem() : nullptr;
    if (!item || !item->asset()) return;
    const CMTime duration = item->duration();
    const CMTime start = CMTimeMultiplyByFloat64(duration, minimapView_->normalizedStartPosition());
    const CMTime length = CMTimeMultiplyByFloat64(duration, minimapView_->normalizedSeletedLength());
    // When the selection is the whole video to within a millisecond, the original asset is handed
    // over without an export. A video no longer than the maximum starts out like this, its handles
    // at positions 0 and 1.
    if (std::fabs(CMTimeGetSeconds(length) - asset_->duration()) <= 0.001) {
        if (auto owner = delegate()) owner->videoCutViewDidFinishClipWithVideoAsset(*this, asset_);
        return;
    }
    isExporting_ = true;
    // Passthrough copies the media without encoding it again, so quality is kept.
    auto session = AVAssetExportSession::exportSessionWithAsset(item->asset(), AVAssetExportPresetPassthrough);
    session->setOutputFileType(AVFileTypeMPEG4);
    // The range is a start and a length, not an end: positions 0.25 and 0.75 of a 20 s video give
    // 5 s and 10 s.
    session->setTimeRange(CMTimeRangeMake(start, length));
    auto self = self_as<JQVideoCutView>();
    jq_showLoading(self);
    std::weak_ptr<JQVideoCutView> weak = self;
    exportVideoWithCompletionHandler(session, [weak](const std::shared_ptr<PHAsset>& asset, const NSErrorPtr& error) {
        // If the view was closed meanwhile, the result is dropped and the delegate is not told.
        auto self = weak.lock();
        if (!self) return;
        jq_hideLoading(self);
        self->isExporting_ = false;
        if (error) {
            showToastWithText(self, kExportFailedText);
            JQLogError("Media capture: %s:%s: Video clip export failure, error is: %s", self->className().c_str(),
                       "exportVideoClip", JQCaptureErrorDescription(error).c_str());
            return;
        }
        // The delegate gets the newly exported asset here, not the original it gets for an uncut
        // video.
        if (auto owner = self->delegate()) owner->videoCutViewDidFinishClipWithVideoAsset(*self, asset);
    });
}

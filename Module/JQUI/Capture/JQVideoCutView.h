// The full-screen trimming screen for a video of the photo library: the
// selected part plays in a loop above the thumbnail strip, a label shows the
// longest and the selected length, and confirm hands the delegate an asset
// of the selection: the uncut asset when the selection is the whole video,
// else a new one exported from the chosen range. The selection is at least
// allowedMinVideoClipDuration (default 3 s) and at most
// allowedMaxVideoClipDuration (default 10 s) long: the strip between the
// handles shows exactly that many seconds of a longer video.
//
// Where the plain design would go wrong:
// - the player is main-thread only, so the seeks are queued in order on the
//   main queue (never on a queue of their own, which would race with the
//   player's own work);
// - a thumbnail that arrives after its cell was reused for another frame is
//   dropped instead of showing the wrong frame;
// - a video whose thumbnails cannot be sized (no pixel size) gets an empty
//   strip rather than cells of infinite width;
// - the strip's thumbnails are sized from the video's length but are never
//   more than the frames the movie holds (counted again once the movie is
//   loaded), nor kMaxMinimapCells, whatever a header claims.
#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include "Dispatch/Dispatch.h"
#include "JQUI/Capture/JQMediaCaptureOptionsView.h"
#include "JQUI/Capture/JQVideoCutMinimapView.h"
#include "JQUI/Media/JQBasePlayerView.h"
#include "Media/AVAssetImageGenerator.h"
#include "Media/AVURLAsset.h"
#include "Media/PHAsset.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

struct JQVideoCutViewConfig {
    std::optional<double> allowedMaxVideoClipDuration;  // absent: 10 s
    std::optional<double> allowedMinVideoClipDuration;  // absent: 3 s
    std::shared_ptr<PHAsset> asset;
};

class JQVideoCutView;

class JQVideoCutViewDelegate {
public:
    virtual ~JQVideoCutViewDelegate() = default;
    virtual void videoCutViewDidFinishClipWithVideoAsset(JQVideoCutView& view, const std::shared_ptr<PHAsset>& asset) {}
};

class JQVideoCutView : public UIView, public JQVideoCutMinimapViewDelegate, public JQBasePlayerViewDelegate {
    OBJC_CLASS(JQVideoCutView, UIView)
public:
    static constexpr const char* kLoadFailedText = "加载失败, 请稍后重试";
    static constexpr const char* kExportFailedText = "当前视频格式不支持";
    // The most thumbnails the strip has (about 10 hours of video at the
    // default longest selection).
    static constexpr long kMaxMinimapCells = 4096;

    // Made in two steps (the strip, the player and the loads hold it
    // weakly); loading has started when it returns.
    static std::shared_ptr<JQVideoCutView> create(CGRect frame, const JQVideoCutViewConfig& config);
    JQVideoCutView(CGRect frame, const JQVideoCutViewConfig& config);
    ~JQVideoCutView() override;

    std::shared_ptr<JQVideoCutViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<JQVideoCutViewDelegate>& delegate) { delegate_ = delegate; }

    bool shouldCancelDownloadingFromiCloud() const { return shouldCancelDownloadingFromiCloud_; }
    bool isExporting() const { return isExporting_; }
    double allowedMaxVideoClipDuration() const { return allowedMaxVideoClipDuration_; }
    double allowedMinVideoClipDuration() const { return allowedMinVideoClipDuration_; }
    const std::shared_ptr<PHAsset>& asset() const { return asset_; }
    const std::shared_ptr<AVAssetImageGenerator>& assetImageGenerator() const { return assetImageGenerator_; }
    const std::shared_ptr<JQMediaCaptureOptionsView>& optionsView() const { return optionsView_; }
    const std::shared_ptr<UIImageView>& placeHolderImageView() const { return placeHolderImageView_; }
    const std::shared_ptr<JQBasePlayerView>& playerView() const { return playerView_; }
    const std::shared_ptr<UILabel>& selectedTimeRangeLabel() const { return selectedTimeRangeLabel_; }
    const std::shared_ptr<JQVideoCutMinimapView>& minimapView() const { return minimapView_; }
    long minimapViewCellCount() const { return minimapViewCellCount_; }

    void closeBtnTapped();
    void confirmBtnTapped();

    // ------------------------------------------------ the strip's owner
    double allowedMinVideoClipDurationDuration() override { return allowedMinVideoClipDuration_; }
    double currentAssetDuration() override { return CMTimeGetSeconds(playingAssetDuration()); }
    void videoCutMinimapViewStartPositionChanged(JQVideoCutMinimapView& view, double start) override;
    void videoCutMinimapViewEndPositionChanged(JQVideoCutMinimapView& view, double end) override;
    long collectionViewNumberOfItemsInSection(UICollectionView* collectionView, long section) override;
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                             const NSIndexPath& indexPath) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;
    void scrollViewDidEndDragging(UIScrollView* scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(UIScrollView* scrollView) override;
    void scrollViewDidEndScrollingAnimation(UIScrollView* scrollView) override;

    // ------------------------------------------------ the player's reports
    void playerViewStatusChanged(JQBasePlayerView& view, long status) override;
    void playerViewPlayProgressChanged(JQBasePlayerView& view, double progress, double currentSeconds,
                                       double totalDuration) override;
    void playerViewPausedForReason(JQBasePlayerView& view, unsigned long reason) override;

    // ------------------------------------------------ steps
    void loadSubViews();
    void loadMinimapView();
    void loadPlaceHolderImage();
    void loadVideo();
    void disableViews();
    void enableViews();
    void updateSelectedTime();
    void scrollViewDidEnd(UIScrollView* scrollView);
    void seekVideoToPos(double position);
    void resetPlayerWithForwardPlaybackEndPos(double position);
    void exportVideoClip();
    // The player item's asset's length; zero without an item.
    CMTime playingAssetDuration() const;

    void layoutSubviews() override;

private:
    void setUpPlayer(const std::shared_ptr<AVURLAsset>& asset);
    // Sets the number of thumbnails for a video of that length, thumbnail
    // width at the strip's height and frames (0: not known yet); answers
    // the thumbnails' size.
    CGSize sizeMinimap(double duration, double naturalWidth, double frames);
    // A thumbnail's width at the strip's height (48) in the picture's own
    // aspect; 0 without a picture size.
    double naturalThumbnailWidth() const;
    CGFloat topInset() const;
    CGFloat pictureHeight() const;

    std::atomic<bool> shouldCancelDownloadingFromiCloud_{false};
    bool isExporting_ = false;
    std::weak_ptr<JQVideoCutViewDelegate> delegate_;
    double allowedMaxVideoClipDuration_ = 10;
    double allowedMinVideoClipDuration_ = 3;
    std::shared_ptr<PHAsset> asset_;
    std::shared_ptr<AVAssetImageGenerator> assetImageGenerator_;
    std::shared_ptr<JQMediaCaptureOptionsView> optionsView_;
    std::shared_ptr<UIImageView> placeHolderImageView_;
    std::shared_ptr<JQBasePlayerView> playerView_;
    std::shared_ptr<UILabel> selectedTimeRangeLabel_;
    std::shared_ptr<JQVideoCutMinimapView> minimapView_;
    long minimapViewCellCount_ = 0;
};

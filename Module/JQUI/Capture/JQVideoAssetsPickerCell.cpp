/*
 * Draws a video tile and decides whether its video may be used. setAssetItem fills the tile and
 * dims it when JQVideoUnusableReason gives a reason; a tap asks the same function again, and only
 * a video without a reason goes on to the grid. The limits are read from the grid each time
 * instead of being stored, so changed limits reach the mask only when the tile is set again.
 */
#include "JQUI/Capture/JQVideoAssetsPickerCell.h"

#include "Foundation/NSString.h"
#include "JQFoundation/UIView+JQUtil.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Capture/PHAsset+JQFileSize.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "UIKit/UIApplication.h"

OBJC_REGISTER(JQVideoAssetsPickerCell);

std::string JQVideoDurationText(double seconds) {
    // Negative lengths and NaN fail the comparison and count as 0. For example, 75.9 gives "01:15"
    // and 3661 gives "01:01:01".
    const long s = seconds > 0 ? static_cast<long>(seconds) : 0;
    if (s < 3600) return NSStringFormat("%02zd:%02zd", s / 60, s % 60);
    return NSStringFormat("%02zd:%02zd:%02zd", s / 3600, (s / 60) % 60, s % 60);
}

// The first broken limit is the one reported: too short, too long, then too large. A video exactly
// at a limit passes.
std::optional<std::string> JQVideoUnusableReason(double duration, long fileSize, const JQVideoAssetLimits& limits) {
    if (duration < limits.minDuration) return NSStringFormat("视频长度不得少于%g秒", limits.minDuration);
    if (duration > limits.maxDuration) {
        // From 60 seconds up the limit is told in minutes, and %g keeps fractions: 90 reads as 1.5
        // minutes, while 30 stays in seconds.
        if (limits.maxDuration >= 60) return NSStringFormat("视频长度不得多于%g分钟", limits.maxDuration / 60);
        return NSStringFormat("视频长度不得多于%g秒", limits.maxDuration);
    }
    // An unknown size of -1 is never above the limit, so it passes. The text divides bytes by
    // 1048576: a limit of 104857600 reads as 100.
    if (limits.maxFileSize >= 1 && limits.maxFileSize < fileSize)
        return NSStringFormat("视频大小不得大于 %0.f M", static_cast<double>(limits.maxFileSize) / 1048576);
    return std::nullopt;
}

JQVideoAssetsPickerCell::JQVideoAssetsPickerCell() {
    setClipsToBounds(true);
    loadSubViews();
    tapGR_ = std::make_shared<UITapGestureRecognizer>();
    // The recognizer is the cell's own and never outlives it.
    tapGR_->addActionBlock([this](UIGestureRecognizer&) { tapGestureRecognizd(); });
    addGestureRecognizer(tapGR_);
}

void JQVideoAssetsPickerCell::loadSubViews() {
    videoIconView_ = std::make_shared<UIImageView>(UIImage_jq_imageNamed("common_whitevideo_ic", "JQUI"));
    videoIconView_->sizeToFit();
    contentView()->addSubview(videoIconView_);
    videoDurationLabel_ = std::make_shared<UILabel>();
    videoDurationLabel_->setFont(JQStyleSpec::fontWithFontCode("10_regular").value_or(UIFont::systemFontOfSize(10)));
    videoDurationLabel_->setTextColor(JQStylePaletteColor("white"));
    contentView()->addSubview(videoDurationLabel_);
    // Added after the mark and the length, so it dims them along with the picture.
    unavailableMaskView_ = std::make_shared<UIView>();
    unavailableMaskView_->setBackgroundColor(JQStylePaletteColor("white").colorWithAlphaComponent(0.4));
    unavailableMaskView_->setHidden(true);
    contentView()->addSubview(unavailableMaskView_);
}

void JQVideoAssetsPickerCell::layoutSubviews() {
    LWAssetsPickerCell::layoutSubviews();
    const CGSize icon = videoIconView_->frame().size;
    videoIconView_->setFrame(CGRectMake(9, bounds().size.height - 6 - icon.height, icon.width, icon.height));
    const CGRect iconFrame = videoIconView_->frame();
    // The label keeps the size that sizeToFit gave it in setAssetItem; only its position is worked
    // out here, centred on the icon's height.
    const CGSize label = videoDurationLabel_->frame().size;
    videoDurationLabel_->setFrame(CGRectMake(CGRectGetMaxX(iconFrame) + 7, CGRectGetMidY(iconFrame) - label.height / 2,
                                             label.width, label.height));
    unavailableMaskView_->setFrame(contentView()->bounds());
}

// Null when the delegate is gone or is not a JQAssetsPickerCellDelegate.
std::shared_ptr<JQAssetsPickerCellDelegate> JQVideoAssetsPickerCell::grid() const {
    return std::dynamic_pointer_cast<JQAssetsPickerCellDelegate>(delegate.lock());
}

JQVideoAssetLimits JQVideoAssetsPickerCell::limits() const {
    JQVideoAssetLimits limits;
    // Without a grid the limits stay 0, so any video longer than 0 seconds counts as too long.
    if (auto g = grid()) {
        limits.minDuration = g->allowedMinVideoClipDuration;
        limits.maxDuration = g->allowedMaxVideoClipDuration;
        limits.maxFileSize = g->allowedMaxVideoClipFileSize;
    }
    return limits;
}

void JQVideoAssetsPickerCell::setAssetItem(const LWAssetItemPtr& item) {
    auto camera = std::dynamic_pointer_cast<LWCameraAssetItem>(item);
    if (camera) camera->setImageName("common_ic_returns_camera");
    contentView()->setBackgroundColor(JQStylePaletteColor(camera ? "gray1" : "white"));
    contentImageView_->setContentMode(camera ? UIViewContentMode::Center : UIViewContentMode::ScaleAspectFill);
    LWAssetsPickerCell::setAssetItem(item);
    // The camera's picture is the base UI bundle's when the app's own top
    // level has none of that name.
    if (camera && !contentImageView_->image())
        contentImageView_->setImage(UIImage_jq_imageNamed("common_ic_returns_camera", "JQUI"));
    // Set both ways because tiles are reused: a former camera tile must take taps again once it
    // shows a video.
    tapGR_->setEnabled(!camera);
    const auto asset = item && item->asset ? item->asset->phasset() : nullptr;
    if (!camera && asset) {
        videoIconView_->setHidden(false);
        videoDurationLabel_->setHidden(false);
        videoDurationLabel_->setText(JQVideoDurationText(asset->duration()));
        // Has to come before the layout below, which reads the label's size.
        videoDurationLabel_->sizeToFit();
        unavailableMaskView_->setHidden(!JQVideoUnusableReason(asset->duration(), PHAsset_fileSize(asset), limits()));
    } else {
        videoIconView_->setHidden(true);
        videoDurationLabel_->setHidden(true);
        unavailableMaskView_->setHidden(true);
    }
    setNeedsLayout();
    layoutIfNeeded();
}

void JQVideoAssetsPickerCell::tapGestureRecognizd() {
    // The item may be empty or carry no library asset; such a tap does nothing.
    const auto asset = assetItem_ && assetItem_->asset ? assetItem_->asset->phasset() : nullptr;
    if (!asset) return;
    if (auto reason = JQVideoUnusableReason(asset->duration(), PHAsset_fileSize(asset), limits())) {
        // With no key window there is no toast, but the video is still refused.
        if (auto window = UIApplication::keyWindow()) showToastWithText(window, *reason);
        return;
    }
    if (auto g = grid()) g->assetsPickerCellDidClickedPreview(this, assetItem_->asset);
}

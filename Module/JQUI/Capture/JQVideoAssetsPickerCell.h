// A tile of the video picker page's grid: the video's thumbnail with a video
// mark and its length at the bottom left, dimmed when the video is outside
// the grid's limits (shorter than its minimum, longer than its maximum or
// larger than its size limit). A tap on a usable video asks the grid to
// open it; a tap on a dimmed one says in a toast which limit it breaks, so
// the dimming always explains itself. Video tiles show no selection marks.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "JQUI/Media/JQAssetsPicker.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITapGestureRecognizer.h"

// The grid's limits a video is held against: seconds, and bytes (below 1:
// no size limit).
struct JQVideoAssetLimits {
    double minDuration = 0;
    double maxDuration = 0;
    long maxFileSize = 0;
};

// The length as the tile shows it: "mm:ss" below an hour, else "hh:mm:ss"
// (whole seconds, truncated).
std::string JQVideoDurationText(double seconds);
// Why a video of that length and file size (-1 unknown) may not be used, as
// the toast says it; nothing when it may.
std::optional<std::string> JQVideoUnusableReason(double duration, long fileSize, const JQVideoAssetLimits& limits);

class JQVideoAssetsPickerCell : public LWAssetsPickerCell {
    OBJC_CLASS(JQVideoAssetsPickerCell, LWAssetsPickerCell)
public:
    JQVideoAssetsPickerCell();

    const std::shared_ptr<UIImageView>& videoIconView() const { return videoIconView_; }
    const std::shared_ptr<UILabel>& videoDurationLabel() const { return videoDurationLabel_; }
    const std::shared_ptr<UITapGestureRecognizer>& tapGR() const { return tapGR_; }
    const std::shared_ptr<UIView>& unavailableMaskView() const { return unavailableMaskView_; }

    void loadSubViews();
    void layoutSubviews() override;
    void setAssetItem(const LWAssetItemPtr& item) override;
    void selectedWithIndex(long) override {}
    void deselected() override {}
    void tapGestureRecognizd();

private:
    std::shared_ptr<JQAssetsPickerCellDelegate> grid() const;
    JQVideoAssetLimits limits() const;

    std::shared_ptr<UIImageView> videoIconView_;
    std::shared_ptr<UILabel> videoDurationLabel_;
    std::shared_ptr<UITapGestureRecognizer> tapGR_;
    std::shared_ptr<UIView> unavailableMaskView_;
};

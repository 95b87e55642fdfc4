// The selection strip of the video cut screen: a horizontally scrolling row
// of frame thumbnails, 48 points high, two handles marking the start and the
// end of the selected part, dimmed areas outside the handles, white lines
// along the top and bottom between them, and a thin line at the play
// position inside the selection.
//
// The strip does not know the video: its owner (the delegate) is also the
// row's delegate and data source, supplies the cells and two durations and
// hears the handle moves. Positions are normalized to the thumbnail row: 0 is
// its first point (the start of the video), 1 its last.
//
// The handles never leave the strip's 20-point margins, also when the
// shortest selection is longer than the row (a video shorter than the
// shortest clip) or the video's length is not known yet: then a handle
// simply stays where it is.
#pragma once

#include <memory>

#include "Media/PHAsset.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UICollectionViewDataSource.h"
#include "UIKit/UICollectionViewDelegate.h"
#include "UIKit/UIView.h"

class JQVideoCutMinimapView;

class JQVideoCutMinimapViewDelegate : public UICollectionViewDelegate, public UICollectionViewDataSource {
public:
    // The shortest selection, in seconds.
    virtual double allowedMinVideoClipDurationDuration() = 0;
    // The video's length, in seconds.
    virtual double currentAssetDuration() = 0;
    virtual void videoCutMinimapViewStartPositionChanged(JQVideoCutMinimapView& view, double start) {}
    virtual void videoCutMinimapViewEndPositionChanged(JQVideoCutMinimapView& view, double end) {}
};

class JQVideoCutMinimapView : public UIView {
    OBJC_CLASS(JQVideoCutMinimapView, UIView)
public:
    static constexpr CGFloat kHeight = 48;
    static constexpr CGFloat kHandleWidth = 8;
    static constexpr CGFloat kHandleMargin = 20;
    // A touch this close to a handle's centre drags it.
    static constexpr CGFloat kHandleReach = 15;

    enum Handle : long { None = 0, Left = 1, Right = 2 };

    JQVideoCutMinimapView(CGRect frame, CGSize minimapCellSize);

    // The handles' outer margin plus half a handle: where the row's first
    // and last points rest.
    static CGFloat minimapHorizontalInsetPadding() { return kHandleMargin + kHandleWidth / 2; }
    // The row's length between the handle centres at rest.
    static CGFloat minimapFrameViewMaxWidth();

    std::shared_ptr<JQVideoCutMinimapViewDelegate> delegate() const { return delegate_.lock(); }
    // Also the row's delegate and data source.
    void setDelegate(const std::shared_ptr<JQVideoCutMinimapViewDelegate>& delegate);
    // Held for the owner; the strip never reads it.
    const std::shared_ptr<PHAsset>& asset() const { return asset_; }
    void setAsset(std::shared_ptr<PHAsset> asset) { asset_ = std::move(asset); }

    // Reloads the row and lays it out at once.
    void reloadData();

    double progress() const { return progress_; }
    // The play position, normalized to the whole video (clamped to 0...1);
    // the line shows only inside the selection while nothing moves.
    void setProgress(double progress);

    double normalizedStartPosition() const;
    double normalizedEndPosition() const;
    double normalizedSeletedLength() const { return normalizedEndPosition() - normalizedStartPosition(); }
    // x in the strip's coordinates as a position on the row (0 for an empty row).
    double normalizedDistanceFromContentStartPosition(CGFloat x) const;
    // The shortest selection in points of the row.
    CGFloat miniSeletedLength() const;

    long whichHandle() const { return whichHandle_; }
    CGSize minimapCellSize() const { return minimapCellSize_; }
    // The thumbnails' size, in the strip's layout as well; the caller
    // reloads the strip.
    void setMinimapCellSize(CGSize size);
    const std::shared_ptr<UICollectionView>& collectionView() const { return collectionView_; }
    const std::shared_ptr<UIView>& leftHandlerView() const { return leftHandlerView_; }
    const std::shared_ptr<UIView>& rightHandlerView() const { return rightHandlerView_; }
    const std::shared_ptr<UIView>& leftMaskView() const { return leftMaskView_; }
    const std::shared_ptr<UIView>& rightMaskView() const { return rightMaskView_; }
    const std::shared_ptr<UIView>& topEdgeView() const { return topEdgeView_; }
    const std::shared_ptr<UIView>& bottomEdgeView() const { return bottomEdgeView_; }
    const std::shared_ptr<UIView>& progressView() const { return progressView_; }

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    // The row's own drag can take over a touch that began beside a handle:
    // the handle stays where it got to and the drag is over, so the play
    // line shows again.
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

    void adjustBegan(CGPoint point);
    void adjustSelection(CGPoint point);

private:
    void updateProgressView();
    void setEdgeLines(CGFloat x, CGFloat width);

    std::weak_ptr<JQVideoCutMinimapViewDelegate> delegate_;
    double progress_ = 0;
    std::shared_ptr<PHAsset> asset_;
    std::shared_ptr<UICollectionView> collectionView_;
    std::shared_ptr<UIView> leftHandlerView_;
    std::shared_ptr<UIView> rightHandlerView_;
    std::shared_ptr<UIView> leftMaskView_;
    std::shared_ptr<UIView> rightMaskView_;
    std::shared_ptr<UIView> topEdgeView_;
    std::shared_ptr<UIView> bottomEdgeView_;
    std::shared_ptr<UIView> progressView_;
    long whichHandle_ = None;
    CGSize minimapCellSize_{};
};

/*
 * Draws the selection strip and turns handle drags and the row's scroll offset into normalized
 * positions. A touch first picks a handle, then each move shifts that handle with its mask and
 * edge lines and tells the delegate. The start and end are not stored: they are worked out on
 * request from the handle centres, the content offset and the content width. Scrolling the row
 * therefore changes the selection as well, without any handle callback, and the row must be laid
 * out before positions are read.
 */
#include "JQUI/Capture/JQVideoCutMinimapView.h"

#include <algorithm>
#include <cmath>

#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Capture/JQVideoCutMinimapCell.h"
#include "UIKit/CALayer.h"
#include "UIKit/CATransform3D.h"
#include "UIKit/UICollectionViewFlowLayout.h"
#include "UIKit/UIScreen.h"

namespace {

// The fallback applies when the style has no colour for the code.
UIColor styleColor(const std::string& code, const UIColor& fallback) {
    return JQStyleSpec::colorWithColorCode(code).value_or(fallback);
}

// A handle: the bar picture in a sublayer, turned half a turn for the right
// one so that its grip faces the selection.
std::shared_ptr<UIView> makeHandle(CGRect frame, bool turned) {
    auto handle = std::make_shared<UIView>(frame);
    auto picture = std::make_shared<CALayer>();
    picture->setFrame(handle->bounds());
    // Without the picture the handle can still be dragged, since touches are matched by their
    // distance to its centre.
    if (auto image = UIImage_jq_imageNamed("common_choicebar_ic", "JQUI")) {
        picture->setContents(image->CGImage());
        picture->setContentsScale(image->scale());
    }
    // Only the sublayer turns; the handle's frame, which the drag code reads and writes, belongs
    // to an untransformed view.
    if (turned) picture->setTransform(CATransform3DMakeRotation(M_PI, 0, 0, 1));
    handle->layer()->addSublayer(picture);
    return handle;
}

}  // namespace

// The inset is 20 + 8 / 2 = 24 points a side, so a screen 375 points wide gives 327.
CGFloat JQVideoCutMinimapView::minimapFrameViewMaxWidth() {
    return UIScreen::mainScreen()->bounds().size.width - 2 * minimapHorizontalInsetPadding();
}

JQVideoCutMinimapView::JQVideoCutMinimapView(CGRect frame, CGSize minimapCellSize)
    : UIView(frame), minimapCellSize_(minimapCellSize) {
    const CGFloat width = bounds().size.width;
    const CGFloat height = bounds().size.height;
    const CGFloat inset = minimapHorizontalInsetPadding();
    const auto& style = *JQStyleConfiguration::sharedInstance();
    const UIColor white = styleColor(style.white(), UIColor::whiteColor());

    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->setItemSize(minimapCellSize);
    layout->setScrollDirection(UICollectionViewScrollDirection::Horizontal);
    // With no gaps the content width is the cell count times the cell width, and positions map
    // evenly onto the video.
    layout->setMinimumLineSpacing(0);

    collectionView_ = std::make_shared<UICollectionView>(
        CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, kHeight), layout);
    collectionView_->registerClassForCellWithReuseIdentifier<JQVideoCutMinimapCell>(
        JQVideoCutMinimapCell::kReuseIdentifier);
    collectionView_->setBackgroundColor(styleColor("clear", UIColor::clearColor()));
    collectionView_->setShowsHorizontalScrollIndicator(false);
    collectionView_->setShowsVerticalScrollIndicator(false);
    // The insets let the row's first and last points scroll as far as the handle centres.
    collectionView_->setContentInset(UIEdgeInsetsMake(0, inset, 0, inset));
    // At rest at the start: the row's first point under the left handle.
    collectionView_->setContentOffset(CGPointMake(-inset, 0));
    addSubview(collectionView_);

    const CGFloat scale = UIScreen::mainScreen()->scale();
    // Three device pixels wide: one point at scale 3. It stays hidden until setProgress finds it
    // inside the selection.
    progressView_ = std::make_shared<UIView>(CGRectMake(0, 0, 3 / scale, 46));
    progressView_->setBackgroundColor(white.colorWithAlphaComponent(0.8));
    progressView_->setHidden(true);
    addSubview(progressView_);

    leftHandlerView_ = makeHandle(CGRectMake(kHandleMargin, height - kHeight, kHandleWidth, kHeight), false);
    addSubview(leftHandlerView_);
    rightHandlerView_ =
        makeHandle(CGRectMake(width - kHandleMargin - kHandleWidth, height - kHeight, kHandleWidth, kHeight), true);
    addSubview(rightHandlerView_);

    // The lines run between the handles' inner edges: in a strip 375 wide the handles cover 20 to
    // 28 and 347 to 355, so the lines start at 28 and are 319 long.
    const CGFloat linesX = CGRectGetMaxX(leftHandlerView_->frame());
    const CGFloat linesWidth = rightHandlerView_->frame().origin.x - linesX;
    topEdgeView_ = std::make_shared<UIView>(CGRectMake(linesX, 0, linesWidth, 2));
    topEdgeView_->setBackgroundColor(white);
    addSubview(topEdgeView_);
    bottomEdgeView_ = std::make_shared<UIView>(CGRectMake(linesX, height - 2, linesWidth, 2));
    bottomEdgeView_->setBackgroundColor(white);
    addSubview(bottomEdgeView_);

    const UIColor dim = styleColor(style.blackmask(), UIColor::blackColor()).colorWithAlphaComponent(0.5);
    // At first the masks cover just the 20-point margins; adjustSelection widens them up to the
    // handles' outer edges.
    leftMaskView_ = std::make_shared<UIView>(CGRectMake(0, 0, kHandleMargin, height));
    leftMaskView_->setBackgroundColor(dim);
    addSubview(leftMaskView_);
    rightMaskView_ = std::make_shared<UIView>(CGRectMake(width - kHandleMargin, 0, kHandleMargin, height));
    rightMaskView_->setBackgroundColor(dim);
    addSubview(rightMaskView_);
}

void JQVideoCutMinimapView::setMinimapCellSize(CGSize size) {
    minimapCellSize_ = size;
    // With another kind of layout only the stored size changes.
    if (auto flow = std::dynamic_pointer_cast<UICollectionViewFlowLayout>(collectionView_->collectionViewLayout()))
        flow->setItemSize(size);
}

void JQVideoCutMinimapView::setDelegate(const std::shared_ptr<JQVideoCutMinimapViewDelegate>& delegate) {
    delegate_ = delegate;
    collectionView_->setDelegate(delegate);
    collectionView_->setDataSource(delegate);
}

void JQVideoCutMinimapView::reloadData() {
    collectionView_->reloadData();
    // Brings the content size up to date now, so that a caller can read positions straight
    // afterwards.
    collectionView_->layoutIfNeeded();
}

// With a row 654 points wide at its resting offset of -24, the right handle's centre at 351 gives
// (-24 + 351) / 654 = 0.5. An empty row puts both ends at 0, which makes the selected length 0
// too.
double JQVideoCutMinimapView::normalizedDistanceFromContentStartPosition(CGFloat x) const {
    const CGFloat contentWidth = collectionView_->contentSize().width;
    if (contentWidth == 0) return 0;
    return (collectionView_->contentOffset().x + x) / contentWidth;
}

double JQVideoCutMinimapView::normalizedStartPosition() const {
    return normalizedDistanceFromContentStartPosition(leftHandlerView_->center().x);
}

double JQVideoCutMinimapView::normalizedEndPosition() const {
    return normalizedDistanceFromContentStartPosition(rightHandlerView_->center().x);
}

// Converts seconds to points by the row's scale: a minimum of 3 s in a 20 s video on a row of 654
// points is 3 * 654 / 20 = 98.1. Without a delegate or a known length it is 0, so no minimum
// applies.
CGFloat JQVideoCutMinimapView::miniSeletedLength() const {
    auto owner = delegate();
    if (!owner) return 0;
    const double duration = owner->currentAssetDuration();
    // Before the video's length is known there is no scale to convert by.
    if (!(duration > 0)) return 0;
    return owner->allowedMinVideoClipDurationDuration() * collectionView_->contentSize().width / duration;
}

void JQVideoCutMinimapView::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    UIView::touchesBegan(touches, event);
    if (touches.empty()) return;
    adjustBegan(touches.front()->locationInView(this));
}

void JQVideoCutMinimapView::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    UIView::touchesMoved(touches, event);
    if (touches.empty()) return;
    adjustSelection(touches.front()->locationInView(this));
}

void JQVideoCutMinimapView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    UIView::touchesEnded(touches, event);
    // The last position is applied before the handle is let go; adjustSelection does nothing once
    // whichHandle_ is None.
    if (!touches.empty()) adjustSelection(touches.front()->locationInView(this));
    whichHandle_ = None;
}

void JQVideoCutMinimapView::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    UIView::touchesCancelled(touches, event);
    whichHandle_ = None;
}

void JQVideoCutMinimapView::adjustBegan(CGPoint point) {
    // The left handle is tested first and wins where the reaches overlap: with centres at 100 and
    // 120, a touch at 112 takes the left one although the right is nearer.
    if (std::fabs(point.x - leftHandlerView_->center().x) < kHandleReach) {
        whichHandle_ = Left;
    } else if (std::fabs(point.x - rightHandlerView_->center().x) < kHandleReach) {
        whichHandle_ = Right;
    } else {
        whichHandle_ = None;
    }
}

void JQVideoCutMinimapView::setEdgeLines(CGFloat x, CGFloat width) {
    for (const auto& line : {topEdgeView_, bottomEdgeView_}) {
        CGRect frame = line->frame();
        frame.origin.x = x;
        frame.size.width = width;
        line->setFrame(frame);
    }
}

void JQVideoCutMinimapView::adjustSelection(CGPoint point) {
    const CGFloat stripWidth = bounds().size.width;
    const CGFloat shortest = miniSeletedLength();
    // The touch sets the handle's outer edge, here its left one. Both handles are equally wide, so
    // the distance between their left edges is also that between their centres, which the
    // positions use. With the right handle at 347 and a shortest selection of 98.1, a touch at 300
    // stops at 248.9 and one at 5 stops at 20.
    if (whichHandle_ == Left) {
        CGRect handle = leftHandlerView_->frame();
        const CGFloat rightX = rightHandlerView_->frame().origin.x;
        // The margin wins over the shortest selection, so the handle never
        // leaves the strip.
        const CGFloat x = std::max(kHandleMargin, std::min(std::max(kHandleMargin, point.x), rightX - shortest));
        // A drag held against a limit changes nothing, so the delegate is not called again.
        if (x == handle.origin.x) return;
        handle.origin.x = x;
        leftHandlerView_->setFrame(handle);
        leftMaskView_->setFrame(CGRectMake(0, handle.origin.y, handle.origin.x, handle.size.height));
        setEdgeLines(CGRectGetMaxX(handle), rightX - CGRectGetMaxX(handle));
        // Comes after the new frame is set, because the position is read from the handle's centre.
        if (auto owner = delegate()) owner->videoCutMinimapViewStartPositionChanged(*this, normalizedStartPosition());
    } else if (whichHandle_ == Right) {
        // Mirrors the left case with the right edge: in a strip 375 wide it stays at or below 355.
        // With the left handle's inner edge at 28 and a shortest selection of 98.1, a touch at 60
        // gives 126.1, so the handle starts at 118.1.
        CGRect handle = rightHandlerView_->frame();
        const CGFloat leftEdge = CGRectGetMaxX(leftHandlerView_->frame());
        const CGFloat limit = stripWidth - kHandleMargin;
        const CGFloat right = std::min(limit, std::max(std::min(limit, point.x), leftEdge + shortest));
        if (right == CGRectGetMaxX(handle)) return;
        handle.origin.x = right - handle.size.width;
        rightHandlerView_->setFrame(handle);
        rightMaskView_->setFrame(CGRectMake(right, handle.origin.y, stripWidth - right, handle.size.height));
        setEdgeLines(leftEdge, handle.origin.x - leftEdge);
        if (auto owner = delegate()) owner->videoCutMinimapViewEndPositionChanged(*this, normalizedEndPosition());
    }
}

void JQVideoCutMinimapView::setProgress(double progress) {
    progress_ = std::clamp(progress, 0.0, 1.0);
    updateProgressView();
}

// Runs from setProgress alone, so a scroll or drag hides or moves the line at the next progress
// report, not at once.
void JQVideoCutMinimapView::updateProgressView() {
    const CGFloat contentWidth = collectionView_->contentSize().width;
    const double start = normalizedStartPosition();
    const double end = normalizedEndPosition();
    const bool show = !collectionView_->isDecelerating() && !collectionView_->isTracking() && contentWidth > 0 &&
                      whichHandle_ == None && start <= progress_ && progress_ <= end;
    if (!show) {
        progressView_->setHidden(true);
        return;
    }
    CGPoint centre = progressView_->center();
    // Measured from the left handle's centre, which stands for start: with start 0, progress 0.25
    // and a row of 654 points the line is at 24 + 163.5 = 187.5.
    centre.x = leftHandlerView_->center().x + (progress_ - start) * contentWidth;
    progressView_->setCenter(centre);
    progressView_->setHidden(false);
}

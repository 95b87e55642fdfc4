/*
 * Builds the bar's cells from the data source, keeps track of the selected one and turns a touch
 * into a selection change. reloadData remakes the cells and resets selectedIndex_ to -1 if it no
 * longer fits them. A finished touch goes through the same select and un-select methods that
 * callers use, which update the cells and then tell the delegate. touchesBeginIndex_ ties the
 * start of a touch to its end. The data source and delegate are held weakly, so they are locked
 * for each use and may be gone.
 */
#include "LWUI/Segments/LWSegmentsView.h"

#include <algorithm>

OBJC_REGISTER(LWSegmentsView);

LWSegmentsView::LWSegmentsView(CGRect frame) : UIScrollView(frame) { commonInit(); }

LWSegmentsView::LWSegmentsView(long selectedIndex) : UIScrollView(CGRectZero) {
    commonInit();
    // Set after commonInit, which resets the index to -1 and, with no data source yet, could not
    // keep it.
    selectedIndex_ = selectedIndex;
}

void LWSegmentsView::commonInit() {
    selectedIndex_ = -1;
    touchesBeginIndex_ = NSNotFound;
    setUserInteractionEnabled(true);
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    reloadData();
}

size_t LWSegmentsView::cellCount() const {
    auto source = segmentsDataSource();
    return source ? source->numberOfCellsInSegementsView(const_cast<LWSegmentsView*>(this)) : 0;
}

bool LWSegmentsView::legalSelectedIndex() const {
    // The source is asked afresh, so its count may differ from the loaded cells; the index must
    // fit both. With 5 cells loaded and a source that now answers 2, index 3 is not legal.
    return selectedIndex_ >= 0 && static_cast<size_t>(selectedIndex_) < cellCount() &&
           static_cast<size_t>(selectedIndex_) < segmentCells_.size();
}

void LWSegmentsView::setSegmentsDataSource(const std::shared_ptr<LWSegmentsViewDatasource>& dataSource) {
    dataSource_ = dataSource;
    reloadData();
    if (legalSelectedIndex()) {
        const auto index = static_cast<size_t>(selectedIndex_);
        // With from and to equal, the cell is first given degree 0 and then 1, so it ends up with
        // the selected look.
        moveFromToPercent(index, index, 1);
    }
}

void LWSegmentsView::reloadData() {
    for (const auto& cell : segmentCells_) cell->removeFromSuperview();
    segmentCells_.clear();
    auto source = segmentsDataSource();
    const size_t count = source ? source->numberOfCellsInSegementsView(this) : 0;
    if (count == 0 && animator_) animator_->hide();
    std::vector<std::shared_ptr<LWSegmentsCellView>> cells;
    for (size_t i = 0; i < count; ++i) {
        auto cell = source->segmentsViewCellForIndex(this, i);
        if (!cell) cell = std::make_shared<LWSegmentsCellView>();  // keeps indexes aligned
        cells.push_back(cell);
        addSubview(cell);
    }
    // Handed over only when complete, so a call back into the bar while the source makes cells
    // finds none rather than some of them.
    segmentCells_ = std::move(cells);
    setNeedsLayout();
    // Forces the layout now, so that the cells have their frames before the indicator is moved to
    // one of them.
    layoutIfNeeded();
    if (count > 0 && animator_) animator_->show();
    if (legalSelectedIndex()) {
        const auto index = static_cast<size_t>(selectedIndex_);
        if (animator_) animator_->moveToIndex(index, true);
        segmentCells_[index]->updateBySwitchPercent(1, false);
        segmentCells_[index]->setSelected(true);
    } else {
        // A selection that no longer fits is dropped without a delegate message: index 4 becomes
        // -1 when only 3 cells are left.
        selectedIndex_ = -1;
    }
}

void LWSegmentsView::setSelectedIndexAnimatedNotifyDelegate(size_t index, bool animated, bool notifyDelegate) {
    // Choosing the current index again changes no state; at most the delegate hears of a
    // re-selection.
    if (selectedIndex_ >= 0 && index == static_cast<size_t>(selectedIndex_)) {
        if (allowReSelected_ && notifyDelegate)
            if (auto d = segmentsDelegate()) d->segmentsViewReSelectedAtIndex(this, index);
        return;
    }
    // An index without a cell has nothing to select or mark.
    if (index >= segmentCells_.size()) return;
    if (legalSelectedIndex()) {
        const auto& old = segmentCells_[static_cast<size_t>(selectedIndex_)];
        old->setSelected(false);
        old->updateBySwitchPercent(0, animated);
    }
    // Updated before the delegate is called, so selectedIndex() already answers the new index
    // inside the callback.
    selectedIndex_ = static_cast<long>(index);
    if (animator_) animator_->moveToIndex(index, animated);
    segmentCells_[index]->setSelected(true);
    segmentCells_[index]->updateBySwitchPercent(1, animated);
    if (notifyDelegate)
        if (auto d = segmentsDelegate()) d->segmentsViewDidSelectedAtIndex(this, index);
    adjustToCenter();
}

// The index argument is not used: whatever is selected gets un-selected. The delegate is told
// while selectedIndex_ still holds the old index.
void LWSegmentsView::setUnSelectedIndexAnimatedNotifyDelegate(size_t, bool animated, bool notifyDelegate) {
    if (!allowUnSelected_ || !legalSelectedIndex()) return;
    const auto old = static_cast<size_t>(selectedIndex_);
    segmentCells_[old]->setSelected(false);
    segmentCells_[old]->updateBySwitchPercent(0, animated);
    if (notifyDelegate)
        if (auto d = segmentsDelegate()) d->segmentsViewDidUnSelectedAtIndex(this, old);
    selectedIndex_ = -1;
}

void LWSegmentsView::moveFromToPercent(size_t from, size_t to, double percent) {
    const size_t count = segmentCells_.size();
    if (to >= count) return;
    // The two degrees add up to 1: at percent 0.25 the cell being left gets 0.75 and the one being
    // entered 0.25. A from outside the cells is passed over, so a move can start from no cell.
    if (from < count) segmentCells_[from]->updateBySwitchPercent(1 - percent, false);
    segmentCells_[to]->updateBySwitchPercent(percent, false);
    if (animator_) animator_->moveSegmentFromToPercentAnimated(from, to, percent, false);
}

void LWSegmentsView::adjustToCenter() {
    if (!needAdjustToCenter_) return;
    const CGSize content = contentSize();
    const CGSize size = frame().size;
    if (content.width == size.width && content.height == size.height) return;
    if (!legalSelectedIndex()) return;
    const CGRect cell = segmentCells_[static_cast<size_t>(selectedIndex_)]->frame();
    CGPoint target = contentOffset();
    // Puts the cell's leading edge at the middle of the view, held within the content. With a view
    // of 300 and a content of 1000, origin 400 gives 250, origin 100 gives 0 and origin 900 gives
    // 700. An axis whose content fits keeps its offset.
    auto axis = [](CGFloat extent, CGFloat contentExtent, CGFloat origin, CGFloat current) {
        if (!(extent < contentExtent)) return current;
        CGFloat t = origin - extent / 2;
        if (t < 0) t = 0;
        if (origin + extent / 2 > contentExtent) t = contentExtent - extent;
        return t;
    };
    target.x = axis(size.width, content.width, cell.origin.x, target.x);
    target.y = axis(size.height, content.height, cell.origin.y, target.y);
    setContentOffset(target, true);
}

// ------------------------------------------------------------ touches

size_t LWSegmentsView::cellIndexAtPoint(CGPoint point) const {
    for (size_t i = 0; i < segmentCells_.size(); ++i)
        if (CGRectContainsPoint(segmentCells_[i]->frame(), point)) return i;
    return NSNotFound;
}

namespace {
CGPoint anyTouchLocation(const UITouchSet& touches, UIEvent* event, const UIView* view) {
    if (event) {
        const auto all = event->allTouches();
        if (!all.empty()) return (*all.begin())->locationInView(view);
    }
    if (!touches.empty()) return (*touches.begin())->locationInView(view);
    // Lies outside any cell whose frame starts at or beyond the origin, so it hits nothing.
    return CGPointMake(-1, -1);
}
}  // namespace

void LWSegmentsView::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    UIScrollView::touchesBegan(touches, event);
    if (touches.empty()) return;
    const size_t index = cellIndexAtPoint(anyTouchLocation(touches, event, this));
    if (index == NSNotFound) return;
    // A refused touch is not recorded, so its end changes nothing and the cell is never
    // highlighted.
    if (auto d = segmentsDelegate(); d && !d->segmentsViewShouldSelectedAtIndex(this, index)) return;
    touchesBeginIndex_ = index;
    segmentCells_[index]->setHilighted(true);
}

void LWSegmentsView::touchesMoved(const UITouchSet& touches, UIEvent* event) { UIScrollView::touchesMoved(touches, event); }

void LWSegmentsView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    UIScrollView::touchesEnded(touches, event);
    if (touchesBeginIndex_ == NSNotFound) return;
    // A delegate callback may release the last outside reference to the bar; this one keeps it
    // alive until the method returns.
    auto keep = shared_from_this();
    const size_t began = touchesBeginIndex_;
    touchesBeginIndex_ = NSNotFound;
    const size_t index = cellIndexAtPoint(anyTouchLocation(touches, event, this));
    // The cells may have been reloaded during the touch, so the old index is checked against the
    // current ones.
    if (began < segmentCells_.size()) segmentCells_[began]->setHilighted(false);
    if (index != began) return;
    if (selectedIndex_ < 0 || index != static_cast<size_t>(selectedIndex_)) {
        setSelectedIndexAnimatedNotifyDelegate(index, true, true);
    } else if (allowReSelected_) {
        setSelectedIndexAnimatedNotifyDelegate(index, true, true);
    } else if (allowUnSelected_) {
        setUnSelectedIndexAnimatedNotifyDelegate(static_cast<size_t>(selectedIndex_), true, true);
    }
}

void LWSegmentsView::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    UIScrollView::touchesCancelled(touches, event);
    // Only the highlight and the recorded index are cleared; a cancelled touch leaves the
    // selection alone.
    if (touchesBeginIndex_ == NSNotFound) return;
    if (touchesBeginIndex_ < segmentCells_.size()) segmentCells_[touchesBeginIndex_]->setHilighted(false);
    touchesBeginIndex_ = NSNotFound;
}

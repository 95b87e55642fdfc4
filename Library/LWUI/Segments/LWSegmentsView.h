// The segment bar: a scrollable row (or column) of cells of which at most
// one is selected. Cells come from a data source, selection events go to a
// delegate, and an optional indicator ("animator") marks the selected cell.
// The bar handles its own touches: down and up on the same cell selects it,
// re-selects it or un-selects it, depending on two switches. The layouts are
// its subclasses LWHorizontalSegmentsView and LWVerticalSegmentsView.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "LWUI/Segments/LWSegmentsCellView.h"
#include "LWUI/Segments/LWSegmentsViewAnimator.h"
#include "UIKit/UIKit.h"

class LWSegmentsView;

// (All selectors but the first start with "segmentsView:", so the names
// join their keywords.)
class LWSegmentsViewDatasource {
public:
    virtual ~LWSegmentsViewDatasource() = default;
    virtual size_t numberOfCellsInSegementsView(LWSegmentsView* segmentsView) = 0;
    virtual std::shared_ptr<LWSegmentsCellView> segmentsViewCellForIndex(LWSegmentsView* segmentsView, size_t index) = 0;
    // Asked again on every layout pass.
    virtual CGSize segmentsViewCellSizeForIndex(LWSegmentsView* segmentsView, size_t index) = 0;
    // Optional: the content rectangle in the cell's coordinates (nullopt:
    // not implemented).
    virtual std::optional<CGRect> segmentsViewCellContentRectForIndex(LWSegmentsView*, size_t) { return std::nullopt; }
};

// Every method is optional; the defaults are what the bar does for a
// delegate without it (a missing shouldSelected lets every touch through).
class LWSegmentsViewDelegate {
public:
    virtual ~LWSegmentsViewDelegate() = default;
    virtual bool segmentsViewShouldSelectedAtIndex(LWSegmentsView*, size_t) { return true; }
    virtual void segmentsViewDidSelectedAtIndex(LWSegmentsView*, size_t) {}
    virtual void segmentsViewDidUnSelectedAtIndex(LWSegmentsView*, size_t) {}
    virtual void segmentsViewReSelectedAtIndex(LWSegmentsView*, size_t) {}
};

class LWSegmentsView : public UIScrollView {
    OBJC_CLASS(LWSegmentsView, UIScrollView)
public:
    LWSegmentsView() : LWSegmentsView(CGRectZero) {}
    explicit LWSegmentsView(CGRect frame);
    // The index takes effect when the data source is set (if legal then).
    explicit LWSegmentsView(long selectedIndex);

    std::shared_ptr<LWSegmentsViewDatasource> segmentsDataSource() const { return dataSource_.lock(); }
    // Loads the cells at once, then puts the indicator on the selection.
    void setSegmentsDataSource(const std::shared_ptr<LWSegmentsViewDatasource>& dataSource);
    std::shared_ptr<LWSegmentsViewDelegate> segmentsDelegate() const { return delegate_.lock(); }
    void setSegmentsDelegate(const std::shared_ptr<LWSegmentsViewDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<LWSegmentsViewAnimator>& animator() const { return animator_; }
    void setAnimator(std::shared_ptr<LWSegmentsViewAnimator> animator) { animator_ = std::move(animator); }

    bool needAdjustToCenter() const { return needAdjustToCenter_; }
    void setNeedAdjustToCenter(bool v) { needAdjustToCenter_ = v; }
    bool allowUnSelected() const { return allowUnSelected_; }
    void setAllowUnSelected(bool v) { allowUnSelected_ = v; }
    bool allowReSelected() const { return allowReSelected_; }
    void setAllowReSelected(bool v) { allowReSelected_ = v; }

    // -1 when none.
    long selectedIndex() const { return selectedIndex_; }
    // NSNotFound when no accepted touch is down.
    size_t touchesBeginIndex() const { return touchesBeginIndex_; }
    const std::vector<std::shared_ptr<LWSegmentsCellView>>& segmentCells() const { return segmentCells_; }

    void reloadData();
    bool legalSelectedIndex() const;
    // Without delegate messages.
    void setSelectedIndexAnimated(size_t index, bool animated) { setSelectedIndexAnimatedNotifyDelegate(index, animated, false); }
    // An index outside the cells is ignored.
    void setSelectedIndexAnimatedNotifyDelegate(size_t index, bool animated, bool notifyDelegate);
    void setUnSelectedIndexAnimated(size_t index, bool animated) { setUnSelectedIndexAnimatedNotifyDelegate(index, animated, false); }
    void setUnSelectedIndexAnimatedNotifyDelegate(size_t index, bool animated, bool notifyDelegate);
    // Swipe progress between two cells; changes no selection.
    void moveFromToPercent(size_t from, size_t to, double percent);
    void adjustToCenter();

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

protected:
    // The index of the first cell whose frame holds the point, or NSNotFound.
    size_t cellIndexAtPoint(CGPoint point) const;
    size_t cellCount() const;

private:
    void commonInit();
    std::vector<std::shared_ptr<LWSegmentsCellView>> segmentCells_;
    size_t touchesBeginIndex_;
    long selectedIndex_ = -1;
    bool needAdjustToCenter_ = false;
    bool allowUnSelected_ = false;
    bool allowReSelected_ = false;
    std::weak_ptr<LWSegmentsViewDatasource> dataSource_;
    std::weak_ptr<LWSegmentsViewDelegate> delegate_;
    std::shared_ptr<LWSegmentsViewAnimator> animator_;
};

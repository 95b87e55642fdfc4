// The indicator of a segment bar (its "animator"), which marks the selected
// cell. This base class does nothing on any operation; a look subclasses it.
#pragma once

#include <memory>

#include "Runtime/Runtime.h"

class LWSegmentsView;

class LWSegmentsViewAnimator : public NSObject {
    OBJC_CLASS(LWSegmentsViewAnimator, NSObject)
public:
    LWSegmentsViewAnimator() = default;
    explicit LWSegmentsViewAnimator(const std::shared_ptr<LWSegmentsView>& segmentsView);
    std::shared_ptr<LWSegmentsView> segmentsView() const { return segmentsView_.lock(); }

    // `from` may be NSNotFound-like (out of range): no start cell.
    virtual void moveSegmentFromToPercentAnimated(size_t from, size_t to, double percent, bool animated) {}
    virtual void moveToIndex(size_t index, bool animated) {}
    virtual void hide() {}
    virtual void show() {}

private:
    std::weak_ptr<LWSegmentsView> segmentsView_;
};

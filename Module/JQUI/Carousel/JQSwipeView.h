// The carousel with automatic paging: while `autoScrollByPage` is on, a
// repeating timer moves it forward by one item every
// `autoScrollByPageTimeInterval` seconds (0.8 s per step), but only while the
// view is in a superview. Each layout pass starts or stops the timer to
// match the switch; a running timer keeps its period until it is stopped,
// so a new interval takes effect at the next start.
//
// The item size comes from the delegate when it gives one; otherwise from
// an item view: the current one when several are loaded, the only one when
// one is, else a view the data source makes for item 0. Sides below 0.0001
// become 1, so a carousel never divides by a zero item width.
#pragma once

#include <memory>

#include "Dispatch/NSTimer.h"
#include "UIKit/KVCarouselView.h"

class JQSwipeView : public KVCarouselView {
    OBJC_CLASS(JQSwipeView, KVCarouselView)
public:
    JQSwipeView() : JQSwipeView(CGRectZero) {}
    explicit JQSwipeView(CGRect frame);
    ~JQSwipeView() override;

    bool autoScrollByPage() const { return autoScrollByPage_; }
    void setAutoScrollByPage(bool on);
    double autoScrollByPageTimeInterval() const { return autoScrollByPageTimeInterval_; }
    void setAutoScrollByPageTimeInterval(double seconds);

    void jq_startAutoScroll();
    void jq_endAutoScroll();
    bool isAutoScrolling() const { return timer_ != nullptr; }

    void layoutSubviews() override;

    static constexpr double kAutoScrollStepDuration = 0.8;

protected:
    void updateItemSizeAndCount() override;

private:
    bool autoScrollByPage_ = false;
    double autoScrollByPageTimeInterval_ = 3.0;
    std::shared_ptr<NSTimer> timer_;
};

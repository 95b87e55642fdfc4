// The segmented control: a row of titled segments of equal width (unless a
// segment is given its own), at most one of them selected. A tap on an
// enabled segment that is not the selected one selects it and sends
// ValueChanged; selecting by code sends nothing. The frame and dividers are
// drawn in the tint colour, the selected segment filled with it; the titles
// are labels inside the control that take no touches.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "UIKit/UIControl.h"
#include "UIKit/UILabel.h"

inline constexpr long UISegmentedControlNoSegment = -1;

class UISegmentedControl : public UIControl {
    OBJC_CLASS(UISegmentedControl, UIControl)
public:
    UISegmentedControl();
    explicit UISegmentedControl(CGRect frame);
    // One segment per title, none selected, sized to fit the titles.
    explicit UISegmentedControl(const std::vector<std::string>& items);

    long numberOfSegments() const { return static_cast<long>(segments_.size()); }
    // The index is clamped into 0...numberOfSegments.
    void insertSegmentWithTitle(const std::string& title, long segment, bool animated = false);
    // An index out of range changes nothing; removing the selected segment
    // leaves none selected, removing one before it keeps the same segment
    // selected.
    void removeSegmentAtIndex(long segment, bool animated = false);
    void removeAllSegments();
    void setTitle(const std::string& title, long segment);
    // Empty for an index out of range.
    std::string titleForSegmentAtIndex(long segment) const;
    void setEnabledForSegmentAtIndex(bool enabled, long segment);
    bool isEnabledForSegmentAtIndex(long segment) const;
    // 0 (the default) shares the width left by the fixed segments.
    void setWidthForSegmentAtIndex(CGFloat width, long segment);
    CGFloat widthForSegmentAtIndex(long segment) const;

    long selectedSegmentIndex() const { return selected_; }
    // UISegmentedControlNoSegment or an index in range; anything else is
    // ignored. Set by code: no ValueChanged.
    void setSelectedSegmentIndex(long index);

    // The segment's frame in the control's bounds (zero out of range), and
    // the segment under a point of the bounds (UISegmentedControlNoSegment
    // outside them).
    CGRect kvRectForSegmentAtIndex(long segment) const;
    long kvSegmentAtPoint(CGPoint point) const;
    std::shared_ptr<UILabel> kvTitleLabelAtIndex(long segment) const;

    // Each title's width plus padding, kHeight high.
    CGSize sizeThatFits(CGSize size) const override;
    CGSize intrinsicContentSize() const override { return sizeThatFits(CGSizeZero); }
    void layoutSubviews() override;
    void drawRect(CGRect rect) override;
    void tintColorDidChange() override { setNeedsLayout(); setNeedsDisplay(); }

    bool beginTrackingWithTouch(UITouch* touch, UIEvent* event) override;
    void endTrackingWithTouch(UITouch* touch, UIEvent* event) override;

    static constexpr CGFloat kHeight = 32;
    static constexpr CGFloat kTitlePadding = 24;
    static constexpr CGFloat kCornerRadius = 4;

protected:
    void kvStateDidChange() override { setNeedsLayout(); setNeedsDisplay(); }

private:
    struct Segment {
        std::shared_ptr<UILabel> label;
        bool enabled = true;
        CGFloat width = 0;
    };
    void segmentsDidChange();
    std::vector<Segment> segments_;
    long selected_ = UISegmentedControlNoSegment;
    long touched_ = UISegmentedControlNoSegment;
};

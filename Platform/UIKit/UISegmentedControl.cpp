/*
 * Shows a row of titled segments, at most one of them selected, and lets a touch change the
 * selection. Titles are label subviews placed and coloured in layoutSubviews, while drawRect
 * paints the fill, dividers and outline; both, like hit testing, take their rectangles from
 * kvRectForSegmentAtIndex and so agree. Adding, removing, enabling or sizing a segment ends in
 * segmentsDidChange, which asks for a new size, layout and drawing. A touch sends the
 * value-changed event when it ends on another enabled segment; setSelectedSegmentIndex sends none.
 */
#include "UIKit/UISegmentedControl.h"

#include <algorithm>
#include <cmath>

#include "Graphics/CGContext.h"
#include "Graphics/CGPath.h"
#include "UIKit/UITouch.h"

OBJC_REGISTER(UISegmentedControl);

namespace {

const UIFont& segmentFont() {
    static const UIFont font = UIFont::systemFontOfSize(13);
    return font;
}

}  // namespace

UISegmentedControl::UISegmentedControl() : UISegmentedControl(CGRectZero) {}

UISegmentedControl::UISegmentedControl(CGRect frame) : UIControl(frame) {}

UISegmentedControl::UISegmentedControl(const std::vector<std::string>& items) : UIControl(CGRectZero) {
    for (const auto& title : items) insertSegmentWithTitle(title, numberOfSegments());
    const CGSize size = sizeThatFits(CGSizeZero);
    setFrame(CGRectMake(0, 0, size.width, size.height));
}

void UISegmentedControl::insertSegmentWithTitle(const std::string& title, long segment, bool /*animated*/) {
    // A position out of range goes to the nearer end, so the insertion point is valid.
    segment = std::clamp(segment, 0L, numberOfSegments());
    Segment added;
    added.label = std::make_shared<UILabel>();
    // Touches must reach the control, not the title.
    added.label->setUserInteractionEnabled(false);
    added.label->setFont(segmentFont());
    added.label->setTextAlignment(NSTextAlignmentCenter);
    added.label->setText(title);
    addSubview(added.label);
    segments_.insert(segments_.begin() + segment, std::move(added));
    // The selection stays with its segment: with 1 selected, inserting at 0 or 1 makes it 2. An
    // empty selection is untouched only because UISegmentedControlNoSegment is negative.
    if (selected_ >= segment) ++selected_;
    segmentsDidChange();
}

void UISegmentedControl::removeSegmentAtIndex(long segment, bool /*animated*/) {
    if (segment < 0 || segment >= numberOfSegments()) return;
    segments_[segment].label->removeFromSuperview();
    segments_.erase(segments_.begin() + segment);
    // Removing the selected segment leaves none selected; removing an earlier one shifts the
    // index, so 3 becomes 2. Neither sends an event.
    if (selected_ == segment) {
        selected_ = UISegmentedControlNoSegment;
    } else if (selected_ > segment) {
        --selected_;
    }
    segmentsDidChange();
}

void UISegmentedControl::removeAllSegments() {
    for (const auto& s : segments_) s.label->removeFromSuperview();
    segments_.clear();
    selected_ = UISegmentedControlNoSegment;
    segmentsDidChange();
}

void UISegmentedControl::setTitle(const std::string& title, long segment) {
    if (segment < 0 || segment >= numberOfSegments()) return;
    segments_[segment].label->setText(title);
    invalidateIntrinsicContentSize();
}

std::string UISegmentedControl::titleForSegmentAtIndex(long segment) const {
    if (segment < 0 || segment >= numberOfSegments()) return {};
    return segments_[segment].label->text();
}

void UISegmentedControl::setEnabledForSegmentAtIndex(bool enabled, long segment) {
    if (segment < 0 || segment >= numberOfSegments()) return;
    segments_[segment].enabled = enabled;
    segmentsDidChange();
}

bool UISegmentedControl::isEnabledForSegmentAtIndex(long segment) const {
    return segment >= 0 && segment < numberOfSegments() && segments_[segment].enabled;
}

void UISegmentedControl::setWidthForSegmentAtIndex(CGFloat width, long segment) {
    // Written as a negated comparison so that NaN is refused too. A width of 0 puts the segment
    // back among those sharing the remaining space.
    if (segment < 0 || segment >= numberOfSegments() || !(width >= 0)) return;
    segments_[segment].width = width;
    segmentsDidChange();
}

CGFloat UISegmentedControl::widthForSegmentAtIndex(long segment) const {
    if (segment < 0 || segment >= numberOfSegments()) return 0;
    return segments_[segment].width;
}

void UISegmentedControl::setSelectedSegmentIndex(long index) {
    if (index != UISegmentedControlNoSegment && (index < 0 || index >= numberOfSegments())) return;
    if (index == selected_) return;
    selected_ = index;
    setNeedsLayout();
    setNeedsDisplay();
}

void UISegmentedControl::segmentsDidChange() {
    invalidateIntrinsicContentSize();
    setNeedsLayout();
    setNeedsDisplay();
}

CGRect UISegmentedControl::kvRectForSegmentAtIndex(long segment) const {
    if (segment < 0 || segment >= numberOfSegments()) return CGRectZero;
    const CGRect b = bounds();
    CGFloat fixed = 0;
    long shared = 0;
    for (const auto& s : segments_) {
        if (s.width > 0) {
            fixed += s.width;
        } else {
            ++shared;
        }
    }
    // Segments without a width of their own split what is left. In 300 points, widths of 60, 0 and
    // 0 give (300 - 60) / 2 = 120 each, so the last starts at 180. Fixed widths beyond the bounds
    // leave the others 0, not a negative width.
    const CGFloat each = shared > 0 ? std::max<CGFloat>(0, b.size.width - fixed) / shared : 0;
    CGFloat x = b.origin.x;
    for (long i = 0; i < segment; ++i) x += segments_[i].width > 0 ? segments_[i].width : each;
    const CGFloat w = segments_[segment].width > 0 ? segments_[segment].width : each;
    return CGRectMake(x, b.origin.y, w, b.size.height);
}

long UISegmentedControl::kvSegmentAtPoint(CGPoint point) const {
    if (!CGRectContainsPoint(bounds(), point)) return UISegmentedControlNoSegment;
    for (long i = 0; i < numberOfSegments(); ++i) {
        const CGRect r = kvRectForSegmentAtIndex(i);
        // The right edge is excluded, so a point on a shared border belongs to the segment after
        // it.
        if (point.x >= CGRectGetMinX(r) && point.x < CGRectGetMaxX(r)) return i;
    }
    // Reached when fixed widths leave part of the control uncovered.
    return UISegmentedControlNoSegment;
}

std::shared_ptr<UILabel> UISegmentedControl::kvTitleLabelAtIndex(long segment) const {
    if (segment < 0 || segment >= numberOfSegments()) return nullptr;
    return segments_[segment].label;
}

CGSize UISegmentedControl::sizeThatFits(CGSize /*size*/) const {
    // Shared segments all take the widest title's width, as the control
    // gives them equal shares.
    CGFloat widest = 0, fixed = 0;
    long shared = 0;
    for (const auto& s : segments_) {
        if (s.width > 0) {
            fixed += s.width;
            continue;
        }
        ++shared;
        widest = std::max(widest, std::ceil(s.label->intrinsicContentSize().width) + kTitlePadding);
    }
    // One fixed width of 60 and two shared segments whose widest title needs 80 with padding give
    // 60 + 2 * 80 = 220.
    return CGSizeMake(fixed + widest * shared, kHeight);
}

void UISegmentedControl::layoutSubviews() {
    UIControl::layoutSubviews();
    const UIColor tint = tintColor();
    for (long i = 0; i < numberOfSegments(); ++i) {
        const auto& s = segments_[i];
        s.label->setFrame(CGRectInset(kvRectForSegmentAtIndex(i), 4, 0));
        const bool usable = isEnabled() && s.enabled;
        // White stands out on the tint that drawRect fills the selected segment with.
        const UIColor colour = i == selected_ ? UIColor::whiteColor() : tint;
        s.label->setTextColor(usable ? colour : colour.colorWithAlphaComponent(0.4));
    }
}

void UISegmentedControl::drawRect(CGRect /*rect*/) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c) return;
    // A stroke one point wide reaches half a point to either side of its path, so this inset keeps
    // it within the bounds.
    const CGRect outline = CGRectInset(bounds(), 0.5, 0.5);
    if (outline.size.width <= 0 || outline.size.height <= 0) return;
    const UIColor tint = isEnabled() ? tintColor() : tintColor().colorWithAlphaComponent(0.4);
    const CGPath frame = CGPathCreateWithRoundedRect(outline, kCornerRadius, kCornerRadius, nullptr);

    CGContextSaveGState(c);
    CGContextAddPath(c, frame);
    // Trims the square fills to the rounded corners. Clipping uses up the current path, which is
    // why the frame is added again for the outline.
    CGContextClip(c);
    // The selected segment is filled; the touched one is shaded while held.
    if (selected_ != UISegmentedControlNoSegment) {
        CGContextSetFillColorWithColor(c, tint.CGColor());
        CGContextFillRect(c, kvRectForSegmentAtIndex(selected_));
    }
    if (isHighlighted() && touched_ != UISegmentedControlNoSegment && touched_ != selected_) {
        CGContextSetFillColorWithColor(c, tint.colorWithAlphaComponent(0.15).CGColor());
        CGContextFillRect(c, kvRectForSegmentAtIndex(touched_));
    }
    CGContextSetStrokeColorWithColor(c, tint.CGColor());
    CGContextSetLineWidth(c, 1);
    for (long i = 1; i < numberOfSegments(); ++i) {
        // Centred on a half point, the line covers one whole point: an edge at 99.7 rounds to 100
        // and is drawn from 100 to 101.
        const CGFloat x = std::round(CGRectGetMinX(kvRectForSegmentAtIndex(i))) + 0.5;
        CGContextBeginPath(c);
        CGContextMoveToPoint(c, x, CGRectGetMinY(outline));
        CGContextAddLineToPoint(c, x, CGRectGetMaxY(outline));
        CGContextStrokePath(c);
    }
    // Lifts the clip, which would cut off the outer half of the outline. The stroke colour and
    // width go with it and are set again.
    CGContextRestoreGState(c);

    CGContextSetStrokeColorWithColor(c, tint.CGColor());
    CGContextSetLineWidth(c, 1);
    CGContextAddPath(c, frame);
    CGContextStrokePath(c);
}

bool UISegmentedControl::beginTrackingWithTouch(UITouch* touch, UIEvent* /*event*/) {
    touched_ = kvSegmentAtPoint(touch->locationInView(this));
    // The check also answers false for UISegmentedControlNoSegment, so a touch outside the
    // segments and one on a disabled segment both refuse tracking.
    if (!isEnabledForSegmentAtIndex(touched_)) touched_ = UISegmentedControlNoSegment;
    setNeedsDisplay();
    return touched_ != UISegmentedControlNoSegment;
}

void UISegmentedControl::endTrackingWithTouch(UITouch* touch, UIEvent* event) {
    // The segment is chosen where the finger lifts, as long as it lifts on an
    // enabled one.
    const long segment = kvSegmentAtPoint(touch->locationInView(this));
    // Cleared before the checks below, so the shading goes away even when the selection stays the
    // same.
    touched_ = UISegmentedControlNoSegment;
    setNeedsDisplay();
    if (!isEnabledForSegmentAtIndex(segment) || segment == selected_) return;
    // Stored before the event is sent, so that handlers read the new index.
    selected_ = segment;
    setNeedsLayout();
    kvSendActionsForControlEvents(UIControlEventValueChanged,
                                  event ? std::static_pointer_cast<UIEvent>(event->shared_from_this()) : nullptr);
}

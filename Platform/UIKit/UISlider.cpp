/*
 * Places a thumb and two track views from a value in a range, and turns a finger's movement back
 * into such a value. The setters only store state and ask for layout; layoutSubviews then works
 * out the frames, images and colours from that state. Touch tracking runs begin, continue, then
 * end or cancel, and begin records the grab offset and starting value that the later calls read.
 * Layout and touch handling share trackRectForBounds and thumbRectForBounds, so an override of
 * either changes both.
 */
#include "UIKit/UISlider.h"

#include <algorithm>
#include <cmath>

#include "Graphics/CGContext.h"

OBJC_REGISTER(UISlider);

namespace {

// The key must equal the whole state: a combined state such as highlighted plus selected does not
// find an image stored for highlighted alone, and takes the normal one. Null when there is
// neither.
template <class Map>
std::shared_ptr<UIImage> imageFor(const Map& map, UIControlState state) {
    if (auto it = map.find(state); it != map.end()) return it->second;
    if (auto it = map.find(UIControlStateNormal); it != map.end()) return it->second;
    return nullptr;
}

template <class Map>
void store(Map& map, std::shared_ptr<UIImage> image, UIControlState state) {
    // A null image removes the entry instead of being stored, because imageFor returns the first
    // entry it finds and a stored null would hide the normal state's image.
    if (image) {
        map[state] = std::move(image);
    } else {
        map.erase(state);
    }
}

std::shared_ptr<UIImageView> trackView() {
    auto view = std::make_shared<UIImageView>();
    // With interaction off, touches on the track reach the slider itself, which does the tracking.
    view->setUserInteractionEnabled(false);
    view->layer()->setCornerRadius(UISlider::kTrackHeight / 2);
    view->setClipsToBounds(true);
    return view;
}

}  // namespace

UISlider::UISlider() : UISlider(CGRectZero) {}

UISlider::UISlider(CGRect frame) : UIControl(frame) {
    minimumTrackView_ = trackView();
    maximumTrackView_ = trackView();
    thumbView_ = std::make_shared<UIImageView>();
    thumbView_->setUserInteractionEnabled(false);
    // The thumb is added last so that it lies in front of both tracks.
    addSubview(minimumTrackView_);
    addSubview(maximumTrackView_);
    addSubview(thumbView_);
}

void UISlider::setValue(float value, bool /*animated*/) {
    // std::clamp passes NaN through, and NaN differs from every number, so without this test it
    // would be stored as the value.
    if (std::isnan(value)) return;
    value = std::clamp(value, minimumValue_, maximumValue_);
    if (value == value_) return;
    value_ = value;
    valueDidChange();
}

void UISlider::setMinimumValue(float value) {
    if (std::isnan(value)) return;
    minimumValue_ = value;
    // The other bound moves before the value is clamped, since std::clamp needs its low bound not
    // above its high one. With 0...1 and value 0.5, a minimum of 3 gives the range 3...3 and the
    // value 3.
    if (maximumValue_ < value) maximumValue_ = value;
    value_ = std::clamp(value_, minimumValue_, maximumValue_);
    valueDidChange();
}

void UISlider::setMaximumValue(float value) {
    if (std::isnan(value)) return;
    maximumValue_ = value;
    if (minimumValue_ > value) minimumValue_ = value;
    value_ = std::clamp(value_, minimumValue_, maximumValue_);
    valueDidChange();
}

// Sends no action, so the setters stay silent; the tracking methods send ValueChanged themselves.
void UISlider::valueDidChange() {
    setNeedsLayout();
    setNeedsDisplay();
}

void UISlider::setMinimumTrackTintColor(std::optional<UIColor> color) {
    minimumTrackTintColor_ = std::move(color);
    setNeedsLayout();
}

void UISlider::setMaximumTrackTintColor(std::optional<UIColor> color) {
    maximumTrackTintColor_ = std::move(color);
    setNeedsLayout();
}

void UISlider::setThumbTintColor(std::optional<UIColor> color) {
    thumbTintColor_ = std::move(color);
    // The cached thumb was drawn in the old tint; dropping it makes currentThumbImage draw a new
    // one.
    defaultThumb_.reset();
    setNeedsLayout();
}

void UISlider::setThumbImage(std::shared_ptr<UIImage> image, UIControlState state) {
    store(thumbImages_, std::move(image), state);
    setNeedsLayout();
}

std::shared_ptr<UIImage> UISlider::thumbImageForState(UIControlState state) const { return imageFor(thumbImages_, state); }

void UISlider::setMinimumTrackImage(std::shared_ptr<UIImage> image, UIControlState state) {
    store(minimumTrackImages_, std::move(image), state);
    setNeedsLayout();
}

std::shared_ptr<UIImage> UISlider::minimumTrackImageForState(UIControlState state) const {
    return imageFor(minimumTrackImages_, state);
}

void UISlider::setMaximumTrackImage(std::shared_ptr<UIImage> image, UIControlState state) {
    store(maximumTrackImages_, std::move(image), state);
    setNeedsLayout();
}

std::shared_ptr<UIImage> UISlider::maximumTrackImageForState(UIControlState state) const {
    return imageFor(maximumTrackImages_, state);
}

// The slider's own thumb is drawn on first need and kept in a mutable member, as this method is
// const. The result is null if no context could be had, so the geometry methods fall back to
// kDefaultThumbSize.
std::shared_ptr<UIImage> UISlider::currentThumbImage() const {
    if (auto image = thumbImageForState(state())) return image;
    if (!defaultThumb_) {
        // A white disc with a thin grey rim (or the thumb tint).
        const CGFloat d = kDefaultThumbSize;
        // Not opaque, so the corners around the disc stay transparent; scale 0 takes the screen's
        // scale.
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(d, d), false, 0);
        if (CGContextRef c = UIGraphicsGetCurrentContext()) {
            CGContextSetFillColorWithColor(c, UIColor::colorWithWhite(0.8, 1).CGColor());
            CGContextFillEllipseInRect(c, CGRectMake(0, 0, d, d));
            CGContextSetFillColorWithColor(c, thumbTintColor_.value_or(UIColor::whiteColor()).CGColor());
            // Inset by half a point on each side: a 27-point disc over the grey 28-point one
            // leaves the rim showing.
            CGContextFillEllipseInRect(c, CGRectMake(0.5, 0.5, d - 1, d - 1));
            defaultThumb_ = UIGraphicsGetImageFromCurrentImageContext();
        }
        UIGraphicsEndImageContext();
    }
    return defaultThumb_;
}

CGRect UISlider::trackRectForBounds(CGRect bounds) const {
    return CGRectMake(bounds.origin.x, bounds.origin.y + (bounds.size.height - kTrackHeight) / 2, bounds.size.width,
                      kTrackHeight);
}

CGRect UISlider::thumbRectForBounds(CGRect bounds, CGRect trackRect, float value) const {
    const auto image = currentThumbImage();
    const CGSize size = image ? image->size() : CGSizeMake(kDefaultThumbSize, kDefaultThumbSize);
    // Equal bounds give a range of 0; the test avoids dividing by it and puts the thumb at the
    // left end.
    const float range = maximumValue_ - minimumValue_;
    CGFloat fraction = range > 0 ? (std::clamp(value, minimumValue_, maximumValue_) - minimumValue_) / range : 0;
    // The thumb's left edge moves over the track's width less its own. On a 128-wide track a
    // 28-wide thumb travels 100, so the value 0.25 in 0...1 puts it at x 25. A track narrower than
    // the thumb gives no travel.
    const CGFloat travel = std::max<CGFloat>(0, trackRect.size.width - size.width);
    return CGRectMake(trackRect.origin.x + travel * fraction,
                      bounds.origin.y + (bounds.size.height - size.height) / 2, size.width, size.height);
}

CGSize UISlider::sizeThatFits(CGSize size) const {
    const auto image = currentThumbImage();
    const CGFloat thumb = image ? image->size().height : kDefaultThumbSize;
    // At least 28 + 3 = 31 high; a taller thumb image raises it.
    return CGSizeMake(size.width, std::max(thumb, kDefaultThumbSize + 3));
}

CGSize UISlider::intrinsicContentSize() const {
    const auto image = currentThumbImage();
    const CGFloat thumb = image ? image->size().height : kDefaultThumbSize;
    return CGSizeMake(UIViewNoIntrinsicMetric, std::max(thumb, kDefaultThumbSize + 3));
}

void UISlider::layoutSubviews() {
    UIControl::layoutSubviews();
    const CGRect b = bounds();
    const CGRect track = trackRectForBounds(b);
    const CGRect thumb = thumbRectForBounds(b, track, value_);
    // The tracks meet under the thumb's centre. The clamp keeps both widths from going negative:
    // on a track 10 wide, a 28-wide thumb has its centre at 14, and the split stays at 10.
    const CGFloat split = std::clamp(CGRectGetMidX(thumb), CGRectGetMinX(track), CGRectGetMaxX(track));

    minimumTrackView_->setFrame(CGRectMake(track.origin.x, track.origin.y, split - track.origin.x, track.size.height));
    minimumTrackView_->setImage(currentMinimumTrackImage());
    // A track image takes the place of the tint, so the background is cleared and cannot show
    // through the image.
    minimumTrackView_->setBackgroundColor(currentMinimumTrackImage() ? std::nullopt
                                                                     : std::optional<UIColor>(minimumTrackTintColor_.value_or(tintColor())));
    maximumTrackView_->setFrame(CGRectMake(split, track.origin.y, CGRectGetMaxX(track) - split, track.size.height));
    maximumTrackView_->setImage(currentMaximumTrackImage());
    maximumTrackView_->setBackgroundColor(
        currentMaximumTrackImage() ? std::nullopt
                                   : std::optional<UIColor>(maximumTrackTintColor_.value_or(UIColor::colorWithWhite(0.89, 1))));
    thumbView_->setImage(currentThumbImage());
    thumbView_->setFrame(thumb);
}

// A new state can select other images, which layoutSubviews applies.
void UISlider::kvStateDidChange() { setNeedsLayout(); }

// The inverse of thumbRectForBounds. With a 128-wide track at 0, a 28-wide thumb and the range
// 0...1, x 64 and a grab offset of 4 give the centre 60 and (60 - 14) / 100 = 0.46. Positions past
// either end give the bound there.
float UISlider::valueAtX(CGFloat x) const {
    const CGRect b = bounds();
    const CGRect track = trackRectForBounds(b);
    const CGRect thumb = thumbRectForBounds(b, track, value_);
    const CGFloat travel = track.size.width - thumb.size.width;
    // Without travel no position stands for a value, so the present one is kept and nothing is
    // divided by 0.
    if (travel <= 0) return value_;
    const CGFloat centre = x - grabOffset_;
    const CGFloat fraction = std::clamp<CGFloat>((centre - track.origin.x - thumb.size.width / 2) / travel, 0, 1);
    return minimumValue_ + static_cast<float>(fraction) * (maximumValue_ - minimumValue_);
}

bool UISlider::beginTrackingWithTouch(UITouch* touch, UIEvent* /*event*/) {
    const CGPoint p = touch->locationInView(this);
    const CGRect b = bounds();
    const CGRect thumb = thumbRectForBounds(b, trackRectForBounds(b), value_);
    // A 28-point thumb gains (44 - 28) / 2 = 8 points on each side; one larger than 44 gains none
    // and is not shrunk.
    const CGFloat dx = std::max<CGFloat>(0, (kMinimumTouchSize - thumb.size.width) / 2);
    const CGFloat dy = std::max<CGFloat>(0, (kMinimumTouchSize - thumb.size.height) / 2);
    if (!CGRectContainsPoint(CGRectInset(thumb, -dx, -dy), p)) return false;
    // Kept so that the thumb does not jump to centre itself under the finger on the first move.
    grabOffset_ = p.x - CGRectGetMidX(thumb);
    valueAtTouchDown_ = value_;
    return true;
}

bool UISlider::continueTrackingWithTouch(UITouch* touch, UIEvent* event) {
    const float value = valueAtX(touch->locationInView(this).x);
    if (value != value_) {
        value_ = value;
        valueDidChange();
        // Layout is done before the actions go out, so a handler finds the thumb at its new place.
        layoutIfNeeded();
        if (continuous_) {
            kvSendActionsForControlEvents(UIControlEventValueChanged,
                                          event ? std::static_pointer_cast<UIEvent>(event->shared_from_this()) : nullptr);
        }
    }
    return true;
}

void UISlider::endTrackingWithTouch(UITouch* touch, UIEvent* event) {
    // The lift's position is applied first, so the comparison below sees the final value. A
    // non-continuous drag that ends where it began sends nothing.
    continueTrackingWithTouch(touch, event);
    if (!continuous_ && value_ != valueAtTouchDown_) {
        kvSendActionsForControlEvents(UIControlEventValueChanged,
                                      event ? std::static_pointer_cast<UIEvent>(event->shared_from_this()) : nullptr);
    }
}

void UISlider::cancelTrackingWithEvent(UIEvent* event) {
    // A cancelled drag keeps the value it reached, so a non-continuous slider still has to report
    // it.
    if (!continuous_ && value_ != valueAtTouchDown_) {
        kvSendActionsForControlEvents(UIControlEventValueChanged,
                                      event ? std::static_pointer_cast<UIEvent>(event->shared_from_this()) : nullptr);
    }
}

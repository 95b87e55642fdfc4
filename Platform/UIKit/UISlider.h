// The slider: a thumb moved along a track between a minimum and a maximum
// value. Dragging the thumb changes the value and sends ValueChanged (while
// dragging when continuous, else once at the end). The track and the thumb
// are subviews, so a slider draws like any other view.
#pragma once

#include <map>
#include <memory>
#include <optional>

#include "UIKit/UIControl.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"

class UISlider : public UIControl {
    OBJC_CLASS(UISlider, UIControl)
public:
    UISlider();
    explicit UISlider(CGRect frame);

    float value() const { return value_; }
    // Clamped to [minimumValue, maximumValue]; set by code: no ValueChanged.
    void setValue(float value) { setValue(value, false); }
    void setValue(float value, bool animated);
    float minimumValue() const { return minimumValue_; }
    // The value and the other bound follow into the new range.
    void setMinimumValue(float value);
    float maximumValue() const { return maximumValue_; }
    void setMaximumValue(float value);
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool continuous) { continuous_ = continuous; }

    std::optional<UIColor> minimumTrackTintColor() const { return minimumTrackTintColor_; }
    void setMinimumTrackTintColor(std::optional<UIColor> color);
    std::optional<UIColor> maximumTrackTintColor() const { return maximumTrackTintColor_; }
    void setMaximumTrackTintColor(std::optional<UIColor> color);
    std::optional<UIColor> thumbTintColor() const { return thumbTintColor_; }
    void setThumbTintColor(std::optional<UIColor> color);

    // Per-state images; a state without one falls back to the normal state's.
    void setThumbImage(std::shared_ptr<UIImage> image, UIControlState state);
    std::shared_ptr<UIImage> thumbImageForState(UIControlState state) const;
    void setMinimumTrackImage(std::shared_ptr<UIImage> image, UIControlState state);
    std::shared_ptr<UIImage> minimumTrackImageForState(UIControlState state) const;
    void setMaximumTrackImage(std::shared_ptr<UIImage> image, UIControlState state);
    std::shared_ptr<UIImage> maximumTrackImageForState(UIControlState state) const;
    // The thumb image shown now: the one set for the current state, else the
    // normal state's, else the slider's own round thumb (kDefaultThumbSize).
    std::shared_ptr<UIImage> currentThumbImage() const;
    std::shared_ptr<UIImage> currentMinimumTrackImage() const { return minimumTrackImageForState(state()); }
    std::shared_ptr<UIImage> currentMaximumTrackImage() const { return maximumTrackImageForState(state()); }

    // Geometry: the track across the bounds' width, kTrackHeight high,
    // centred vertically; the thumb as big as the current thumb image,
    // centred on the track and moved along it by the value's fraction of
    // the range, so that it stays on the track at both ends.
    virtual CGRect trackRectForBounds(CGRect bounds) const;
    virtual CGRect thumbRectForBounds(CGRect bounds, CGRect trackRect, float value) const;
    virtual CGRect minimumValueImageRectForBounds(CGRect bounds) const { return CGRectZero; }
    virtual CGRect maximumValueImageRectForBounds(CGRect bounds) const { return CGRectZero; }

    // Only a touch on the thumb (at least kMinimumTouchSize around its
    // centre) drags it; the thumb keeps its distance to the finger.
    bool beginTrackingWithTouch(UITouch* touch, UIEvent* event) override;
    bool continueTrackingWithTouch(UITouch* touch, UIEvent* event) override;
    void endTrackingWithTouch(UITouch* touch, UIEvent* event) override;
    void cancelTrackingWithEvent(UIEvent* event) override;

    // As wide as asked, kDefaultThumbSize high at least.
    CGSize sizeThatFits(CGSize size) const override;
    CGSize intrinsicContentSize() const override;
    void layoutSubviews() override;

    // The views that draw the slider.
    std::shared_ptr<UIImageView> kvThumbView() const { return thumbView_; }
    std::shared_ptr<UIImageView> kvMinimumTrackView() const { return minimumTrackView_; }
    std::shared_ptr<UIImageView> kvMaximumTrackView() const { return maximumTrackView_; }

    static constexpr CGFloat kDefaultThumbSize = 28;
    static constexpr CGFloat kTrackHeight = 2;
    static constexpr CGFloat kMinimumTouchSize = 44;

protected:
    void kvStateDidChange() override;

private:
    void valueDidChange();
    // The value under a point of the bounds (x only), following the offset
    // between the finger and the thumb's centre taken at touch-down.
    float valueAtX(CGFloat x) const;
    std::map<UIControlState, std::shared_ptr<UIImage>> thumbImages_;
    std::map<UIControlState, std::shared_ptr<UIImage>> minimumTrackImages_;
    std::map<UIControlState, std::shared_ptr<UIImage>> maximumTrackImages_;
    std::optional<UIColor> minimumTrackTintColor_;
    std::optional<UIColor> maximumTrackTintColor_;
    std::optional<UIColor> thumbTintColor_;
    std::shared_ptr<UIImageView> minimumTrackView_;
    std::shared_ptr<UIImageView> maximumTrackView_;
    std::shared_ptr<UIImageView> thumbView_;
    mutable std::shared_ptr<UIImage> defaultThumb_;
    float value_ = 0;
    float minimumValue_ = 0;
    float maximumValue_ = 1;
    float valueAtTouchDown_ = 0;
    CGFloat grabOffset_ = 0;
    bool continuous_ = true;
};

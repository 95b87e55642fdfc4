// A circular progress view drawn as a ring of short radial dashes: dashes
// up to the shown progress in a colour (optionally along a two-colour
// gradient), the rest in a background colour, an optional percentage in the
// middle. A new target is reached by an animation of 30 frames a second on
// the main run loop.
#pragma once

#include <cstdint>
#include <memory>

#include "Dispatch/NSTimer.h"
#include "Graphics/UIFont.h"
#include "UIKit/UIView.h"

class OVKSDottedLineProgress : public UIView {
    OBJC_CLASS(OVKSDottedLineProgress, UIView)
public:
    OVKSDottedLineProgress() { initialization(); }
    explicit OVKSDottedLineProgress(CGRect frame) : UIView(frame) { initialization(); }
    // initWithFrame:startColor:endColor:startAngle:strokeWidth:strokeLength: (angle in degrees).
    static std::shared_ptr<OVKSDottedLineProgress> create(CGRect frame, UIColor startColor, UIColor endColor,
                                                          double startAngleDegrees, double strokeWidth,
                                                          double strokeLength);
    ~OVKSDottedLineProgress() override;

    double progress() const { return progress_; }
    void setProgress(double progress);
    double fakeProgress() const { return fakeProgress_; }
    double increaseValue() const { return increaseValue_; }
    bool isReverse() const { return isReverse_; }
    bool isAnimating() const { return playLink_ != nullptr; }

    int32_t subdivCount() const { return subdivCount_; }
    void setSubdivCount(int32_t v) { subdivCount_ = v; }
    double strokeLength() const { return strokeLength_; }
    void setStrokeLength(double v) { strokeLength_ = v; }
    double strokeWidth() const { return strokeWidth_; }
    void setStrokeWidth(double v);
    double radius() const { return radius_; }
    void setRadius(double v) { radius_ = v; }
    double startAngle() const { return startAngle_; }  // radians
    void setStartAngle(double degrees);
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double v) { animationDuration_ = v; }
    const UIColor& pathBackColor() const { return pathBackColor_; }
    void setPathBackColor(const UIColor& c);
    void setStartColor(const UIColor& c) { startColor_ = c; }
    void setEndColor(const UIColor& c) { endColor_ = c; }
    void setTextColor(const UIColor& c) { textColor_ = c; }
    void setRoundStyle(bool v) { roundStyle_ = v; }
    bool roundStyle() const { return roundStyle_; }
    void setColorGradient(bool v) { colorGradient_ = v; }
    void setIncreaseFromLast(bool v) { increaseFromLast_ = v; }
    void setNotAnimated(bool v) { notAnimated_ = v; }
    bool showProgressText() const { return showProgressText_; }
    void setShowProgressText(bool v);
    void setAnimationSameTime(bool v) { animationSameTime_ = v; }

    UIColor getGradientColor(double t) const;
    // The colour dash i is drawn with at the shown progress.
    UIColor dashColor(int32_t index) const;
    // The percentage text drawn in the middle ("%.2f%%").
    std::string progressText() const;

    void drawRect(CGRect rect) override;
    void countingAction();
    void dealWithLast();

private:
    void initialization();

    std::shared_ptr<NSTimer> playLink_;
    double fakeProgress_ = 0;
    double increaseValue_ = 0;
    bool isReverse_ = false;
    int32_t subdivCount_ = 64;
    double progress_ = 0;
    double strokeLength_ = 10;
    double strokeWidth_ = 4;
    double radius_ = 0;
    double startAngle_ = 0;
    double animationDuration_ = 2;
    UIColor pathBackColor_ = UIColor::lightGrayColor();
    UIColor startColor_ = UIColor::redColor();
    UIColor endColor_ = UIColor::cyanColor();
    UIColor textColor_ = UIColor::blueColor();
    UIFont textFont_ = UIFont::systemFontOfSize(12);
    bool roundStyle_ = false;
    bool colorGradient_ = true;
    bool increaseFromLast_ = false;
    bool notAnimated_ = false;
    bool showProgressText_ = true;
    bool animationSameTime_ = true;
};

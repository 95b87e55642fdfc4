// A thin bar that fills from the left with the progress (0 to 1) in its
// tint colour over its track colour.
#pragma once

#include <memory>
#include <optional>

#include "UIKit/UIView.h"

class UIProgressView : public UIView {
    OBJC_CLASS(UIProgressView, UIView)
public:
    explicit UIProgressView(CGRect frame = CGRectZero);

    float progress() const { return progress_; }
    // Clamped to 0...1; the animated form moves the fill as an animation
    // does here (its final width at once).
    void setProgress(float progress) { setProgressAnimated(progress, false); }
    virtual void setProgressAnimated(float progress, bool animated);

    std::optional<UIColor> progressTintColor() const { return progressTint_; }
    void setProgressTintColor(std::optional<UIColor> color);
    std::optional<UIColor> trackTintColor() const { return trackTint_; }
    void setTrackTintColor(std::optional<UIColor> color);

    // The filled part.
    const std::shared_ptr<UIView>& kvFillView() const { return fill_; }

    void layoutSubviews() override;

private:
    float progress_ = 0;
    std::optional<UIColor> progressTint_;
    std::optional<UIColor> trackTint_;
    std::shared_ptr<UIView> fill_;
};

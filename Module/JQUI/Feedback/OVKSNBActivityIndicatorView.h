// The app's own activity indicator: a thin circular arc whose head and end
// run round the circle at different speeds, so the arc grows, travels and
// shrinks again about every two seconds. The view draws the arc itself from
// two numbers and is redrawn on every tick of a fast timer (0.018 s) on the
// main run loop. The timer holds the spinner weakly: a spinner that goes
// away while it turns takes its timer with it.
#pragma once

#include <memory>
#include <optional>

#include "Dispatch/Dispatch.h"
#include "Graphics/UIColor.h"
#include "UIKit/UIView.h"

class OVKSNBActivityIndicatorView : public UIView {
    OBJC_CLASS(OVKSNBActivityIndicatorView, UIView)
public:
    OVKSNBActivityIndicatorView();
    explicit OVKSNBActivityIndicatorView(CGRect frame);
    ~OVKSNBActivityIndicatorView() override;

    // A new spinner in the standard dress: brand colour, line width 1.5,
    // 18 x 18 points. Not started.
    static std::shared_ptr<OVKSNBActivityIndicatorView> jq_indicator();

    // Starts, or restarts from an empty arc.
    void startAnimating();
    // Stops; the arc becomes empty (nothing is drawn).
    void stopAnimating();
    bool isAnimating() const { return animating_; }

    // Hide the view when stopped (false by default).
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides) { hidesWhenStopped_ = hides; }
    // Stroke width; 0 (the default) draws 2 points wide.
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width) { lineWidth_ = width; }
    // Stroke colour; none (the default) draws light grey.
    std::optional<UIColor> color() const { return color_; }
    void setColor(std::optional<UIColor> color) { color_ = std::move(color); }
    // Positions of the arc's head and end, in turns. Setting redraws.
    double headAnglePer() const { return headAnglePer_; }
    void setHeadAnglePer(double turns);
    double endAnglePer() const { return endAnglePer_; }
    void setEndAnglePer(double turns);
    std::shared_ptr<NSTimer> timer() const { return timer_; }

    // One animation tick.
    void drawPathAnimation(const std::shared_ptr<NSTimer>& timer);
    void drawRect(CGRect rect) override;
    // Leaving the view tree stops the animation first.
    void willMoveToSuperview(const std::shared_ptr<UIView>& newSuperview) override;

    static constexpr double kTickInterval = 0.018f;

private:
    bool animating_ = false;
    bool hidesWhenStopped_ = false;
    double lineWidth_ = 0;
    std::optional<UIColor> color_;
    double headAnglePer_ = 0;
    double endAnglePer_ = 0;
    std::shared_ptr<NSTimer> timer_;
};

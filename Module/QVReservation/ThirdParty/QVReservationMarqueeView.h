// The outside platforms' announcement bar: a small icon and one line of text
// that scroll from right to left at a constant speed over a tinted, clipping
// background. The content moves on a main-loop timer whose position comes from
// the monotonic clock, so a late tick never slows the text down. The timer
// runs only while the bar is in a window: once the screen is gone it stops,
// and `resume` (the screen appearing again, the app coming back) starts over.
#pragma once

#include <memory>
#include <string>

#include "Dispatch/NSTimer.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

struct QVReservationMarqueeConfig {
    std::string text;
    std::string textColor;        // hex "RRGGBB"; empty: white
    std::string backgroundColor;  // hex "RRGGBB"; empty: clear
    double bgAlpha = 1.0;
    std::string iconName;  // local image
    double pointPerSecond = 24.5;
    // false: a text that fits stands still.
    bool isMarqueeWhenNotBeyondScreen = true;
};

class QVReservationMarqueeView : public UIView {
    OBJC_CLASS(QVReservationMarqueeView, UIView)
public:
    static constexpr CGFloat kContentX = 13;
    static constexpr CGFloat kContentHeight = 18;
    // A pass starts this long after the text is shown at its start.
    static constexpr double kFirstPassDelay = 0.5;
    static constexpr double kTickInterval = 1.0 / 30;

    using UIView::UIView;
    ~QVReservationMarqueeView() override;

    // Stores the settings and rebuilds the content, hidden.
    void updateMarqueeConfig(const QVReservationMarqueeConfig& config);
    // Shows the content and starts scrolling when the text is wider than the
    // bar (or scrolling is asked for anyway).
    void excute();
    // Rebuilds and starts again when configured; else nothing.
    void resume();
    void stop();

    bool isScrolling() const { return timer_ && timer_->isValid(); }
    const std::shared_ptr<UIView>& contentView() const { return contentView_; }
    const std::shared_ptr<UILabel>& label() const { return label_; }

private:
    void rebuild();
    void tick();

    std::unique_ptr<QVReservationMarqueeConfig> config_;
    std::shared_ptr<UIView> contentView_;
    std::shared_ptr<UILabel> label_;
    std::shared_ptr<NSTimer> timer_;
    double startedAt_ = 0;  // monotonic time of the first pass's start
};

// A one-line notice bar: a small icon and a line of text that scroll from
// right to left at a constant speed over a tinted background.
//
// The motion runs on a main-loop timer whose position comes from the
// monotonic clock, so a late tick never slows the text down: a first pass
// from the start position (after a short pause) until the text has left on
// the left, then passes from just outside the right edge, all at the same
// speed. A counted run (`textRepeat` > 0) ends after 1 + textRepeat passes:
// the bar leaves its superview and `marqueeFinished` runs once.
//
// The motion runs only while the bar is in a window; once its screen is gone
// it stops (an interrupted run never finishes), and `resume` starts over.
// A speed of zero or less (or not a number) leaves the text standing at its
// start: there is no pass to time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Dispatch/NSTimer.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

struct JQMarqueeConfig {
    std::string text;
    std::string textColor;        // hex text; empty: white
    std::string backgroundColor;  // hex "RRGGBB"; empty: clear
    double bgAlpha = 1.0;
    std::string iconUrl;   // remote icon; wins over iconName
    std::string iconName;  // local image
    double pointPerSecond = 24.5;
    // Passes of the repeating phase; 0 or less: without end.
    int64_t textRepeat = 0;
    // false: a text that fits stands still.
    bool isMarqueeWhenNotBeyondScreen = true;
};

class JQMarqueeView : public UIView {
    OBJC_CLASS(JQMarqueeView, UIView)
public:
    static constexpr CGFloat contentX = 13;
    static constexpr CGFloat contentHeight = 18;
    // The first pass starts this long after the text is shown at its start.
    static constexpr double kFirstPassDelay = 0.5;
    static constexpr double kTickInterval = 1.0 / 30;

    using UIView::UIView;
    ~JQMarqueeView() override;

    // Stores the settings and rebuilds the content, hidden.
    void updateMarqueeConfig(const JQMarqueeConfig& config);
    // Shows the content and starts the motion when the rule allows it.
    void excute();
    // Rebuilds and starts again when configured; else nothing.
    void resume();
    // Stops the motion where it is.
    void stop();

    // The rebuild step.
    void config();
    void setConfig(const JQMarqueeConfig& config) { config_ = std::make_unique<JQMarqueeConfig>(config); }

    const std::function<void()>& marqueeFinished() const { return marqueeFinished_; }
    void setMarqueeFinished(std::function<void()> block) { marqueeFinished_ = std::move(block); }

    bool isScrolling() const { return timer_ && timer_->isValid(); }
    const std::shared_ptr<UIView>& contentView() const { return contentView_; }
    const std::shared_ptr<UILabel>& label() const { return label_; }
    const std::shared_ptr<UIImageView>& iconView() const { return iconView_; }

private:
    void tick();
    void finish();

    std::unique_ptr<JQMarqueeConfig> config_;
    std::function<void()> marqueeFinished_;
    std::shared_ptr<UIView> contentView_;
    std::shared_ptr<UILabel> label_;
    std::shared_ptr<UIImageView> iconView_;
    std::shared_ptr<NSTimer> timer_;
    double startedAt_ = 0;  // monotonic time at which the first pass starts
};

// An image view that plays numbered frame images ("name_%d") and restarts
// its animation when the app comes back to the foreground.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Foundation/NSNotificationCenter.h"
#include "UIKit/UIImageView.h"

class JQAnimatedImageView : public UIImageView {
    OBJC_CLASS(JQAnimatedImageView, UIImageView)
public:
    JQAnimatedImageView();
    explicit JQAnimatedImageView(CGRect frame);
    explicit JQAnimatedImageView(std::shared_ptr<UIImage> image);
    ~JQAnimatedImageView() override;

    // Whether an animation was started and not stopped.
    bool isAnimating() const { return isAnimating_; }

    // Frames 1...N (N...1 when reversed) named by the template, each looked
    // up with JQStyleSpec::getImageWithName (missing ones skipped); the last
    // frame of the sequence is the still image; N x interval seconds per
    // cycle. When not endless the frames run once. The completion runs with
    // true when the first cycle has finished.
    void jq_StartAnimatingWithNameTemplate(const std::string& nameTemplate, unsigned long frameCount, bool reverse,
                                           bool endless, float intervalSecond,
                                           std::function<void(bool finished)> completion = {});
    void jq_StopAnimating();
    // Starts the platform animation again when isAnimating.
    void restartAnimation();
    // The template applied to an index ("frame_%d", 3 -> "frame_3").
    static std::string jq_AnimationImageNameFromNameTemplate(const std::string& nameTemplate, long index);

private:
    void observeForeground();
    bool isAnimating_ = false;
    std::shared_ptr<NSObject> foregroundObserver_;
    uint64_t animationGeneration_ = 0;
};

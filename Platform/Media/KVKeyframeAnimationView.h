// A view that plays a keyframe animation read from a JSON resource (layers
// of vector shapes whose transforms, sizes and colours change between
// keyframes), drawn by rlottie into the view's pixels at the scale it is
// drawn at and scaled to fit its bounds, centred, keeping its aspect.
//
// Time is KVClock's: play() starts at the first frame and runs once through
// the animation's frames at its own frame rate, then stops on the last frame
// (which stays drawn); stop() ends playback and goes back to the first
// frame. A view without an animation (a file missing or not an animation)
// draws nothing and never plays.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Dispatch/NSTimer.h"
#include "Foundation/NSBundle.h"
#include "Graphics/CGImage.h"
#include "UIKit/UIView.h"

namespace rlottie {
class Animation;
}

class KVKeyframeAnimationView : public UIView {
    OBJC_CLASS(KVKeyframeAnimationView, UIView)
public:
    KVKeyframeAnimationView();
    ~KVKeyframeAnimationView() override;

    // The resource `name` of type "json" in the bundle (the main bundle when
    // none is given); a view without an animation when it cannot be read.
    static std::shared_ptr<KVKeyframeAnimationView> animationNamed(const std::string& name,
                                                                   const std::shared_ptr<NSBundle>& bundle = nullptr);
    // Reads the animation from its JSON text; false (and no animation) when
    // the text is not one.
    bool setAnimationJSON(const std::string& json);
    bool hasAnimation() const { return animation_ != nullptr; }

    size_t frameCount() const;
    double frameRate() const;
    // frameCount / frameRate seconds; 0 without an animation.
    double duration() const;
    // The frame drawn now.
    size_t currentFrame() const;
    bool isAnimationPlaying() const { return playing_; }

    void play();
    void stop();

    CGSize intrinsicContentSize() const override;
    void drawRect(CGRect rect) override;

private:
    void tick();
    void stopTimer();
    std::unique_ptr<rlottie::Animation> animation_;
    std::shared_ptr<NSTimer> timer_;
    // The picture of the frame drawn last, at its size in pixels.
    struct Drawn {
        size_t frame;
        int width, height;
        CGImageRef image;
    };
    std::optional<Drawn> drawn_;
    bool playing_ = false;
    double startedAt_ = 0;
    size_t frame_ = 0;
};

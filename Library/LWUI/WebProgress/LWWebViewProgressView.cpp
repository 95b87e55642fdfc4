/*
 * Draws page-load progress as a full-width bar that slides in from the left edge of a clipping
 * view. Values arrive through setProgress, called directly or from the key-value observer that
 * useWkWebView installs, and each one becomes a jump or a Core Animation slide of the bar's
 * position. The last requested value is kept in progress_ and decides both direction and duration
 * of the next move. Reaching 1 ends the cycle: when that slide stops, the bar fades out and
 * progress_ returns to 0.
 */
#include "LWUI/WebProgress/LWWebViewProgressView.h"

#include <any>

#include "UIKit/CABasicAnimation.h"
#include "UIKit/CAKeyframeAnimation.h"
#include "UIKit/CALayer.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIWindow.h"

OBJC_REGISTER(LWWebViewProgressView);

namespace {
const char* const kPositionAnimationKey = "positionAnimation";
const char* const kOpacityAnimationKey = "opacityAnimation";

// Accepts a double or a float; an empty value or one of another type counts as 0, which moves the
// bar out of view.
double progressValue(const std::any& value) {
    if (const auto* d = std::any_cast<double>(&value)) return *d;
    if (const auto* f = std::any_cast<float>(&value)) return *f;
    return 0;
}
}  // namespace

// The slide to 100 % ends the cycle whether it finished or was cut short,
// so the stop report (finished or not) starts the fade-out. It holds the
// view weakly: a layer's animation keeps its delegate until it reports.
class LWWebViewProgressView::FinishDelegate : public CAAnimationDelegate {
public:
    explicit FinishDelegate(std::weak_ptr<LWWebViewProgressView> view) : view_(std::move(view)) {}
    void animationDidStop(CAAnimation*, bool) override {
        if (auto view = view_.lock()) view->finalSlideStopped();
    }

private:
    std::weak_ptr<LWWebViewProgressView> view_;
};

LWWebViewProgressView::LWWebViewProgressView(CGRect frame) : UIView(frame) {
    setUserInteractionEnabled(false);
    // The bar is moved, not resized, so clipping is what hides the part still left of the view.
    setClipsToBounds(true);
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    progressBarView_ = std::make_shared<UIView>(bounds());
    progressBarView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    std::optional<UIColor> tint;
    // Without a key window the bar falls back to a fixed blue.
    if (auto window = UIApplication::keyWindow()) tint = window->tintColor();
    progressBarView_->setBackgroundColor(tint ? *tint : UIColor::colorWithRed(22 / 255.0, 126 / 255.0, 251 / 255.0, 1));
    addSubview(progressBarView_);
    setProgress(0);
}

LWWebViewProgressView::~LWWebViewProgressView() {
    if (auto observed = observed_.lock()) observed->removeObserver(observation_);
}

// The bar's centre for a progress value. At width 320, 0 gives -160 (bar just outside on the
// left), 0.5 gives 0 (left half covered) and 1 gives 160 (fully covered).
CGPoint LWWebViewProgressView::kvPositionForProgress(float progress) const {
    const CGFloat width = bounds().size.width;
    return CGPoint{-width / 2 + width * progress, progressBarView_->bounds().size.height / 2};
}

void LWWebViewProgressView::setProgress(float progress, bool animated) {
    const auto& bar = progressBarView_;
    const auto& layer = bar->layer();
    // Only an equal or higher value animates; a lower one is applied at once, even when animated
    // is set.
    const bool forward = animated && progress_ <= progress;
    const CGPoint target = kvPositionForProgress(progress);
    if (progress > 0) {
        UIView::animateWithDuration(forward ? fadeAnimationDuration_ : 0, 0, UIViewAnimationOptions{},
                                    [&] { bar->setAlpha(1); });
        // A fade left from the previous cycle would override the layer's opacity, and that cycle
        // left the opacity itself at 0.
        layer->removeAnimationForKey(kOpacityAnimationKey);
        layer->setOpacity(1);
        if (!forward) {
            layer->removeAnimationForKey(kPositionAnimationKey);
            layer->setPosition(target);
        } else {
            CGPoint start = kvPositionForProgress(progress_);
            // A slide still running continues from where the bar is on
            // screen, so a quick series of values never makes it jump back.
            const float takeOverAbove = progress < 1 ? 0.01f : 0.05f;
            if (progress_ > takeOverAbove && layer->animationForKey(kPositionAnimationKey)) {
                // The layer's own position is already the old target, so the visible place must
                // come from the presentation layer, read before the animation is removed.
                start = layer->presentationLayer()->position();
                layer->setPosition(start);
                layer->removeAnimationForKey(kPositionAnimationKey);
            }
            std::shared_ptr<CAAnimation> slide;
            if (progress < 1) {
                auto keyframes = CAKeyframeAnimation::animationWithKeyPath("position");
                // Time grows with the distance: 0.1 to 0.6 takes 9 seconds, with 90 % of the way
                // covered in the first 2.7 and the rest crept through while waiting for the next
                // value.
                keyframes->setDuration(18.0 * (progress - progress_));
                const CGPoint ninety{start.x + (target.x - start.x) * 0.9, target.y};
                keyframes->setValues({start, ninety, target});
                keyframes->setKeyTimes({0, 0.3, 1});
                keyframes->setTimingFunctions({CAMediaTimingFunction::functionWithControlPoints(0.092f, 0, 0.618f, 1),
                                               CAMediaTimingFunction::functionWithControlPoints(0, 0.688f, 0.479f, 1)});
                slide = keyframes;
            } else {
                auto basic = CABasicAnimation::animationWithKeyPath("position");
                basic->setFromValue(start);
                basic->setToValue(target);
                basic->setDuration(barAnimationDuration_);
                basic->setTimingFunction(CAMediaTimingFunction::functionWithControlPoints(0.486f, 0.056f, 0.778f, 0.48f));
                // Only the slide to 1 reports its stop; shorter slides leave the bar resting at
                // their target.
                basic->setDelegate(std::make_shared<FinishDelegate>(self_as<LWWebViewProgressView>()));
                slide = basic;
            }
            layer->addAnimation(slide, kPositionAnimationKey);
            // The animation changes only what is shown, so the layer needs the target itself or
            // the bar would snap back once the slide is removed.
            layer->setPosition(target);
        }
    } else {
        layer->removeAnimationForKey(kPositionAnimationKey);
        UIView::animateWithDuration(forward ? fadeAnimationDuration_ : 0, 0, UIViewAnimationOptions{}, [&] {
            bar->setCenter(target);
            bar->setAlpha(1);
        });
    }
    progress_ = progress;
}

void LWWebViewProgressView::finalSlideStopped() {
    // The next load then counts as forward movement from the empty position.
    progress_ = 0;
    const auto& layer = progressBarView_->layer();
    auto fade = CABasicAnimation::animationWithKeyPath("opacity");
    fade->setFromValue(1.0);
    fade->setToValue(0.0);
    fade->setDuration(fadeAnimationDuration_);
    fade->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut));
    layer->addAnimation(fade, kOpacityAnimationKey);
    // Keeps the bar hidden after the fade animation is removed.
    layer->setOpacity(0);
}

// Moves the observation to a new web view, dropping the previous one first; null leaves the
// current observation in place.
void LWWebViewProgressView::useWkWebView(const std::shared_ptr<NSObject>& webView) {
    if (!webView) return;
    isWkWebView_ = true;
    if (auto previous = observed_.lock()) previous->removeObserver(observation_);
    // The observer block holds the view weakly, so observing does not keep it alive.
    std::weak_ptr<LWWebViewProgressView> weakSelf = self_as<LWWebViewProgressView>();
    observed_ = webView;
    observation_ = webView->addObserverForKeyPath("estimatedProgress", [weakSelf](NSObject&, const objc::KeyValueChange& change) {
        if (auto self = weakSelf.lock()) self->setProgress(static_cast<float>(progressValue(change.newValue)), true);
    });
}

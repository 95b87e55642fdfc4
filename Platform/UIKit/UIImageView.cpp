/*
 * Shows an image, a highlighted variant or a sequence of frames. No timer advances the animation
 * here: the setters store state and ask for a redraw, and kvDisplayedImage works out from the
 * monotonic clock which picture is due when it is called. Layout sizes come from the plain image
 * alone, whatever is being shown.
 */
#include "UIKit/UIImageView.h"

#include <cmath>

#include "Dispatch/Dispatch.h"

OBJC_REGISTER(UIImageView);

UIImageView::UIImageView() {
    setUserInteractionEnabled(false);
}

UIImageView::UIImageView(CGRect frame) : UIView(frame) {
    setUserInteractionEnabled(false);
}

UIImageView::UIImageView(std::shared_ptr<UIImage> image) : UIImageView() {
    image_ = std::move(image);
    if (image_) setFrame(CGRectMake(0, 0, image_->size().width, image_->size().height));
}

void UIImageView::setImage(std::shared_ptr<UIImage> image) {
    // Only the same object is skipped; another image of equal size is redrawn but causes no new
    // layout.
    if (image == image_) return;
    const CGSize old = image_ ? image_->size() : CGSizeZero;
    image_ = std::move(image);
    if ((image_ ? image_->size() : CGSizeZero) != old) invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void UIImageView::setHighlightedImage(std::shared_ptr<UIImage> image) {
    highlightedImage_ = std::move(image);
    setNeedsDisplay();
}

void UIImageView::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void UIImageView::setAnimationImages(std::vector<std::shared_ptr<UIImage>> images) {
    animationImages_ = std::move(images);
    // Replacing the frames with others during an animation keeps the start time, so the new ones
    // join in at the time already elapsed.
    if (animationImages_.empty()) animating_ = false;
    setNeedsDisplay();
}

void UIImageView::startAnimating() {
    if (animationImages_.empty() && !(image_ && image_->kvIsAnimated())) return;
    animating_ = true;
    // Calling this again while animating restarts the sequence and its repeats.
    animationStart_ = KVClock::monotonicNow();
    setNeedsDisplay();
}

void UIImageView::stopAnimating() {
    animating_ = false;
    setNeedsDisplay();
}

bool UIImageView::isAnimating() const {
    if (!animating_) return false;
    if (animationRepeatCount_ == 0 || animationImages_.empty()) return true;
    // The flag stays set after the last repeat, so the end is computed: 15 images without a
    // duration make a cycle of 0.5 seconds, and with a repeat count of 2 the answer turns false
    // after 1 second.
    const double cycle = animationDuration_ > 0 ? animationDuration_ : animationImages_.size() / 30.0;
    return KVClock::monotonicNow() - animationStart_ < cycle * static_cast<double>(animationRepeatCount_);
}

namespace {
std::shared_ptr<UIImage> frameAt(const std::vector<std::shared_ptr<UIImage>>& frames, double cycle, double elapsed) {
    if (frames.empty()) return nullptr;
    if (!(cycle > 0)) cycle = frames.size() / 30.0;
    // Four frames over 2 seconds, 3.2 seconds in: the remainder 1.2 gives phase 0.6, then 2.4, so
    // index 2. The clamp below covers a phase rounded up to 1.
    const double phase = std::fmod(std::max(0.0, elapsed), cycle) / cycle;
    size_t index = static_cast<size_t>(phase * static_cast<double>(frames.size()));
    return frames[std::min(index, frames.size() - 1)];
}
}  // namespace

std::shared_ptr<UIImage> UIImageView::kvDisplayedImage() const {
    if (animating_ && !animationImages_.empty()) {
        if (!isAnimating()) return image_;  // finished its repeats
        return frameAt(animationImages_, animationDuration_, KVClock::monotonicNow() - animationStart_);
    }
    auto shown = highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
    if (shown && !shown->images().empty()) {
        // Timed by the clock itself, not by animationStart_, so views showing the same image stay
        // in step.
        return frameAt(shown->images(), shown->duration(), KVClock::monotonicNow());
    }
    if (shown && shown->kvDecodedFrames()) {
        // Frames decoded as they are shown: the one for this moment.
        const size_t count = shown->kvFrameCount();
        double cycle = shown->duration();
        if (!(cycle > 0)) cycle = count / 30.0;
        const double phase = std::fmod(std::max(0.0, KVClock::monotonicNow()), cycle) / cycle;
        // The count must be at least 1 or the subtraction would wrap; animatedImageWithFrames
        // refuses empty sequences.
        const size_t index = std::min(static_cast<size_t>(phase * static_cast<double>(count)), count - 1);
        // If this frame fails to decode, the image's own pixels, its first frame, are shown
        // instead.
        if (auto frame = shown->kvFrameAtIndex(index)) return frame;
    }
    return shown;
}

CGSize UIImageView::sizeThatFits(CGSize size) const {
    return image_ ? image_->size() : CGSizeZero;
}

CGSize UIImageView::intrinsicContentSize() const {
    // Without an image this reports no metric, leaving the size to other constraints, whereas
    // sizeThatFits answers zero.
    return image_ ? image_->size() : CGSizeMake(UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric);
}

// Image views: show an image (or the highlighted one, or the frames of an
// animation) scaled by the content mode.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "UIKit/UIImage.h"
#include "UIKit/UIView.h"

class UIImageView : public UIView {
    OBJC_CLASS(UIImageView, UIView)
public:
    UIImageView();
    explicit UIImageView(CGRect frame);
    explicit UIImageView(std::shared_ptr<UIImage> image);

    std::shared_ptr<UIImage> image() const { return image_; }
    virtual void setImage(std::shared_ptr<UIImage> image);
    std::shared_ptr<UIImage> highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(std::shared_ptr<UIImage> image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);

    // Frames shown in turn while animating, over animationDuration seconds
    // (0: 1/30 s per frame), animationRepeatCount times (0: forever).
    const std::vector<std::shared_ptr<UIImage>>& animationImages() const { return animationImages_; }
    void setAnimationImages(std::vector<std::shared_ptr<UIImage>> images);
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double d) { animationDuration_ = d; }
    size_t animationRepeatCount() const { return animationRepeatCount_; }
    void setAnimationRepeatCount(size_t n) { animationRepeatCount_ = n; }
    void startAnimating();
    void stopAnimating();
    // Animating and not yet through its repeats.
    bool isAnimating() const;

    // The image on screen now: an animation frame by KVClock time, else the
    // highlighted image when highlighted, else the image (animated images
    // show their frames by time as well).
    std::shared_ptr<UIImage> kvDisplayedImage() const;

    CGSize sizeThatFits(CGSize size) const override;
    CGSize intrinsicContentSize() const override;

private:
    std::shared_ptr<UIImage> image_;
    std::shared_ptr<UIImage> highlightedImage_;
    bool highlighted_ = false;
    std::vector<std::shared_ptr<UIImage>> animationImages_;
    double animationDuration_ = 0;
    size_t animationRepeatCount_ = 0;
    bool animating_ = false;
    double animationStart_ = 0;
};

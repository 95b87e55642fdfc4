/*
 * Shows a picture loaded from a URL, together with the content mode that fits what is on view. A
 * load first clears the view, then hands the placeholder to the loader; the loader's callback goes
 * to the error or the success path, and the caller's completion runs last. Frames, fade and
 * content mode are settled on the success path. Apart from loading, touches show and hide a mask
 * layer and are passed on to the superview.
 */
#include "LWUI/Browser/LWImageView.h"

#include "JQWebImage/Loader/UIImageView+KVWebCache.h"
#include "UIKit/CABasicAnimation.h"
#include "UIKit/CAMediaTimingFunction.h"
#include "UIKit/CATransaction.h"

OBJC_REGISTER(LWImageView);

LWImageView::LWImageView(CGRect frame) : UIImageView(frame) {}

void LWImageView::setNormalImageContentMode(UIViewContentMode normal, const std::shared_ptr<UIImage>& placeHolder,
                                            UIViewContentMode placeHolderContentMode,
                                            const std::shared_ptr<UIImage>& error, UIViewContentMode errorContentMode) {
    // What is on view is told by comparing pointers with the old placeholder and error picture, so
    // both checks must run before the fields are overwritten.
    const bool showedPlaceholder = placeHolderImage && image() == placeHolderImage;
    const bool showedError = errorImage && image() == errorImage;
    normalMode = normal;
    placeHolderImage = placeHolder;
    placeHolderMode = placeHolderContentMode;
    errorImage = error;
    errorMode = errorContentMode;
    // A view without a picture counts as showing the placeholder.
    if (showedPlaceholder || !image()) {
        setImage(nullptr);
        setImage(placeHolderImage);
        setContentMode(placeHolderMode);
    } else if (showedError) {
        setImage(errorImage);
        setContentMode(errorMode);
    } else {
        setContentMode(normalMode);
    }
}

// The placeholder's mode is set ahead of the placeholder, which the loader is given next. Old
// frames are dropped so that a reused view does not go on playing them. isErrorImage is left as it
// was until the next load ends.
void LWImageView::clearImageViewContent() {
    setImage(nullptr);
    setContentMode(placeHolderMode);
    stopAnimating();
    isImages = false;
    setAnimationImages({});
}

void LWImageView::setImageWithUrl(const std::shared_ptr<NSURL>& url, KVWebImageOptions options,
                                  LWImageViewCompletion completed) {
    setImageWithUrl(url, options, nullptr, std::move(completed));
}

void LWImageView::setImageWithUrl(const std::shared_ptr<NSURL>& url, KVWebImageOptions options,
                                  KVImageLoaderProgressBlock progress, LWImageViewCompletion completed) {
    clearImageViewContent();
    std::weak_ptr<LWImageView> weak = self_as<LWImageView>();
    // A browser's page zooms into its picture: the whole of it is decoded.
    kv_setImageWithURL(
        self_as<UIImageView>(), url, placeHolderImage, options | KVWebImageOriginalSize, std::move(progress),
        [weak, url, completed](const std::shared_ptr<UIImage>& image, const NSErrorPtr& error,
                               KVImageCacheType cacheType, const std::shared_ptr<NSURL>& loaded) {
            // The load does not keep the view alive. If the view has gone, the result is dropped
            // and the caller's completion is not called either.
            auto self = weak.lock();
            if (!self) return;
            // Replaced or cancelled: another load has the view now.
            if (error && error->domain == KVWebImageErrorDomain && error->code == KVWebImageErrorCancelled) return;
            if (error) {
                // Set before the handlers, so an endWithError override already reads the new
                // value.
                self->isErrorImage = true;
                self->errorHandle();
                // Gets the URL that was asked for, while the completion below gets the one the
                // loader reports.
                self->endWithError(error, url);
            } else {
                self->isErrorImage = false;
                self->successHandle(image, cacheType);
            }
            if (completed) completed(image, error, cacheType, loaded);
        });
}

void LWImageView::errorHandle() {
    // Without an error picture, whatever is on view stays, along with its content mode.
    if (!errorImage) return;
    setImage(nullptr);
    setImage(errorImage);
    setContentMode(errorMode);
}

void LWImageView::successHandle(const std::shared_ptr<UIImage>& loaded, KVImageCacheType cacheType) {
    std::shared_ptr<UIImage> shown = loaded;
    // Two or more frames go to the view's own animation, with the first frame as the still
    // picture. A single frame counts as a still unless the image decodes frames itself.
    if (loaded && loaded->images().size() >= 2) {
        isImages = true;
        setAnimationImages(loaded->images());
        shown = loaded->images().front();
    } else if (loaded && loaded->kvDecodedFrames()) {
        // Frames decoded as they are shown: the image itself plays them.
        isImages = true;
    } else {
        isImages = false;
    }
    // With fading enabled, a network result fades in, a disk result does so only if
    // fadeInWithCacheTypeDisk is set, and a memory result appears at once.
    const bool fade = fadeInEnable && (cacheType == KVImageCacheType::None ||
                                       (cacheType == KVImageCacheType::Disk && fadeInWithCacheTypeDisk));
    if (fade) startFadeInAnimation();
    setImage(shown);
    if (autoPlay && isImages) startAnimating();
    setContentMode(normalMode);
}

void LWImageView::setFadeInAnimationEnable(bool enable, double seconds) {
    fadeInEnable = enable;
    duration = seconds;
}

void LWImageView::startFadeInAnimation() {
    auto fade = CABasicAnimation::animationWithKeyPath("opacity");
    fade->setFromValue(0.0);
    fade->setToValue(1.0);
    fade->setDuration(duration);
    fade->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut));
    // The fixed key means a new fade replaces one still running, and lets removeFadeInAnimation
    // find it. The layer's own opacity is not touched, so the view is back at that value when the
    // fade ends.
    layer()->addAnimation(fade, "kFadeIn");
}

void LWImageView::removeFadeInAnimation() { layer()->removeAnimationForKey("kFadeIn"); }

void LWImageView::setMaskLayerColor(const UIColor& colour, CGFloat radius) {
    if (!maskLayer_) {
        maskLayer_ = CALayer::layer();
        maskLayer_->setFrame(bounds());
        maskLayer_->setBackgroundColor(colour.CGColor());
        maskLayer_->setCornerRadius(radius);
        maskLayer_->setOpacity(0.3f);
        maskLayer_->setFrame(bounds());
        layer()->addSublayer(maskLayer_);
    }
    maskLayer_->setHidden(true);
    // Image views ignore touches by default, and without them the mask would never be shown by a
    // press.
    setUserInteractionEnabled(true);
}

void LWImageView::setMaskLayerHidden(bool hidden) {
    if (!maskLayer_) return;
    CATransaction::begin();
    // Turns off the layer's implicit animation, so the mask appears and goes with the finger
    // instead of fading.
    CATransaction::setDisableActions(true);
    maskLayer_->setHidden(hidden);
    CATransaction::commit();
}

void LWImageView::layoutSubviews() {
    UIImageView::layoutSubviews();
    // A sublayer does not follow its view's size by itself.
    if (maskLayer_) maskLayer_->setFrame(bounds());
}

void LWImageView::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    setMaskLayerHidden(false);
    // Passed on by hand, since this override does not call the base class: the views around it
    // still get the touch.
    if (auto parent = superview()) parent->touchesBegan(touches, event);
}

void LWImageView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    setMaskLayerHidden(true);
    if (auto parent = superview()) parent->touchesEnded(touches, event);
}

void LWImageView::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    // A cancelled touch gets no touchesEnded, so without this the mask would stay on.
    setMaskLayerHidden(true);
    if (auto parent = superview()) parent->touchesCancelled(touches, event);
}

// An image view that loads its picture from a URL through the web image
// loader and shows three kinds of content, each with its own content mode:
// a placeholder while loading, an error picture when the load failed, the
// loaded picture. Several frames play as an animation (at once with
// autoPlay); a new picture can fade in (from the network, or from the disk
// cache too when asked; never from memory); a press mask can cover the view
// while a finger is on it.
//
// A load that a newer one replaced (or that was cancelled) is not a failure:
// its end leaves the view, isErrorImage and the caller alone, so a reused
// view never shows the error picture over the picture it loads now, and the
// caller hears only of the load that counts.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"
#include "JQWebImage/Loader/KVWebImageDefines.h"
#include "UIKit/CALayer.h"
#include "UIKit/UIImageView.h"

using LWImageViewCompletion = std::function<void(const std::shared_ptr<UIImage>& image, const NSErrorPtr& error,
                                                 KVImageCacheType cacheType, const std::shared_ptr<NSURL>& url)>;

class LWImageView : public UIImageView {
    OBJC_CLASS(LWImageView, UIImageView)
public:
    explicit LWImageView(CGRect frame = CGRectZero);

    std::shared_ptr<UIImage> placeHolderImage;
    std::shared_ptr<UIImage> errorImage;
    UIViewContentMode normalMode = UIViewContentMode::ScaleToFill;
    UIViewContentMode placeHolderMode = UIViewContentMode::Center;
    UIViewContentMode errorMode = UIViewContentMode::Center;
    bool fadeInEnable = false;
    double duration = 0;
    bool fadeInWithCacheTypeDisk = false;
    bool autoPlay = false;
    bool isImages = false;
    bool isErrorImage = false;
    std::string imageURL;
    const std::shared_ptr<CALayer>& maskLayer() const { return maskLayer_; }

    void setNormalImageContentMode(UIViewContentMode normal, const std::shared_ptr<UIImage>& placeHolder,
                                   UIViewContentMode placeHolderContentMode, const std::shared_ptr<UIImage>& error,
                                   UIViewContentMode errorContentMode);
    void setImageWithUrl(const std::shared_ptr<NSURL>& url, KVWebImageOptions options = 0,
                         LWImageViewCompletion completed = nullptr);
    // With the loader's progress callback (received and expected bytes, on
    // the loader's thread).
    void setImageWithUrl(const std::shared_ptr<NSURL>& url, KVWebImageOptions options,
                         KVImageLoaderProgressBlock progress, LWImageViewCompletion completed);
    void clearImageViewContent();
    void errorHandle();
    void successHandle(const std::shared_ptr<UIImage>& image, KVImageCacheType cacheType);
    // After a failed load; for subclasses.
    virtual void endWithError(const NSErrorPtr& error, const std::shared_ptr<NSURL>& url) {}
    void setFadeInAnimationEnable(bool enable, double seconds);
    void startFadeInAnimation();
    void removeFadeInAnimation();
    void setAutoRepeatCount(size_t count) { setAnimationRepeatCount(count); }
    // Made once (opacity 0.3, the first colour and radius kept); hidden.
    void setMaskLayerColor(const UIColor& colour, CGFloat radius);
    void setMaskLayerHidden(bool hidden);

    void layoutSubviews() override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

private:
    std::shared_ptr<CALayer> maskLayer_;
};

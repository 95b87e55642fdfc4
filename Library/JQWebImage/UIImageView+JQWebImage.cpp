/*
 * Adds per-view display rules on top of the kv_ loader: a content mode each for the loaded
 * picture, the placeholder and the error, and an image for the last two, all kept as associated
 * objects. The jq_setDefault family writes these rules in one go through applyPreset. The
 * jq_setImageWithURL overloads narrow down to the last one, whose completion reads the rules when
 * the load ends and picks mode and image from them. Two helpers at the end make a plain coloured
 * image and a scaled copy.
 */
#include "JQWebImage/UIImageView+JQWebImage.h"

#include <cmath>

#include "Graphics/CGContext.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQWebImage/JQWebImageProtocolManager.h"
#include "JQWebImage/Loader/UIImageView+KVWebCache.h"
#include "UIKit/UIScreen.h"

namespace {

// The addresses are the keys, so each constant must stay a separate object although the values are
// equal.
const char kNormalModeKey = 0;
const char kPlaceholderModeKey = 0;
const char kErrorModeKey = 0;
const char kPlaceholderImageKey = 0;
const char kErrorImageKey = 0;

constexpr double kPresetFade = 0.3;
// The options used by the overloads that take none.
constexpr long kRetryFailed = 1;

// Gives 0 both for a mode never set and for a stored 0, so callers treat 0 as "not set". The
// setters store a long, the exact type this cast needs.
long modeValue(const std::shared_ptr<UIImageView>& view, const char* key) {
    if (!view) return 0;
    const std::any value = view->associatedObject(key);
    const long* mode = std::any_cast<long>(&value);
    return mode ? *mode : 0;
}

std::shared_ptr<UIImage> imageValue(const std::shared_ptr<UIImageView>& view, const char* key) {
    if (!view) return nullptr;
    const std::any value = view->associatedObject(key);
    const auto* image = std::any_cast<std::shared_ptr<UIImage>>(&value);
    return image ? *image : nullptr;
}

void setImageValue(const std::shared_ptr<UIImageView>& view, const char* key, const std::shared_ptr<UIImage>& image) {
    // A null image is stored as an empty value, which imageValue reads back as null.
    if (view) view->setAssociatedObject(key, image ? std::any(image) : std::any());
}

UIViewContentMode asContentMode(long mode) { return static_cast<UIViewContentMode>(mode); }

UIColor grey244() { return UIColor::colorWithRed(244 / 255.0, 244 / 255.0, 244 / 255.0, 1); }

std::shared_ptr<UIImage> bundledImage(const char* name) { return UIImage_jq_imageNamed(name, "JQWebImage"); }

// The presets below fill this by position, so a change in the order of the fields changes what
// their numbers and images mean.
struct Preset {
    std::optional<UIColor> background;
    long normal, placeholder, error;
    std::shared_ptr<UIImage> placeholderImage, errorImage;
    bool clips;
    bool showImageAtOnce;
};

// Replaces every stored mode and image, so settings made on the view earlier are lost; call the
// single setters after a preset, not before.
void applyPreset(const std::shared_ptr<UIImageView>& view, const Preset& p) {
    if (!view) return;
    view->setBackgroundColor(p.background);
    jq_setNormalContentMode(view, p.normal);
    jq_setPlaceholderContentMode(view, p.placeholder);
    jq_setErrorContentMode(view, p.error);
    jq_setPlaceholderImage(view, p.placeholderImage);
    jq_setErrorImage(view, p.errorImage);
    // Clipping is only switched on here: a view that had a clipping preset keeps clipping under
    // one with `clips` false.
    if (p.clips) view->setClipsToBounds(true);
    kv_setImageTransitionFade(view, kPresetFade);
    if (p.showImageAtOnce && !view->image()) view->setImage(jq_placeholderImage(view));
    // Comes after the image above, because any image, a placeholder just set included, selects the
    // normal mode. With modes 2 and 4, as in jq_setDefault, an empty view gets 4 and one with a
    // picture gets 2.
    view->setContentMode(asContentMode(view->image() ? jq_normalContentMode(view) : jq_placeholderContentMode(view)));
}

}  // namespace

long jq_normalContentMode(const std::shared_ptr<UIImageView>& view) { return modeValue(view, &kNormalModeKey); }
void jq_setNormalContentMode(const std::shared_ptr<UIImageView>& view, long mode) {
    if (view) view->setAssociatedObject(&kNormalModeKey, mode);
}
long jq_placeholderContentMode(const std::shared_ptr<UIImageView>& view) {
    return modeValue(view, &kPlaceholderModeKey);
}
void jq_setPlaceholderContentMode(const std::shared_ptr<UIImageView>& view, long mode) {
    if (view) view->setAssociatedObject(&kPlaceholderModeKey, mode);
}
long jq_errorContentMode(const std::shared_ptr<UIImageView>& view) { return modeValue(view, &kErrorModeKey); }
void jq_setErrorContentMode(const std::shared_ptr<UIImageView>& view, long mode) {
    if (view) view->setAssociatedObject(&kErrorModeKey, mode);
}
std::shared_ptr<UIImage> jq_placeholderImage(const std::shared_ptr<UIImageView>& view) {
    return imageValue(view, &kPlaceholderImageKey);
}
void jq_setPlaceholderImage(const std::shared_ptr<UIImageView>& view, const std::shared_ptr<UIImage>& image) {
    setImageValue(view, &kPlaceholderImageKey, image);
}
std::shared_ptr<UIImage> jq_errorImage(const std::shared_ptr<UIImageView>& view) { return imageValue(view, &kErrorImageKey); }
void jq_setErrorImage(const std::shared_ptr<UIImageView>& view, const std::shared_ptr<UIImage>& image) {
    setImageValue(view, &kErrorImageKey, image);
}

void jq_setImageWithURL(const std::shared_ptr<UIImageView>& view, const JQWebImageURL& url) {
    // The typed null selects the placeholder overload, which then adds the default options.
    jq_setImageWithURL(view, url, std::shared_ptr<UIImage>());
}
void jq_setImageWithURL(const std::shared_ptr<UIImageView>& view, const JQWebImageURL& url,
                        const std::shared_ptr<UIImage>& placeholder) {
    jq_setImageWithURL(view, url, placeholder, kRetryFailed);
}
void jq_setImageWithURL(const std::shared_ptr<UIImageView>& view, const JQWebImageURL& url,
                        const std::shared_ptr<UIImage>& placeholder, KVWebImageOptions options) {
    jq_setImageWithURL(view, url, placeholder, options, JQWebImageCompletionBlock{});
}
void jq_setImageWithURL(const std::shared_ptr<UIImageView>& view, const JQWebImageURL& url,
                        JQWebImageCompletionBlock completed) {
    jq_setImageWithURL(view, url, std::shared_ptr<UIImage>(), std::move(completed));
}
void jq_setImageWithURL(const std::shared_ptr<UIImageView>& view, const JQWebImageURL& url,
                        const std::shared_ptr<UIImage>& placeholder, JQWebImageCompletionBlock completed) {
    jq_setImageWithURL(view, url, placeholder, kRetryFailed, std::move(completed));
}
void jq_setImageWithURL(const std::shared_ptr<UIImageView>& view, const JQWebImageURL& url,
                        const std::shared_ptr<UIImage>& placeholder, KVWebImageOptions options,
                        JQWebImageCompletionBlock completed) {
    // A content mode of 0 means the call has no fallback of its own, so a mode that is not stored
    // ends up as 0.
    jq_setImageWithURL(view, url, placeholder, options, 0, std::move(completed));
}

void jq_setImageWithURL(const std::shared_ptr<UIImageView>& view, const JQWebImageURL& url,
                        const std::shared_ptr<UIImage>& placeholder, KVWebImageOptions options, long contentMode,
                        JQWebImageCompletionBlock completed) {
    if (!view) return;
    std::weak_ptr<UIImageView> weakView = view;
    // Decoded for the mode the picture will be shown with, not the
    // placeholder's the view has now.
    const long stored = jq_normalContentMode(view);
    // The stored normal mode wins over the argument. After jq_setDefault the picture is decoded
    // for mode 2 even if the view still has 4; with nothing stored and an argument of 1, it is
    // decoded for 1.
    const auto size = KVImageTargetSize::forView(view->bounds().size, stored ? stored : contentMode);
    kv_setImageWithURL(
        view, url.jq_asURL(), placeholder, options, size,
        [weakView, placeholder, contentMode, completed](const std::shared_ptr<UIImage>& image, const NSErrorPtr& error,
                                                        KVImageCacheType cacheType, const std::shared_ptr<NSURL>& imageURL) {
            auto view = weakView.lock();
            if (view) {
                // The modes are read when the load ends, so a preset applied during the load
                // decides how the result is shown, though not the size it was decoded at.
                auto orCall = [contentMode](long stored) { return stored ? stored : contentMode; };
                if (image && !error) {
                    view->setContentMode(asContentMode(orCall(jq_normalContentMode(view))));
                } else if (!image && !error) {
                    view->setContentMode(asContentMode(orCall(jq_placeholderContentMode(view))));
                    // Neither image nor error: the call's own placeholder goes first, then the
                    // view's stored one.
                    view->setImage(placeholder ? placeholder : jq_placeholderImage(view));
                } else if (error && error->code != KVWebImageErrorCancelled) {
                    view->setContentMode(asContentMode(orCall(jq_errorContentMode(view))));
                    auto shown = jq_errorImage(view);
                    if (!shown) shown = placeholder;
                    if (!shown) shown = jq_placeholderImage(view);
                    // Falls from the error image to the call's placeholder to the stored one; if
                    // all three are null, the view is emptied.
                    view->setImage(shown);
                    auto delegate = JQWebImageProtocolManager::instance()->webImageDelegate();
                    if (delegate && delegate->respondsToDisposeError()) delegate->disposeError(error, imageURL);
                }
            }
            // Runs for cancelled loads as well, and after the view has been updated.
            if (completed) completed(image, error, cacheType, imageURL);
        });
}

void jq_setDefault(const std::shared_ptr<UIImageView>& view) {
    // There is no placeholder image, so until a picture arrives an empty view shows its grey
    // background.
    applyPreset(view, {grey244(), 2, 4, 4, nullptr, bundledImage("common_watermark"), true, false});
}
void jq_setSmall(const std::shared_ptr<UIImageView>& view) {
    applyPreset(view, {grey244(), 2, 4, 4, nullptr, bundledImage("common_watermark_small"), true, false});
}
void jq_setSmallest(const std::shared_ptr<UIImageView>& view) {
    // The normal mode 0 reads as not set, so a loaded picture takes the content mode passed with
    // the load.
    applyPreset(view, {grey244(), 0, 4, 4, nullptr, bundledImage("common_watermark_least"), false, false});
}
void jq_setSmallWithoutBackgroundColor(const std::shared_ptr<UIImageView>& view) {
    applyPreset(view, {UIColor::clearColor(), 2, 4, 4, nullptr, bundledImage("common_watermark_small"), false, false});
}
void jq_setDefaultWithoutErrorImage(const std::shared_ptr<UIImageView>& view) {
    // With neither image stored, a failed load shows the placeholder passed with the call, or
    // nothing.
    applyPreset(view, {UIColor::whiteColor(), 2, 4, 4, nullptr, nullptr, true, false});
}
void jq_setDefaultWithGrayPlaceHolder(const std::shared_ptr<UIImageView>& view) {
    // No error image is stored, so a failure falls back to the call's placeholder and then to this
    // grey one, in mode 4.
    applyPreset(view, {UIColor::clearColor(), 2, 0, 4, imageWithColor(grey244()), nullptr, true, true});
}
void jq_setDefaultWithPlaceHolderColor(const std::shared_ptr<UIImageView>& view, const UIColor& color) {
    applyPreset(view, {UIColor::clearColor(), 2, 0, 4, imageWithColor(color), nullptr, true, true});
}
void jq_setDefaultWithErrorImage(const std::shared_ptr<UIImageView>& view, const std::shared_ptr<UIImage>& image) {
    // One image serves as placeholder and error image, with the same mode in all three cases.
    applyPreset(view, {grey244(), 2, 2, 2, image, image, true, true});
}

std::shared_ptr<UIImage> imageWithColor(const UIColor& color) {
    const CGRect rect = CGRectMake(0, 0, 1, 1);
    // One point square, so at a screen scale of 3 the bitmap is 3 by 3 pixels. It is not opaque,
    // which keeps the alpha of the colour. The fill needs this context to be current, and each
    // begin must be matched by an end.
    UIGraphicsBeginImageContextWithOptions(rect.size, false, UIScreen::mainScreen()->scale());
    color.setFill();
    CGContextFillRect(UIGraphicsGetCurrentContext(), rect);
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

std::shared_ptr<UIImage> imageScaledToSize(const std::shared_ptr<UIImage>& image, CGSize size) {
    if (!image) return nullptr;
    // A still, upright picture made smaller to whole pixels is reduced
    // straight from its bitmap: the same picture as drawing it into the
    // bitmap, at a fraction of the cost.
    const CGFloat scale = UIScreen::mainScreen()->scale();
    // The size is in points: 50 by 40 at scale 2 asks for 100 by 80 pixels.
    const double pw = size.width * scale, ph = size.height * scale;
    // The short way is taken only when it can match a drawn result. At scale 2 a width of 33.3
    // points gives 66.6 pixels and is drawn instead, as is a target larger than the source in
    // either direction.
    if (!image->kvIsAnimated() && !image->kvIsResizable() && image->imageOrientation() == UIImageOrientationUp &&
        std::isfinite(pw) && std::isfinite(ph) && pw >= 1 && ph >= 1 && pw == std::floor(pw) && ph == std::floor(ph) &&
        pw <= image->pixelWidth() && ph <= image->pixelHeight()) {
        // If the reduction gives nothing, the code falls through to drawing.
        if (auto reduced = KVImageCreateScaled(image->CGImage(), static_cast<size_t>(pw), static_cast<size_t>(ph)))
            return UIImage::imageWithCGImage(reduced, scale);
    }
    UIGraphicsBeginImageContextWithOptions(size, false, UIScreen::mainScreen()->scale());
    // Fills the whole size without keeping the proportions, so the caller must pass a size of the
    // right shape.
    image->drawInRect(CGRectMake(0, 0, size.width, size.height));
    auto scaled = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return scaled;
}

/*
 * Gives a URL image view its app-wide looks and its loading rule. Each preset passes its choices
 * to one helper and starts no load, so looks and loading are set separately. The sized load goes
 * through the plain one, which hands over to the base class.
 */
#include "JQUI/Browser/JQImageView.h"

#include "JQFoundation/NSString+JQURL.h"
#include "JQFoundation/UIImage+JQColor.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQStyle/JQStylePaletteColor.h"

OBJC_REGISTER(JQImageView);

namespace {

using Mode = UIViewContentMode;

std::shared_ptr<UIImage> bundleImage(const char* name) { return UIImage_jq_imageNamed(name, "JQUI"); }

// What every preset shares: the fade, the modes and pictures, the palette
// background and, for most, clipping.
void applyPreset(JQImageView& view, Mode normal, const std::shared_ptr<UIImage>& placeholder, Mode placeholderMode,
                 const std::shared_ptr<UIImage>& error, Mode errorMode, JQStylePaletteEntry background, bool clips) {
    view.setFadeInAnimationEnable(true, JQImageView::kFadeSeconds);
    view.setNormalImageContentMode(normal, placeholder, placeholderMode, error, errorMode);
    view.setBackgroundColor(JQStylePaletteColor(background));
    // Clipping is only ever turned on here. A view that had setDefault and then gets setSmallest
    // goes on clipping.
    if (clips) view.setClipsToBounds(true);
}

}  // namespace

void JQImageView::setImageWithUrl(const std::shared_ptr<NSURL>& url, LWImageViewCompletion completed) {
    // The base class has to be named, because this class's own setImageWithUrl hides the base's
    // overloads.
    LWImageView::setImageWithUrl(url, KVWebImageRetryFailed, std::move(completed));
}

void JQImageView::setImageWithUrlSize(const std::string& url, CGSize size) {
    // Going through the method above gives thumbnails the retry option as well.
    setImageWithUrl(NSURL::URLWithString(thumbnailUrlWithSizeWithQuality(url, size.width, size.height, 100)));
}

void JQImageView::setDefault() {
    // The placeholder is null, so its mode has nothing to act on and the palette background stands
    // in while loading.
    applyPreset(*this, Mode::ScaleAspectFill, nullptr, Mode::Center, bundleImage("common_watermark"), Mode::Center,
                &JQStyleConfiguration::background1, true);
}

void JQImageView::setDefaultWithoutErrorImage() {
    applyPreset(*this, Mode::ScaleAspectFill, nullptr, Mode::Center, nullptr, Mode::Center, &JQStyleConfiguration::white, true);
}

void JQImageView::setDefaultWithGrayPlaceHolder() {
    // A flat colour has no proportions to keep, so it is stretched over the whole view, and the
    // background behind it can be clear.
    applyPreset(*this, Mode::ScaleAspectFill, UIImage_imageWithColor(JQStylePaletteColor(&JQStyleConfiguration::background1)),
                Mode::ScaleToFill, nullptr, Mode::Center, &JQStyleConfiguration::clear, true);
}

void JQImageView::setDefaultWithPlaceHolderColor(const UIColor& colour) {
    applyPreset(*this, Mode::ScaleAspectFill, UIImage_imageWithColor(colour), Mode::ScaleToFill, nullptr, Mode::Center,
                &JQStyleConfiguration::clear, true);
}

void JQImageView::setSmall() {
    applyPreset(*this, Mode::ScaleAspectFill, nullptr, Mode::Center, bundleImage("common_watermark_small"),
                Mode::Center, &JQStyleConfiguration::background1, true);
}

void JQImageView::setSmallWithoutBackgroundColor() {
    // As clipping is not turned on, an aspect-fill picture may draw past the view's edges unless a
    // parent clips it.
    applyPreset(*this, Mode::ScaleAspectFill, nullptr, Mode::Center, bundleImage("common_watermark_small"),
                Mode::Center, &JQStyleConfiguration::clear, false);
}

void JQImageView::setSmallest() {
    // The loaded picture is stretched to exactly the view's box, distorting it if the shapes
    // differ, so it cannot spill over the edges.
    applyPreset(*this, Mode::ScaleToFill, nullptr, Mode::Center, bundleImage("common_watermark_least"), Mode::Center,
                &JQStyleConfiguration::background1, false);
}

void JQImageView::setDefaultWithErrorImage(const std::shared_ptr<UIImage>& image) {
    // One picture serves as placeholder and error picture with the same mode, so a failed load
    // looks like a pending one.
    applyPreset(*this, Mode::ScaleAspectFill, image, Mode::ScaleAspectFill, image, Mode::ScaleAspectFill,
                &JQStyleConfiguration::background1, true);
}

// The app's way of putting remote images into image views: one chain of
// helpers ending in the core helper, the per-view presets for the look
// before, during and after loading, and two small image helpers.
//
// Content modes are UIKit's values (0 scale to fill, 1 aspect fit, 2 aspect
// fill, 4 centre); a stored 0 means "use the mode of the call".
#pragma once

#include <memory>

#include "Graphics/UIColor.h"
#include "JQWebImage/JQWebImageURL.h"
#include "JQWebImage/Loader/KVWebImageDefines.h"
#include "UIKit/UIImageView.h"

using JQWebImageCompletionBlock = KVExternalCompletionBlock;

// ------------------------------------------------------------ per-view values
long jq_normalContentMode(const std::shared_ptr<UIImageView>& view);
void jq_setNormalContentMode(const std::shared_ptr<UIImageView>& view, long mode);
long jq_placeholderContentMode(const std::shared_ptr<UIImageView>& view);
void jq_setPlaceholderContentMode(const std::shared_ptr<UIImageView>& view, long mode);
long jq_errorContentMode(const std::shared_ptr<UIImageView>& view);
void jq_setErrorContentMode(const std::shared_ptr<UIImageView>& view, long mode);
std::shared_ptr<UIImage> jq_placeholderImage(const std::shared_ptr<UIImageView>& view);
void jq_setPlaceholderImage(const std::shared_ptr<UIImageView>& view, const std::shared_ptr<UIImage>& image);
std::shared_ptr<UIImage> jq_errorImage(const std::shared_ptr<UIImageView>& view);
void jq_setErrorImage(const std::shared_ptr<UIImageView>& view, const std::shared_ptr<UIImage>& image);

// ------------------------------------------------------------ helpers
void jq_setImageWithURL(const std::shared_ptr<UIImageView>& view, const JQWebImageURL& url);
void jq_setImageWithURL(const std::shared_ptr<UIImageView>& view, const JQWebImageURL& url,
                        const std::shared_ptr<UIImage>& placeholder);
void jq_setImageWithURL(const std::shared_ptr<UIImageView>& view, const JQWebImageURL& url,
                        const std::shared_ptr<UIImage>& placeholder, KVWebImageOptions options);
void jq_setImageWithURL(const std::shared_ptr<UIImageView>& view, const JQWebImageURL& url,
                        JQWebImageCompletionBlock completed);
void jq_setImageWithURL(const std::shared_ptr<UIImageView>& view, const JQWebImageURL& url,
                        const std::shared_ptr<UIImage>& placeholder, JQWebImageCompletionBlock completed);
void jq_setImageWithURL(const std::shared_ptr<UIImageView>& view, const JQWebImageURL& url,
                        const std::shared_ptr<UIImage>& placeholder, KVWebImageOptions options,
                        JQWebImageCompletionBlock completed);
// The core helper. The picture is decoded at the view's size for the mode
// the loaded image is shown with.
void jq_setImageWithURL(const std::shared_ptr<UIImageView>& view, const JQWebImageURL& url,
                        const std::shared_ptr<UIImage>& placeholder, KVWebImageOptions options, long contentMode,
                        JQWebImageCompletionBlock completed);

// ------------------------------------------------------------ presets
void jq_setDefault(const std::shared_ptr<UIImageView>& view);
void jq_setSmall(const std::shared_ptr<UIImageView>& view);
void jq_setSmallest(const std::shared_ptr<UIImageView>& view);
void jq_setSmallWithoutBackgroundColor(const std::shared_ptr<UIImageView>& view);
void jq_setDefaultWithoutErrorImage(const std::shared_ptr<UIImageView>& view);
void jq_setDefaultWithGrayPlaceHolder(const std::shared_ptr<UIImageView>& view);
void jq_setDefaultWithPlaceHolderColor(const std::shared_ptr<UIImageView>& view, const UIColor& color);
void jq_setDefaultWithErrorImage(const std::shared_ptr<UIImageView>& view, const std::shared_ptr<UIImage>& image);

// ------------------------------------------------------------ images
// An image of 1 x 1 point at the main screen's scale filled with the colour.
std::shared_ptr<UIImage> imageWithColor(const UIColor& color);
// The image drawn into a non-opaque bitmap of `size` points at the screen's scale.
std::shared_ptr<UIImage> imageScaledToSize(const std::shared_ptr<UIImage>& image, CGSize size);

// Loading a URL into an image view: the placeholder shows at once, the image
// replaces it when loaded (faded in with the view's transition when it did
// not come from the memory cache). A new load cancels the view's previous
// one, whose completion then gets KVWebImageErrorCancelled. A view that is
// gone when its load ends is left alone and its completion not called.
// The picture is decoded at the size the view draws it at: its bounds at the
// screen's scale, by its content mode (or the size given).
#pragma once

#include <memory>

#include "JQWebImage/Loader/KVWebImageDefines.h"
#include "UIKit/UIImageView.h"

void kv_setImageWithURL(const std::shared_ptr<UIImageView>& view, const std::shared_ptr<NSURL>& url,
                        const std::shared_ptr<UIImage>& placeholder, KVWebImageOptions options,
                        KVExternalCompletionBlock completed);
void kv_setImageWithURL(const std::shared_ptr<UIImageView>& view, const std::shared_ptr<NSURL>& url,
                        const std::shared_ptr<UIImage>& placeholder, KVWebImageOptions options,
                        const KVImageTargetSize& size, KVExternalCompletionBlock completed);
// The same with the loader's progress callback (bytes received and
// expected, as the downloader reports them, on its own thread).
void kv_setImageWithURL(const std::shared_ptr<UIImageView>& view, const std::shared_ptr<NSURL>& url,
                        const std::shared_ptr<UIImage>& placeholder, KVWebImageOptions options,
                        KVImageLoaderProgressBlock progress, KVExternalCompletionBlock completed);
void kv_setImageWithURL(const std::shared_ptr<UIImageView>& view, const std::shared_ptr<NSURL>& url,
                        const std::shared_ptr<UIImage>& placeholder, KVWebImageOptions options,
                        const KVImageTargetSize& size, KVImageLoaderProgressBlock progress,
                        KVExternalCompletionBlock completed);
void kv_cancelCurrentImageLoad(const std::shared_ptr<UIImageView>& view);

// The view's image transition: a cross-fade of `duration` seconds; 0 none.
void kv_setImageTransitionFade(const std::shared_ptr<UIView>& view, double duration);
double kv_imageTransitionFadeDuration(const std::shared_ptr<UIView>& view);

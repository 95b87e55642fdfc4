/*
 * A view carries three associated objects: its running operation, a token for its current load and
 * the fade duration. The shorter overloads fill in a size or an empty progress block and end in
 * the last one, which cancels the old load, shows the placeholder, stores a new token and asks the
 * shared manager. The completion compares its token with the view's before it touches the picture,
 * then calls the caller's block last.
 */
#include "JQWebImage/Loader/UIImageView+KVWebCache.h"

#include "JQWebImage/Loader/KVWebImageManager.h"

namespace {
const char kOperationKey = 0;
const char kTransitionKey = 0;
// The view's current load: an answer that comes after a newer load (or a
// cancel) took its place belongs to a picture the view no longer shows.
const char kLoadKey = 0;
}  // namespace

// The value must be stored as a double: the reader casts to exactly that type and gives 0 for
// anything else.
void kv_setImageTransitionFade(const std::shared_ptr<UIView>& view, double duration) {
    if (view) view->setAssociatedObject(&kTransitionKey, duration);
}

double kv_imageTransitionFadeDuration(const std::shared_ptr<UIView>& view) {
    if (!view) return 0;
    const std::any value = view->associatedObject(&kTransitionKey);
    const double* d = std::any_cast<double>(&value);
    return d ? *d : 0;
}

void kv_cancelCurrentImageLoad(const std::shared_ptr<UIImageView>& view) {
    if (!view) return;
    // The token goes first, so a completion that runs from cancel() below, or is already queued,
    // finds no match and leaves the view alone.
    view->setAssociatedObject(&kLoadKey, std::any());
    const std::any value = view->associatedObject(&kOperationKey);
    if (auto* op = std::any_cast<std::shared_ptr<KVWebImageCombinedOperation>>(&value)) {
        // `value` still holds the operation, so clearing the key does not end its life before
        // cancel() is called.
        view->setAssociatedObject(&kOperationKey, std::any());
        if (*op) (*op)->cancel();
    }
}

void kv_setImageWithURL(const std::shared_ptr<UIImageView>& view, const std::shared_ptr<NSURL>& url,
                        const std::shared_ptr<UIImage>& placeholder, KVWebImageOptions options,
                        KVExternalCompletionBlock completed) {
    // The typed empty block selects the progress overload, which works the size out from the view.
    kv_setImageWithURL(view, url, placeholder, options, KVImageLoaderProgressBlock(), std::move(completed));
}

void kv_setImageWithURL(const std::shared_ptr<UIImageView>& view, const std::shared_ptr<NSURL>& url,
                        const std::shared_ptr<UIImage>& placeholder, KVWebImageOptions options,
                        const KVImageTargetSize& size, KVExternalCompletionBlock completed) {
    kv_setImageWithURL(view, url, placeholder, options, size, nullptr, std::move(completed));
}

void kv_setImageWithURL(const std::shared_ptr<UIImageView>& view, const std::shared_ptr<NSURL>& url,
                        const std::shared_ptr<UIImage>& placeholder, KVWebImageOptions options,
                        KVImageLoaderProgressBlock progress, KVExternalCompletionBlock completed) {
    // Checked here as well because the bounds are read before the call below. They are read once,
    // so a later resize does not change the size of this load.
    if (!view) return;
    kv_setImageWithURL(view, url, placeholder, options,
                       KVImageTargetSize::forView(view->bounds().size, static_cast<long>(view->contentMode())),
                       std::move(progress), std::move(completed));
}

void kv_setImageWithURL(const std::shared_ptr<UIImageView>& view, const std::shared_ptr<NSURL>& url,
                        const std::shared_ptr<UIImage>& placeholder, KVWebImageOptions options,
                        const KVImageTargetSize& size, KVImageLoaderProgressBlock progress,
                        KVExternalCompletionBlock completed) {
    if (!view) return;
    kv_cancelCurrentImageLoad(view);
    // A null placeholder is set too, so the picture of the previous load does not stay while the
    // new one loads.
    view->setImage(placeholder);
    std::weak_ptr<UIImageView> weakView = view;
    // The completion needs the operation that the call below has yet to return, so it gets a box
    // that is filled afterwards. The box holds it weakly, since the operation owns the completion
    // and a strong pointer would make a cycle.
    auto operation = std::make_shared<std::weak_ptr<KVWebImageCombinedOperation>>();
    // An answer on its way to the main queue cannot be called back by a
    // cancel: the token tells it whether it still belongs to this view.
    auto load = std::make_shared<const char>(0);
    view->setAssociatedObject(&kLoadKey, load);
    auto op = KVWebImageManager::sharedManager()->loadImageWithURL(
        url, options, size, std::move(progress),
        [weakView, completed, options, operation, load](const std::shared_ptr<UIImage>& image,
                                                        const std::optional<NSData>&, const NSErrorPtr& error,
                                                        KVImageCacheType cacheType, bool,
                                                        const std::shared_ptr<NSURL>& imageURL) {
            auto view = weakView.lock();
            if (!view) return;
            const std::any currentLoad = view->associatedObject(&kLoadKey);
            if (auto* token = std::any_cast<std::shared_ptr<const char>>(&currentLoad); !token || *token != load) {
                // Replaced or cancelled: reported as cancelled, the view left alone.
                if (completed)
                    completed(nullptr, KVWebImageCancellationError(error), KVImageCacheType::None, imageURL);
                return;
            }
            // Let go of the finished load, unless a newer one took its place.
            const std::any current = view->associatedObject(&kOperationKey);
            if (auto* op = std::any_cast<std::shared_ptr<KVWebImageCombinedOperation>>(&current);
                op && *op == operation->lock())
                view->setAssociatedObject(&kOperationKey, std::any());
            if (image) {
                const double fade = kv_imageTransitionFadeDuration(view);
                // Any cache type but None is shown without a fade, unless
                // KVWebImageForceTransition is set. With a fade of 0.3, a picture of type None
                // dissolves in over 0.3 seconds.
                if (fade > 0 && (cacheType == KVImageCacheType::None || (options & KVWebImageForceTransition))) {
                    UIView::transitionWithView(view, fade, UIViewAnimationOptionTransitionCrossDissolve,
                                               [view, image] { view->setImage(image); });
                } else {
                    view->setImage(image);
                }
            }
            // Called after the picture is set, so the caller's block can still change the view's
            // image or content mode.
            if (completed) completed(image, error, cacheType, imageURL);
        });
    *operation = op;
    // A load that already ended (memory hit, bad URL) has nothing to keep.
    if (!op->isCancelled()) view->setAssociatedObject(&kOperationKey, op);
}

/*
 * Forwards its work to the shared KVWebImageManager, converting the URL argument first where a
 * call has one. Nothing is kept here, so the transformer and the failed URLs belong to that
 * loader, and a change made through this class affects its other users.
 */
#include "JQWebImage/JQWebImageManager.h"

namespace {
std::shared_ptr<KVWebImageManager> shared() { return KVWebImageManager::sharedManager(); }
}  // namespace

std::shared_ptr<JQWebImageManager> JQWebImageManager::sharedManager() {
    static const auto manager = std::make_shared<JQWebImageManager>();
    return manager;
}

std::shared_ptr<KVImageCache> JQWebImageManager::imageCache() const { return shared()->imageCache(); }
std::shared_ptr<KVImageDownloader> JQWebImageManager::imageLoader() const { return shared()->imageLoader(); }
KVImageTransformer JQWebImageManager::transformer() const { return shared()->transformer(); }
void JQWebImageManager::setTransformer(KVImageTransformer transformer) { shared()->setTransformer(std::move(transformer)); }

std::shared_ptr<KVWebImageCombinedOperation> JQWebImageManager::loadImageWithURL(const JQWebImageURL& url,
                                                                                 KVWebImageOptions options,
                                                                                 KVImageLoaderProgressBlock progress,
                                                                                 KVInternalCompletionBlock completed) {
    // A URL argument that gives no URL is passed on as null, and the loader answers it through the
    // same completion block.
    return shared()->loadImageWithURL(url.jq_asURL(), options, std::move(progress), std::move(completed));
}
std::string JQWebImageManager::cacheKeyForURL(const JQWebImageURL& url) const {
    // Uses the same conversion as loading, so a text and the URL made from it ask for the key of
    // equal URLs.
    return shared()->cacheKeyForURL(url.jq_asURL());
}
void JQWebImageManager::removeFailedURL(const JQWebImageURL& url) { shared()->removeFailedURL(url.jq_asURL()); }
void JQWebImageManager::removeAllFailedURLs() { shared()->removeAllFailedURLs(); }
void JQWebImageManager::cancelAll() { shared()->cancelAll(); }

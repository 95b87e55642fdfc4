// A thin wrapper over the shared image loader.
#pragma once

#include <memory>

#include "JQWebImage/JQWebImageURL.h"
#include "JQWebImage/Loader/KVWebImageManager.h"

// Offers the shared image loader to callers that have a URL or a text. The class has no fields, so
// a second instance would see the same cache, transformer and failed URLs as sharedManager().
class JQWebImageManager {
public:
    static std::shared_ptr<JQWebImageManager> sharedManager();

    std::shared_ptr<KVImageCache> imageCache() const;
    std::shared_ptr<KVImageDownloader> imageLoader() const;
    KVImageTransformer transformer() const;
    // Set on the shared loader, not on this object, so it outlasts any instance.
    void setTransformer(KVImageTransformer transformer);

    std::shared_ptr<KVWebImageCombinedOperation> loadImageWithURL(const JQWebImageURL& url, KVWebImageOptions options,
                                                                  KVImageLoaderProgressBlock progress,
                                                                  KVInternalCompletionBlock completed);
    std::string cacheKeyForURL(const JQWebImageURL& url) const;
    void removeFailedURL(const JQWebImageURL& url);
    void removeAllFailedURLs();
    void cancelAll();
};

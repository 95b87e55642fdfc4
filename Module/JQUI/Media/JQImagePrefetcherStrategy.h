// Warms the shared web-image cache with the pages a user is likely to swipe
// to next. The owner gives the image URL strings in page order (the very
// strings its page views load, since the cache is keyed by them) and says
// which page was just shown; the strategy starts low-priority loads of the
// neighbours: the next page only (mode 0, the default; nothing after the
// last), or with `adjacentStrategy` 1 the next and the previous page,
// wrapping at both ends, next first.
//
// A string is requested at most once per strategy (a failed load too: the
// page view's own load tries again). An index outside the list writes one
// error line and loads nothing. Releasing the strategy cancels the loads
// still running. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "JQWebImage/Loader/KVWebImageManager.h"

class JQImagePrefetcherStrategy {
public:
    JQImagePrefetcherStrategy() = default;
    ~JQImagePrefetcherStrategy();
    JQImagePrefetcherStrategy(const JQImagePrefetcherStrategy&) = delete;
    JQImagePrefetcherStrategy& operator=(const JQImagePrefetcherStrategy&) = delete;

    const std::vector<std::string>& imageUrls() const { return imageUrls_; }
    void setImageUrls(std::vector<std::string> urls) { imageUrls_ = std::move(urls); }
    long adjacentStrategy() const { return adjacentStrategy_; }
    void setAdjacentStrategy(long strategy) { adjacentStrategy_ = strategy; }
    // Every string a load was started for, with its operation.
    const std::map<std::string, std::shared_ptr<KVWebImageCombinedOperation>>& prefetchMap() const {
        return prefetchMap_;
    }

    void prefetchAdjacentImagesAtIndex(long index);
    // Starts a load for each string not requested before, in order.
    void downloadImageWithURLs(const std::vector<std::string>& urls);

private:
    std::vector<std::string> imageUrls_;
    long adjacentStrategy_ = 0;
    std::map<std::string, std::shared_ptr<KVWebImageCombinedOperation>> prefetchMap_;
};

/*
 * Turns the index of the page just shown into a short list of neighbouring URLs and starts a load
 * for each one not yet in the map. The map does two jobs: its keys stop repeat requests, and its
 * operations let the destructor cancel what was started. Entries stay when the URL list is
 * replaced, so a string common to both lists is not loaded twice.
 */
#include "JQUI/Media/JQImagePrefetcherStrategy.h"

#include "JQLog/JQLog.h"
#include "JQWebImage/JQWebImageManager.h"
#include "JQWebImage/JQWebImageURL.h"

namespace {

// The list as the platform describes an array of strings.
std::string describe(const std::vector<std::string>& urls) {
    std::string text = "(";
    for (size_t i = 0; i < urls.size(); ++i) {
        text += (i ? ",\n    \"" : "\n    \"") + urls[i] + "\"";
    }
    return text + (urls.empty() ? ")" : "\n)");
}

}  // namespace

JQImagePrefetcherStrategy::~JQImagePrefetcherStrategy() {
    for (const auto& [url, operation] : prefetchMap_) {
        if (operation) operation->cancel();
    }
}

void JQImagePrefetcherStrategy::prefetchAdjacentImagesAtIndex(long index) {
    const long n = static_cast<long>(imageUrls_.size());
    if (index < 0 || index >= n) {
        JQLogError("index %ld is out of bounds of array %s", index, describe(imageUrls_).c_str());
        return;
    }
    if (n <= 1) return;
    std::vector<std::string> wanted;
    if (adjacentStrategy_ == 1) {
        const long next = (index + 1) % n;
        // With five pages, index 0 gives next 1 and previous 4, and index 4 gives next 0 and
        // previous 3.
        const long previous = index == 0 ? n - 1 : index - 1;
        wanted.push_back(imageUrls_[next]);
        // With two pages both neighbours are the same page, so it is added once.
        if (previous != next) wanted.push_back(imageUrls_[previous]);
    } else {
        if (index == n - 1) return;
        wanted.push_back(imageUrls_[index + 1]);
    }
    downloadImageWithURLs(wanted);
}

void JQImagePrefetcherStrategy::downloadImageWithURLs(const std::vector<std::string>& urls) {
    for (const auto& url : urls) {
        if (prefetchMap_.count(url)) continue;
        // Low priority: the downloads of the page on screen go first.
        auto operation = JQWebImageManager::sharedManager()->loadImageWithURL(
            JQWebImageURL(url), KVWebImageRetryFailed | KVWebImageLowPriority, nullptr,
            [](const std::shared_ptr<UIImage>&, const std::optional<NSData>&, const NSErrorPtr&, KVImageCacheType, bool,
               const std::shared_ptr<NSURL>&) {});
        // A null operation is not recorded, which leaves that URL open to a later request.
        if (operation) prefetchMap_[url] = operation;
    }
}

/*
 * Turns the caller's URL or text into a URL and passes the download to the shared
 * KVImageDownloader, whose token goes back to the caller. The shorter overloads fill in the
 * missing arguments and end in the longest one, so the conversion is done in one place.
 */
#include "JQWebImage/JQWebImageDownloader.h"

std::shared_ptr<JQWebImageDownloader> JQWebImageDownloader::sharedManager() {
    static const auto downloader = std::make_shared<JQWebImageDownloader>();
    return downloader;
}

std::shared_ptr<KVImageDownloadToken> JQWebImageDownloader::downloadImageWithURL(const JQWebImageURL& url,
                                                                                 KVWebImageDownloaderOptions options,
                                                                                 KVImageLoaderProgressBlock progress,
                                                                                 KVImageDownloaderCompletedBlock completed) {
    // A text that does not parse, or a default-constructed JQWebImageURL, arrives as a null URL
    // with the callbacks still attached; the downloader decides how to answer it.
    return KVImageDownloader::sharedDownloader()->downloadImageWithURL(url.jq_asURL(), options, std::move(progress),
                                                                       std::move(completed));
}

std::shared_ptr<KVImageDownloadToken> JQWebImageDownloader::downloadImageWithURL(const JQWebImageURL& url,
                                                                                 KVImageLoaderProgressBlock progress,
                                                                                 KVImageDownloaderCompletedBlock completed) {
    return downloadImageWithURL(url, KVWebImageDownloaderLowPriority, std::move(progress), std::move(completed));
}

std::shared_ptr<KVImageDownloadToken> JQWebImageDownloader::downloadImageWithURL(const JQWebImageURL& url,
                                                                                 KVImageDownloaderCompletedBlock completed) {
    // An empty progress block leads into the overload above, so this download is low priority too.
    return downloadImageWithURL(url, KVImageLoaderProgressBlock{}, std::move(completed));
}

// Reaches beyond this wrapper: downloads that other code started on the shared downloader are
// cancelled as well.
void JQWebImageDownloader::cancelAllDownloads() { KVImageDownloader::sharedDownloader()->cancelAllDownloads(); }

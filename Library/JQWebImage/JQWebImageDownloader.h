// A thin wrapper over the shared image downloader.
#pragma once

#include <memory>

#include "JQWebImage/JQWebImageURL.h"
#include "JQWebImage/Loader/KVImageDownloader.h"

// Lets callers start downloads from either a URL or a text, and hands them the shared downloader's
// token. The class has no fields, so any instance acts on the same downloader as sharedManager().
class JQWebImageDownloader {
public:
    static std::shared_ptr<JQWebImageDownloader> sharedManager();

    // The only overload that takes options; a caller who passes them here gets just those, without
    // the low priority the shorter forms add.
    std::shared_ptr<KVImageDownloadToken> downloadImageWithURL(const JQWebImageURL& url,
                                                               KVWebImageDownloaderOptions options,
                                                               KVImageLoaderProgressBlock progress,
                                                               KVImageDownloaderCompletedBlock completed);
    // Low priority.
    std::shared_ptr<KVImageDownloadToken> downloadImageWithURL(const JQWebImageURL& url,
                                                               KVImageLoaderProgressBlock progress,
                                                               KVImageDownloaderCompletedBlock completed);
    std::shared_ptr<KVImageDownloadToken> downloadImageWithURL(const JQWebImageURL& url,
                                                               KVImageDownloaderCompletedBlock completed);
    void cancelAllDownloads();
};

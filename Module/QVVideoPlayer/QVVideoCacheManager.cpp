/*
 * Puts the caching proxy between a player and a video's address. Asking for a play address starts
 * the proxy on first need, clears the old video folder, then picks the local or the original
 * address. The start flag lives in the singleton, while the cache itself belongs to the shared
 * proxy.
 */
#include "QVVideoPlayer/QVVideoCacheManager.h"

#include <filesystem>

#include "Foundation/NSPathUtilities.h"
#include "JQFoundation/NSFileManager+JQUtil.h"
#include "QVLog/QVLogger.h"
#include "QVVideoPlayer/Proxy/QVVideoCacheProxy.h"

std::shared_ptr<QVVideoCacheManager> QVVideoCacheManager::sharedInstance() {
    static const auto instance = std::make_shared<QVVideoCacheManager>();
    return instance;
}

void QVVideoCacheManager::startupVideoCache() {
    NSErrorPtr error;
    auto& proxy = QVVideoCacheProxy::shared();
    if (!proxy.start(&error)) {
        const std::string text = error ? error->description() : "(null)";
        QVLog(3, "QVVideoPlayer", "Proxy Start Failure, %s", text.c_str());
    } else {
        // Setting the bound also evicts at once, so a cache that an earlier run left too large is
        // trimmed before the first play.
        proxy.setMaxCacheLength(kQVVideoCacheMaxLength);
        QVLog(3, "QVVideoPlayer", "Proxy Start Success");
    }
    haveStarted_ = true;
}

std::string QVVideoCacheManager::oldVideoDirectoryPath() {
    const auto documents = NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, true);
    return NSStringByAppendingPathComponent(documents.empty() ? NSHomeDirectory() : documents.front(),
                                            kQVOldVideoDirectoryName);
}

NSErrorPtr QVVideoCacheManager::deleteOldVideoDirectory() {
    namespace fs = std::filesystem;
    const fs::path path = oldVideoDirectoryPath();
    std::error_code ec;
    // The status is the link's own: a symbolic link or plain file at this path is left alone and
    // reported as no error.
    if (!fs::is_directory(fs::symlink_status(path, ec))) return nullptr;
    fs::remove_all(path, ec);
    if (!ec) return nullptr;
    return NSError::errorWithDomain("NSCocoaErrorDomain", NSFileWriteUnknownError,
                                    {{NSLocalizedDescriptionKey, ec.message()}, {NSFilePathErrorKey, path.string()}});
}

std::shared_ptr<NSURL> QVVideoCacheManager::proxyURLWithOriginalURL(const std::shared_ptr<NSURL>& url) {
    auto manager = sharedInstance();
    if (!manager->haveStarted()) manager->startupVideoCache();
    const std::string old = oldVideoDirectoryPath();
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(old, ec))) deleteOldVideoDirectory();
    NSFileManager_addSkipBackupAttributeToItemAtPath(old);
    auto& proxy = QVVideoCacheProxy::shared();
    if (proxy.isRunning()) {
        // Null for an address that is not http(s), such as a file URL, which then plays directly.
        if (auto local = proxy.proxyURL(url)) return local;
    }
    return url;
}

void QVVideoCacheManager::removeCachedVideo(const std::shared_ptr<NSURL>& url) {
    // Takes the origin address, not the proxy's: cache files are named by the MD5 of this exact
    // string.
    if (url) QVVideoCacheProxy::shared().removeCache(url->absoluteString());
}

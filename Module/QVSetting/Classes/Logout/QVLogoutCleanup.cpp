#include "QVSetting/Classes/Logout/QVLogoutCleanup.h"

#include "Dispatch/Dispatch.h"
#include "JQWebImage/Loader/KVWebImageManager.h"
#include "JQWebViewKit/JQWKWebViewPool.h"
#include "QVUser/QVUserManager.h"
#include "QVVideoPlayer/Proxy/QVVideoCacheProxy.h"
#include "WebKit/WKWebsiteDataStore.h"

namespace {

void clearPictures() {
    auto cache = KVWebImageManager::sharedManager()->imageCache();
    if (!cache) return;
    cache->clearMemory();
    // After the writes already queued, so a download landing now is not
    // written back behind the clear.
    dispatch_sync(cache->ioQueue(), [cache] { cache->clearDisk(); });
}

void clearWebStores() {
    // An idle view still holds the last page it showed and its history.
    JQWKWebViewPool::sharedInstance()->cleanReusableViews();
    WKWebsiteDataStore::defaultDataStore()->removeDataOfTypes(WKWebsiteDataStore::allWebsiteDataTypes(), 0, nullptr);
}

// The videos the member watched, kept by the caching proxy they play through.
void clearVideos() {
    QVVideoCacheProxy::shared().deleteAllCaches();
}

const bool kRegistered = [] {
    // The user manager's own step: run on the logout's thread, between the
    // request cache and the other cleaners.
    QVUserManager::setVideoCacheCleaner(clearVideos);
    QVUserManager::addLogoutCleaner("QVSetting.pictures", clearPictures);
    QVUserManager::addLogoutCleaner("QVSetting.webStores", clearWebStores);
    return true;
}();

}  // namespace

void QVLogoutCleanup::clearMemberTraces() {
    clearVideos();
    clearPictures();
    clearWebStores();
}

/*
 * Registers the module with the runtime under the lifecycle protocol, then, on the launch event,
 * sets up the shared cache and coders manager.
 */
#include "JQWebImage/JQLifecycleWebImage.h"

#include "JQWebImage/Loader/KVImageCache.h"
#include "JQWebImage/Loader/KVImageCoder.h"

OBJC_REGISTER(JQLifecycleWebImage, [](objc::Class* c) {
    c->addProtocol(JQAppLifecycleProtocol);
    c->addMethod(JQAppLifecycleInitWithConfig, &JQLifecycleWebImage::initWithConfig);
    c->addMethod(UIAppEvent::willFinishLaunching, &JQLifecycleWebImage::applicationWillFinishLaunchingWithOptions);
});

bool JQLifecycleWebImage::applicationWillFinishLaunchingWithOptions(UIApplication*, const UIApplicationLaunchOptions&) {
    auto cache = KVImageCache::sharedImageCache();
    cache->setMaxMemoryCost(kJQWebImageMemoryCostLimit);
    // The limit is stored at once, but the trim runs on the cache's own queue, so launch does not
    // wait for the folder to be listed.
    cache->setMaxDiskSize(kJQWebImageDiskSizeLimit);
    KVImageCodersManager::sharedManager()->addCoder(KVImageWebPCoder::sharedCoder());
    return true;
}

/*
 * Derives the storage prefix from the current user's id at launch. A missing id is treated like an
 * empty one: the prefix in the shared QVStorageConfig is then left as it is instead of being
 * replaced.
 */
#include "QVLifecycle/JQLifecycleStorage.h"

#include "QVStorage/QVStorageConfig.h"
#include "QVUser/QVUserManager.h"

OBJC_REGISTER(JQLifecycleStorage, [](objc::Class* c) {
    c->addProtocol(JQAppLifecycleProtocol);
    c->addMethod(JQAppLifecycleInitWithConfig, &JQLifecycleStorage::initWithConfig);
    c->addMethod(UIAppEvent::didFinishLaunching, &JQLifecycleStorage::applicationDidFinishLaunchingWithOptions);
});

id JQLifecycleStorage::initWithConfig(const nlohmann::json&) { return shared_from_this(); }

bool JQLifecycleStorage::applicationDidFinishLaunchingWithOptions(UIApplication*, const UIApplicationLaunchOptions&) {
    const std::string userId = QVUserManager::currentUser()->userId().value_or("");
    if (!userId.empty()) QVStorageConfig::sharedInstance()->setPrefixKey(userId);
    return true;
}

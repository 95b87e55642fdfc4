/*
 * Registers a launch module that does all its work in initWithConfig: it picks one key from its
 * configuration by environment and passes it on.
 */
#include "QVServices/JQLifecycleCustomerService.h"

#include "QVNetworking/QVNetConfig.h"
#include "QVServices/QVCustomerServiceManager.h"

OBJC_REGISTER(JQLifecycleCustomerService, [](objc::Class* c) {
    c->addProtocol(JQAppLifecycleProtocol);
    c->addMethod(JQAppLifecycleInitWithConfig, &JQLifecycleCustomerService::initWithConfig);
    c->addMethod(UIAppEvent::didFinishLaunching, &JQLifecycleCustomerService::applicationDidFinishLaunchingWithOptions);
});

id JQLifecycleCustomerService::initWithConfig(const nlohmann::json& config) {
    const char* name = QVNetConfig::sharedInstance()->env() != 0 ? "testKey" : "onlineKey";
    // Stays empty when the configuration is not an object, or the entry is missing or not a
    // string; setAppkey still runs then, with the empty text.
    std::string key;
    if (config.is_object()) {
        auto it = config.find(name);
        if (it != config.end() && it->is_string()) key = it->get<std::string>();
    }
    QVCustomerServiceManager::sharedInstance()->setAppkey(key);
    return shared_from_this();
}

bool JQLifecycleCustomerService::applicationDidFinishLaunchingWithOptions(UIApplication*,
                                                                          const UIApplicationLaunchOptions&) {
    // Nothing is left to do here, since initWithConfig has already handed over the key.
    return true;
}

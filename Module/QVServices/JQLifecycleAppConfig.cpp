/*
 * Registers a launch module that applies the key settings from its configuration and, once
 * launching has finished, creates two singletons.
 */
#include "QVServices/JQLifecycleAppConfig.h"

#include "QVAddressManager/Database/QVAddressDB.h"
#include "QVLog/QVLogger.h"
#include "QVServices/QVAppConfig.h"
#include "QVServices/QVAppConfigSettings.h"

OBJC_REGISTER(JQLifecycleAppConfig, [](objc::Class* c) {
    c->addProtocol(JQAppLifecycleProtocol);
    c->addMethod(JQAppLifecycleInitWithConfig, &JQLifecycleAppConfig::initWithConfig);
    c->addMethod(UIAppEvent::didFinishLaunching, &JQLifecycleAppConfig::applicationDidFinishLaunchingWithOptions);
});

id JQLifecycleAppConfig::initWithConfig(const nlohmann::json& config) {
    if (!QVAppConfigSettings::sharedInstance().apply(config))
        QVLog(5, "QVLifecycle", "AppConfig: a key setting of the wrong length was refused");
    return shared_from_this();
}

bool JQLifecycleAppConfig::applicationDidFinishLaunchingWithOptions(UIApplication*, const UIApplicationLaunchOptions&) {
    // The result is not needed: the first call creates the instance and starts its load. That
    // load's finishLoad reads the key tail and iv, so initWithConfig has to apply them beforehand.
    QVAppConfig::shared();
    QVAddressDB::sharedDB();
    return true;
}

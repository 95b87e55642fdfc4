/*
 * Registers a lifecycle module that receives its keys from configuration and, once the app has
 * launched, passes one of them to the location service. The two hooks share only the key fields,
 * so the configuration hook has to run first; otherwise the launch hook hands over an empty key.
 */
#include "QVLBS/JQLifecycleLBS.h"

#include "JQEnvironment/JQEnvironment.h"
#include "QVLBS/QVLBSServices.h"

OBJC_REGISTER(JQLifecycleLBS, [](objc::Class* c) {
    c->addProtocol(JQAppLifecycleProtocol);
    c->addMethod(JQAppLifecycleInitWithConfig, &JQLifecycleLBS::initWithConfig);
    c->addMethod(UIAppEvent::didFinishLaunching, &JQLifecycleLBS::applicationDidFinishLaunchingWithOptions);
});

id JQLifecycleLBS::initWithConfig(const nlohmann::json& config) {
    // A configuration that is not an object, a missing entry and a non-string value all read as an
    // empty string, so a malformed configuration never throws here.
    auto read = [&config](const char* key) {
        if (!config.is_object()) return std::string();
        auto it = config.find(key);
        return it != config.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    qaAmapAPIKey = read("qaAmapAPIKey");
    devAmapAPIKey = read("devAmapAPIKey");
    onlineAmapAPIKey = read("onlineAmapAPIKey");
    erpAmapAPIKey = read("erpAmapAPIKey");
    dezoAmapAPIKey = read("dezoAmapAPIKey");
    return shared_from_this();
}

bool JQLifecycleLBS::applicationDidFinishLaunchingWithOptions(UIApplication*, const UIApplicationLaunchOptions&) {
    const std::string bundleId = JQEnvironment::instance()->appBundleId().value_or("");
    // Identifiers are compared whole, so one with an extra suffix keeps this default. A matched
    // build whose own key was not configured passes on an empty string and does not return to the
    // default.
    std::string key = onlineAmapAPIKey;
    if (bundleId == "com.korvane.mall.dev") {
        key = devAmapAPIKey;
    } else if (bundleId == "com.ovks.brisval") {
        key = qaAmapAPIKey;
    } else if (bundleId == "com.korvane.mall.erp") {
        key = erpAmapAPIKey;
    } else if (bundleId == "com.dezo.pelk") {
        key = dezoAmapAPIKey;
    }
    QVLBSServices::sharedServices()->setAmapApiKey(key);
    return true;
}

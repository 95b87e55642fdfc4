/*
 * Builds registrations around a first URL pattern; for a bare class, its name serves as that
 * pattern, so the router can make a config on demand.
 */
#include "LWRouter/LWControllerRouterConfig.h"

OBJC_REGISTER(LWControllerRouterConfig);

LWControllerRouterConfig::LWControllerRouterConfig(const std::string* urlPath) {
    if (urlPath) addUrlPath(*urlPath);
}
std::shared_ptr<LWControllerRouterConfig> LWControllerRouterConfig::initWithUrlPath(const std::string& urlPath) {
    return std::make_shared<LWControllerRouterConfig>(&urlPath);
}
std::shared_ptr<LWControllerRouterConfig> LWControllerRouterConfig::initWithControllerClass(objc::Class* cls) {
    // A null class yields one empty pattern and no controller class.
    auto config = initWithUrlPath(cls ? cls->name() : std::string());
    config->viewControllerClass = cls;
    return config;
}

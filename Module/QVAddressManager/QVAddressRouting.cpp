/*
 * Opens screens through the controller router and reads their parameters back. Both readers accept
 * the typed map or a JSON object, so a screen need not know how it was opened; the caller still
 * has to unwrap the value by type.
 */
#include "QVAddressManager/QVAddressRouting.h"

#include "JQRouter/JQRouter.h"
#include "LWRouter/LWControllerRouter.h"

void QVAddressPushURL(const std::string& url, QVAddressRouteParams params) {
    auto param = std::make_shared<LWControllerRouteParam>();
    param->launchMode = LWControllerLaunchModePushNavigation;
    param->url = url;
    param->params = std::move(params);
    param->fromViewController = JQRouter::instance()->rootNavigationController();
    LWControllerRouter::sharedRouter()->route(param);
}

bool QVAddressRouteParamsAreDictionary(const std::any& params) {
    if (std::any_cast<QVAddressRouteParams>(&params)) return true;
    const auto* json = std::any_cast<nlohmann::json>(&params);
    return json && json->is_object();
}

std::optional<std::any> QVAddressRouteValue(const std::any& params, const std::string& key) {
    if (const auto* map = std::any_cast<QVAddressRouteParams>(&params)) {
        auto it = map->find(key);
        if (it == map->end()) return std::nullopt;
        return it->second;
    }
    if (const auto* json = std::any_cast<nlohmann::json>(&params); json && json->is_object()) {
        auto it = json->find(key);
        if (it == json->end()) return std::nullopt;
        // The element is wrapped as JSON, so a key holding null yields a value, not nullopt.
        return std::any(*it);
    }
    return std::nullopt;
}

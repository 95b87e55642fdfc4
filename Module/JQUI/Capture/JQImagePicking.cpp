/*
 * Pushes an image picking page by URL with objects as its parameters, and reads such parameters
 * back on the page's side. A route may carry the typed map or a plain JSON object; both end in one
 * JQImagePickingRoute, from which the page asks how many images may still be chosen.
 */
#include "JQUI/Capture/JQImagePicking.h"

#include <nlohmann/json.hpp>

#include "Foundation/KVJSONReading.h"
#include "JQRouter/JQRouteModel.h"
#include "JQRouter/JQRouter.h"
#include "LWRouter/LWControllerRouter.h"

// A URL that yields no route model pushes nothing, and the parameters are dropped.
void JQImagePickingPushURL(const std::string& url, JQImagePickingRouteParams params) {
    auto model = JQRouter::routeModelWithUrl(url);
    if (!model) return;
    model->launchMode = LWControllerLaunchModePushNavigation;
    auto param = model->routeParam();
    param->params = std::move(params);  // objects travel beside the URL's own query
    LWControllerRouter::sharedRouter()->route(param);
}

namespace {

// The count under "maxCount": a number of the JSON route or the typed map.
std::optional<long> countIn(const std::any* value) {
    // any_cast matches the exact stored type, so an int is not found by asking for long; hence one
    // try per type. A missing or non-numeric value gives no count.
    if (!value) return std::nullopt;
    if (const auto* n = std::any_cast<long>(value)) return *n;
    if (const auto* n = std::any_cast<int>(value)) return *n;
    if (const auto* n = std::any_cast<unsigned long>(value)) return static_cast<long>(*n);
    if (const auto* j = std::any_cast<nlohmann::json>(value); j && j->is_number()) return KVJSONInteger<long>(*j);
    return std::nullopt;
}

}  // namespace

unsigned long JQImagePickingRoute::remainingCount() const {
    // The size is made signed before subtracting, so 9 allowed with 12 chosen gives -3 and then 0,
    // not a huge unsigned number. No maxCount counts as 0.
    const long remaining = maxCount.value_or(0) - static_cast<long>(selectedAssets.size());
    return remaining > 0 ? static_cast<unsigned long>(remaining) : 0;
}

JQImagePickingRoute JQImagePickingReadRoute(const LWControllerRouteParam& param) {
    JQImagePickingRoute route;
    // The route's own delegate is the fallback; a "delegate" entry of the right type in the map
    // replaces it.
    std::shared_ptr<NSObject> delegateObject = param.delegate;
    if (const auto* map = std::any_cast<JQImagePickingRouteParams>(&param.params)) {
        auto it = map->find("maxCount");
        route.maxCount = countIn(it == map->end() ? nullptr : &it->second);
        if (auto d = map->find("delegate"); d != map->end())
            if (const auto* object = std::any_cast<std::shared_ptr<NSObject>>(&d->second)) delegateObject = *object;
        if (auto s = map->find("selectedAssets"); s != map->end())
            if (const auto* assets = std::any_cast<std::vector<std::shared_ptr<LWAsset>>>(&s->second))
                route.selectedAssets = *assets;
    } else if (const auto* json = std::any_cast<nlohmann::json>(&param.params); json && json->is_object()) {
        if (auto it = json->find("maxCount"); it != json->end()) {
            const std::any value = *it;
            route.maxCount = countIn(&value);
        }
    }
    // An object that does not adopt JQImagePicking becomes null here.
    route.delegate = std::dynamic_pointer_cast<JQImagePicking>(delegateObject);
    return route;
}

/*
 * Parses an app URL into a scheme, host and query, then turns that model into a parameter object
 * for the controller router. Creation goes through modelWithURL, which keeps replacing a model by
 * the app URL it carries until none is left. Opening goes the other way: route builds a fresh
 * routeParam, which takes its starting controller from the shared JQRouter.
 */
#include "JQRouter/JQRouteModel.h"

#include "Foundation/NSURL.h"
#include "JQFoundation/NSString+JQURL.h"
#include "JQRouter/JQRouter.h"
#include "LWRouter/LWControllerRouter.h"

OBJC_REGISTER(JQRouteModel);

std::shared_ptr<JQRouteModel> JQRouteModel::modelWithURLInternal(const std::string& url) {
    auto parsed = NSURL::URLWithString(url);
    if (!parsed || parsed->scheme() != JQRouter::configuredScheme()) return nullptr;
    auto model = std::make_shared<JQRouteModel>();
    model->scheme = parsed->scheme();
    model->host = parsed->host();
    auto query = queryDictionary(url);
    // Later lookups and merges index the query by key, so anything but a JSON object is replaced
    // by an empty one.
    model->query = query.is_object() ? query : nlohmann::json::object();
    return model;
}

std::shared_ptr<JQRouteModel> JQRouteModel::modelInUrlquery() const {
    std::string key;
    if (host == JQRouter::configuredWebTarget()) key = "url";
    else if (host == "subject") key = "subjecturl";
    else return nullptr;
    // The contains test has to come first: indexing a const JSON object with a missing key is
    // undefined.
    if (!query.contains(key) || !query[key].is_string()) return nullptr;
    return modelWithURLInternal(query[key].get<std::string>());
}

std::shared_ptr<JQRouteModel> JQRouteModel::modelWithURL(const std::string& url) {
    auto model = modelWithURLInternal(url);
    // Each level unwraps one carried app URL, so this ends with the URL text.
    while (model) {
        auto inner = model->modelInUrlquery();
        if (!inner) break;
        model = inner;
    }
    return model;
}

std::shared_ptr<LWControllerRouteParam> JQRouteModel::routeParam() const {
    auto param = std::make_shared<LWControllerRouteParam>();
    // A negative mode counts as push; the default 0 is passed on as it is.
    param->launchMode = launchMode < 0 ? LWControllerLaunchModePushNavigation : static_cast<int>(launchMode);
    param->url = urlPath();
    param->params = query;
    param->delegate = delegate.lock();
    auto router = JQRouter::instance();
    param->fromViewController = param->launchMode == LWControllerLaunchModePushNavigation
                                    ? std::static_pointer_cast<UIViewController>(router->rootNavigationController())
                                    : router->topVisibleViewController();
    return param;
}

std::shared_ptr<UIViewController> JQRouteModel::route() const { return LWControllerRouter::sharedRouter()->route(routeParam()); }

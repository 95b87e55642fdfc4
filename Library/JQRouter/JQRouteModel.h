// An app URL ("brisval://host?query") as a route: its scheme, host and query,
// the launch mode to ask for and the delegate to hand over. A URL carrying
// another app URL in its query (a web page, a subject) unwraps to that one.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "LWRouter/LWControllerRouteParam.h"
#include "UIKit/UIKit.h"

class JQRouteModel : public NSObject {
    OBJC_CLASS(JQRouteModel, NSObject)
public:
    // The unwrapped model, or nullptr when the URL is not of the configured scheme.
    static std::shared_ptr<JQRouteModel> modelWithURL(const std::string& url);
    static std::shared_ptr<JQRouteModel> modelWithURLInternal(const std::string& url);
    std::shared_ptr<JQRouteModel> modelInUrlquery() const;
    std::string urlPath() const { return scheme + "://" + host; }
    std::shared_ptr<LWControllerRouteParam> routeParam() const;
    std::shared_ptr<UIViewController> route() const;

    std::string scheme;
    std::string host;
    nlohmann::json query = nlohmann::json::object();
    long launchMode = 0;
    std::weak_ptr<NSObject> delegate;
};

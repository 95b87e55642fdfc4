// One route request: what to show (a URL or a controller class), from where,
// and the modes that override the registration's. The router hands a copy,
// with the URL's placeholder values, to the controller it shows.
#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>

#include "LWR3/LWR3.h"
#include "UIKit/UIKit.h"

class LWControllerRouteParam : public NSObject {
    OBJC_CLASS(LWControllerRouteParam, NSObject)
public:
    LWControllerRouteParam() { doInit(); }
    LWControllerRouteParam(std::string url, int launchMode) : url(std::move(url)), launchMode(launchMode) {}
    void doInit() { launchMode = 0; singleInstanceShowMode = 0; bAnimate = true; }
    std::shared_ptr<LWControllerRouteParam> copy() const;
    std::string description() const override;

    bool bAnimate = true;
    std::shared_ptr<UIViewController> fromViewController;
    objc::Class* controllerClass = nullptr;
    std::string url;
    std::optional<LWR3CaptureDictionary> urlParams;
    std::any params;
    id delegate;
    int launchMode = 0;
    int instanceMode = 0;
    int singleInstanceShowMode = 0;
};

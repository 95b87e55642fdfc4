// The lifecycle module "RouterScheme": exists so that the manager keeps its
// configuration ("scheme", "web_target"), which the router reads at each parse.
#pragma once

#include "JQPlatform/JQAppLifecycle.h"

class JQLifecycleRouterScheme : public NSObject {
    OBJC_CLASS(JQLifecycleRouterScheme, NSObject)
public:
    id initWithConfig(const nlohmann::json&) { return shared_from_this(); }
};

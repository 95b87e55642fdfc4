// Automatic page tracking: every controller's "viewDidAppear:" is replaced
// (once, when the library loads) by one that runs the controller's own code
// and then reports a controller with a non-empty "schemeUrl" to the recorder,
// which makes it the current page and records "view_<host>" unless the
// controller answers "statisticsViewLaunch".
//
// The category also gives every controller its page identity (made once,
// from the scheme text it has then) and two free slots.
#pragma once

#include <memory>

#include <nlohmann/json.hpp>

#include "OVStatistics/Event/OVSPageScheme.h"

class UIViewController;

// The signatures of the controller methods the hook asks for.
using OVSSchemeUrlSig = std::string();
using OVSStatisticsViewLaunchSig = void();

OVSPageSchemePtr ovs_pageScheme(UIViewController& controller);
void ovs_setPageScheme(UIViewController& controller, const OVSPageSchemePtr& scheme);
nlohmann::json& ovs_hasStatistics(UIViewController& controller);
std::shared_ptr<void> ovs_ovssource(UIViewController& controller);
void ovs_setOvssource(UIViewController& controller, std::shared_ptr<void> source);

// Installs the replacement (idempotent; done at load time).
void UIViewController_OVStatisticsLoad();
// The replacement's statistics step for a controller that has appeared.
void ovs_viewDidAppear(UIViewController& controller);

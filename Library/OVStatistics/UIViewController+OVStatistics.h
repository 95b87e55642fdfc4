// Automatic page tracking: every controller's "viewDidAppear:" is replaced
// (once, when the library loads) by one that runs the controller's own code
// and then reports a controller with a non-empty "schemeUrl" to the recorder,
// which makes it the current page and records "view_<host>" unless the
// controller answers "statisticsViewLaunch".
//
// The category also gives every controller its page identity (made once,
// from the scheme text it has then; the runtime method "pageScheme" of
// UIViewController, which a container may override) and two free slots.
#pragma once

#include <memory>

#include <nlohmann/json.hpp>

#include "OVStatistics/Event/OVSPageScheme.h"
#include "OVStatistics/OVStatisticsVCProtocol.h"

class UIViewController;

// What the controller answers to "pageScheme": its stored identity, unless
// its class answers the message itself.
OVSPageSchemePtr ovs_pageScheme(UIViewController& controller);
void ovs_setPageScheme(UIViewController& controller, const OVSPageSchemePtr& scheme);
nlohmann::json& ovs_hasStatistics(UIViewController& controller);
std::shared_ptr<void> ovs_ovssource(UIViewController& controller);
void ovs_setOvssource(UIViewController& controller, std::shared_ptr<void> source);

// Installs the replacement (idempotent; done at load time).
void UIViewController_OVStatisticsLoad();
// The replacement's statistics step for a controller that has appeared.
void ovs_viewDidAppear(UIViewController& controller);

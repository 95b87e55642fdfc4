/*
 * Registers the table-screen template with the router and sets up its view: the base runs first,
 * then the navigation items, then the subviews, so overrides of the last two find the base set up.
 */
#include "JQUI/Base/JQTableController.h"

LW_EXPORT_ROUTE(JQTableController);
JQ_EXPORT_URL_PATH(JQTableController);

std::shared_ptr<LWControllerRouterConfig> JQTableController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(urlPath());
}

void JQTableController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    setupNavigationItems();
    initSubviews();
}

void JQTableController::setupNavigationItems() { setTitle("<##>"); }

/*
 * Registers the game tab's class with the runtime and the routers and builds its route
 * configuration from kURLPath.
 */
#include "QVTabBar/QVGameWebViewController.h"

OBJC_REGISTER(QVGameWebViewController);
LW_EXPORT_ROUTE(QVGameWebViewController);
JQ_EXPORT_URL_PATH(QVGameWebViewController);

std::shared_ptr<LWControllerRouterConfig> QVGameWebViewController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

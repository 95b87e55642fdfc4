/*
 * Registers the store tab's class with the runtime and the routers and builds its route
 * configuration from kURLPath.
 */
#include "QVTabBar/QVStoreViewController.h"

OBJC_REGISTER(QVStoreViewController);
LW_EXPORT_ROUTE(QVStoreViewController);
JQ_EXPORT_URL_PATH(QVStoreViewController);

std::shared_ptr<LWControllerRouterConfig> QVStoreViewController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

#include "QVTabBar/QVStoreViewController.h"

#include "Dispatch/KVClock.h"
#include "JQFoundation/JQLayout.h"
#include "QVNetworking/QVNetConfig.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVStoreViewController);
LW_EXPORT_ROUTE(QVStoreViewController);
JQ_EXPORT_URL_PATH(QVStoreViewController);

std::shared_ptr<LWControllerRouterConfig> QVStoreViewController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

std::shared_ptr<QVWebConfig> QVStoreViewController::configFromUrl(const std::string&) {
    auto config = std::make_shared<QVWebConfig>();
    config->hideNavBar = true;
    config->hideNavBarBackBtn = true;
    return config;
}

void QVStoreViewController::viewDidLoad() {
    auto param = std::make_shared<LWControllerRouteParam>();
    param->params = nlohmann::json{{"title", kTitle}, {"url", QVNetConfig::sharedInstance()->getH5Host() + kPagePath}};
    receiveRoute(param);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true);
    QVWebViewController::viewDidLoad();
}

void QVStoreViewController::viewWillAppear(bool animated) {
    QVWebViewController::viewWillAppear(animated);
    if (!needReload_) {
        needReload_ = true;
        return;
    }
    if (isLoadSuccess()) return;
    const double now = KVClock::monotonicNow();
    if (now - systemUpTime_ > 1.0) {
        webReload();
        systemUpTime_ = now;
    }
}

void QVStoreViewController::viewWillLayoutSubviews() {
    QVWebViewController::viewWillLayoutSubviews();
    const CGRect screen = UIScreen::mainScreen()->bounds();
    webView()->setFrame(CGRectMake(0, 0, screen.size.width, screen.size.height - 49 - JQSafeAreaBottomHeight()));
}

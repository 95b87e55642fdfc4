#include "QVTabBar/QVGameWebViewController.h"

#include "Dispatch/KVClock.h"
#include "JQFoundation/JQLayout.h"
#include "QVNetworking/QVNetConfig.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVGameWebViewController);
LW_EXPORT_ROUTE(QVGameWebViewController);
JQ_EXPORT_URL_PATH(QVGameWebViewController);

std::shared_ptr<LWControllerRouterConfig> QVGameWebViewController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

std::shared_ptr<QVWebConfig> QVGameWebViewController::configFromUrl(const std::string&) {
    auto config = std::make_shared<QVWebConfig>();
    config->hideNavBar = true;
    config->hideNavBarBackBtn = true;
    return config;
}

void QVGameWebViewController::viewDidLoad() {
    auto param = std::make_shared<LWControllerRouteParam>();
    param->params = nlohmann::json{{"title", kTitle}, {"url", QVNetConfig::sharedInstance()->getH5Host() + kPagePath}};
    receiveRoute(param);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true);
    QVWebViewController::viewDidLoad();
}

void QVGameWebViewController::viewWillAppear(bool animated) {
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

void QVGameWebViewController::viewWillLayoutSubviews() {
    QVWebViewController::viewWillLayoutSubviews();
    const CGRect screen = UIScreen::mainScreen()->bounds();
    webView()->setFrame(CGRectMake(0, 0, screen.size.width, screen.size.height - 49 - JQSafeAreaBottomHeight()));
}

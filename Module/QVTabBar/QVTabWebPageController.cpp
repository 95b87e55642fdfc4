/*
 * Runs a web page as the root of a tab. Loading hands the base controller a title and an address
 * built from the subclass's two hooks; later appearances retry a page that has not loaded, and
 * layout keeps the web view clear of the tab bar.
 */
#include "QVTabBar/QVTabWebPageController.h"

#include "Dispatch/KVClock.h"
#include "JQFoundation/JQLayout.h"
#include "QVNetworking/QVNetConfig.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVTabWebPageController);

std::shared_ptr<QVWebConfig> QVTabWebPageController::configFromUrl(const std::string&) {
    auto config = std::make_shared<QVWebConfig>();
    config->hideNavBar = true;
    config->hideNavBarBackBtn = true;
    return config;
}

void QVTabWebPageController::viewDidLoad() {
    auto param = std::make_shared<LWControllerRouteParam>();
    // Host and path are joined as they are, so the slash between them must come from one of the
    // two.
    param->params =
        nlohmann::json{{"title", tabTitle()}, {"url", QVNetConfig::sharedInstance()->getH5Host() + tabPagePath()}};
    receiveRoute(param);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true);
    QVWebViewController::viewDidLoad();
}

void QVTabWebPageController::viewWillAppear(bool animated) {
    QVWebViewController::viewWillAppear(animated);
    // The first appearance only sets the flag, because viewDidLoad has just handed over the page.
    if (!needReload_) {
        needReload_ = true;
        return;
    }
    if (isLoadSuccess()) return;
    const double now = KVClock::monotonicNow();
    // After a reload at 100.0, an appearance at 100.6 does nothing and one at 101.2 reloads. The
    // time is stored only on a reload, so skipped tries do not push the limit back.
    if (now - systemUpTime_ > 1.0) {
        webReload();
        systemUpTime_ = now;
    }
}

void QVTabWebPageController::viewWillLayoutSubviews() {
    QVWebViewController::viewWillLayoutSubviews();
    const CGRect screen = UIScreen::mainScreen()->bounds();
    // The 49 points are the tab bar's height. A screen 844 high with a bottom safe area of 34
    // leaves 844 - 49 - 34 = 761.
    webView()->setFrame(CGRectMake(0, 0, screen.size.width, screen.size.height - 49 - JQSafeAreaBottomHeight()));
}

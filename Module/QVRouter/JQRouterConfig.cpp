/*
 * Decides for each route whether it is dealt with here (true) or left to the router (false). A URL
 * equal to a tab root's selects that tab, a web page without network ends in a toast, and other
 * routes are declined. The tab URLs are read from the live controller tree at each call, so they
 * follow changes to the tabs.
 */
#include "QVRouter/JQRouterConfig.h"

#include "Net/KVReachability.h"
#include "LWRouter/LWControllerRouter.h"
#include "QVLog/QVLogger.h"
#include "QVRouter/QVRouterToast.h"
#include "QVTabBar/QVTabBarController.h"
#include "LWRouter/UIViewController+LWControllerTree.h"

OBJC_REGISTER(JQRouterConfig);

namespace {

// Null when there is no navigation controller, its stack is empty or its first controller is not
// the tab bar; callers then act as if there were no tabs.
std::shared_ptr<QVTabBarController> rootTabBarController() {
    auto nav = JQRouter::instance()->rootNavigationController();
    if (!nav || nav->viewControllers().empty()) return nullptr;
    return std::dynamic_pointer_cast<QVTabBarController>(nav->viewControllers().front());
}

// The route URL of a tab: its container's root screen's class urlPath (or
// the URL a stand-in root keeps).
std::string tabRootURL(const std::shared_ptr<UIViewController>& child) {
    // A child that is no container, or has no screen yet, gives an empty string, so tabUrls()
    // still holds one entry per tab.
    auto container = std::dynamic_pointer_cast<LWContainerViewController>(child);
    if (!container || !container->rootNavigationController()) return {};
    const auto& stack = container->rootNavigationController()->viewControllers();
    if (stack.empty()) return {};
    const auto& root = stack.front();
    if (auto url = LWClassURLPath(root->isa())) return *url;
    return QVTabRootPlaceholderURL(root);
}

}  // namespace

void JQRouterConfig::apply() { JQRouter::instance()->registerDelegate(instance()); }

std::shared_ptr<JQRouterConfig> JQRouterConfig::instance() {
    static const std::shared_ptr<JQRouterConfig> config = std::make_shared<JQRouterConfig>();
    return config;
}

bool JQRouterConfig::executeAction(const std::shared_ptr<JQRouteModel>& model) {
    const auto status = KVReachability::sharedReachability()->status();
    QVLog(2, "QVRouter", "%ld", static_cast<long>(status));
    if (!model) return false;
    const std::string url = model->urlPath();
    // Tabs are checked before the network, so switching to a tab works offline too.
    if (isInTabForUrl(url)) {
        jumpViewControllerByUrl(url);
        return true;
    }
    if (model->host == "webview") {
        if (status != KVReachabilityStatus::NotReachable) return false;
        auto window = UIApplication::keyWindow();
        // Without a key window there is nowhere to show the toast, but true still keeps the page
        // from opening.
        if (!window) return true;
        QVRouterShowToast(window, kQVRouterOfflineToast);
        return true;
    }
    return false;
}

std::vector<std::string> JQRouterConfig::tabUrls() {
    std::vector<std::string> urls;
    auto tab = rootTabBarController();
    if (!tab) return urls;
    for (const auto& child : tab->viewControllers()) urls.push_back(tabRootURL(child));
    return urls;
}

bool JQRouterConfig::isInTabForUrl(const std::string& url) {
    const auto urls = tabUrls();
    return std::find(urls.begin(), urls.end(), url) != urls.end();
}

void JQRouterConfig::jumpViewControllerByUrl(const std::string& url) {
    auto tab = rootTabBarController();
    if (!tab) return;
    lw_clearToTop(tab, false);
    const auto& children = tab->viewControllers();
    // The position among the children is the tab's index, so a match on the third child selects
    // index 2. If two tabs share a URL, the first wins.
    for (size_t i = 0; i < children.size(); ++i) {
        if (tabRootURL(children[i]) == url) {
            tab->setSelectedIndex(i);
            return;
        }
    }
}

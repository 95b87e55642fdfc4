// The app's router delegate: URLs of tab roots select their tab instead of
// pushing a screen, and web pages are refused with a toast while the network
// is unreachable (an unknown status counts as reachable). Installed at launch
// by the lifecycle module "Router".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "JQRouter/JQRouter.h"

inline const std::string kQVRouterOfflineToast = "网络异常，请检查后重试";

class JQRouterConfig : public NSObject, public JQRouterActionDelegate, public JQRouterLoginInterceptorDelegate {
    OBJC_CLASS(JQRouterConfig, NSObject)
public:
    // Registers the singleton as the router's delegate.
    static void apply();
    static std::shared_ptr<JQRouterConfig> instance();

    bool executeAction(const std::shared_ptr<JQRouteModel>& model) override;
    // Never takes a route over: login is the tab bar's and the root choice's.
    bool loginInterceptor(const std::shared_ptr<JQRouteModel>& model, std::function<void()> loginBlock) override {
        return false;
    }

    // The route URLs of the tab roots in tab order; empty unless the root
    // navigation controller's first controller is the tab bar.
    static std::vector<std::string> tabUrls();
    // Brings the tab bar to the top and selects the tab of that root URL.
    static void jumpViewControllerByUrl(const std::string& url);
    static bool isInTabForUrl(const std::string& url);
};

// The lifecycle module "Share": registers the app with WeChat when launching
// finishes (config "appid" and "universalLink"), hands WeChat's answers back
// to its kit, and opens two kinds of incoming links as the in-app web page
// for a logged-in member: "zuderezado://webview?url=<encoded address>" and
// universal links of the app link host carrying "webview?url=". It is also
// WeChat's delegate; share results are only logged.
#pragma once

#include <memory>
#include <string>

#include "JQPlatform/JQAppLifecycle.h"
#include "Kits/PayChannels/WXApi.h"

class JQLifecycleShare : public NSObject, public WXApiDelegate {
    OBJC_CLASS(JQLifecycleShare, NSObject)
public:
    id initWithConfig(const nlohmann::json& config);
    bool applicationDidFinishLaunchingWithOptions(UIApplication* app, const UIApplicationLaunchOptions& options);
    bool applicationOpenURLOptions(UIApplication* app, const std::shared_ptr<NSURL>& url,
                                   const UIApplicationOpenURLOptions& options);
    bool applicationOpenURLSourceApplication(UIApplication* app, const std::shared_ptr<NSURL>& url,
                                             const std::string& sourceApplication, const std::any& annotation);
    bool applicationHandleOpenURL(UIApplication* app, const std::shared_ptr<NSURL>& url);
    bool applicationContinueUserActivity(UIApplication* app, const std::shared_ptr<NSUserActivity>& activity,
                                         const std::function<void(const std::vector<id>&)>& restorationHandler);

    // An app-scheme URL this module opens itself.
    bool canOpenURL(const std::shared_ptr<NSURL>& url);
    // YES for any text holding "/webview"; the page opens only for a
    // logged-in member and a text that splits once at "webview?url=".
    bool openURL(const std::string& url);

    void onResp(const std::shared_ptr<BaseResp>& resp) override;

    const std::string& appid() const { return appid_; }
    const std::string& universalLink() const { return universalLink_; }

private:
    bool handleURL(const std::shared_ptr<NSURL>& url);
    std::string appid_;
    std::string universalLink_;
};

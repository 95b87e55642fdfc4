// The forced upgrade: when the server answers a request with the upgrade
// code, the alert "发现新版本" offers only "立即更新", which opens the app's
// store page and then ends the process.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "QVCommon/JQVersionModel.h"
#include "Runtime/Runtime.h"

class JQAlertView;

// Compares two dotted version texts numerically, part by part ("1.10" is
// newer than "1.9", "2" equals "2.0"). Parts that are not numbers compare
// as 0. Answers <0, 0 or >0.
int JQCompareVersions(const std::string& a, const std::string& b);

class JQVersionCheck : public NSObject {
    OBJC_CLASS(JQVersionCheck, NSObject)
public:
    static std::shared_ptr<JQVersionCheck> instance();

    // Shows the upgrade alert when the model asks for a version newer than
    // the running build's "CFBundleVersion" and no upgrade alert is on
    // screen. A missing, unreadable, equal or older version shows nothing.
    void check(const std::shared_ptr<JQVersionModel>& model);

    // The upgrade alert while it is on screen.
    std::shared_ptr<JQAlertView> alertV() const { return alertV_.lock(); }

    // The store page "立即更新" opens: "itms-apps://itunes.apple.com/app/id<store id>".
    static std::string appStoreURL();
    // The app's store id, a setting of the deployment ("KV_APP_STORE_ID" in
    // the environment, else the bundle's "KVAppStoreId", else a built-in one).
    static std::string appStoreId();

    // How the store page is opened: the system's URL opening, then the
    // completion with whether it opened. This platform cannot leave the
    // app, so the default logs the address and completes with false on the
    // main queue; tests and hosts install their own.
    using OpenURLHandler = std::function<void(const std::string& url, std::function<void(bool)> completion)>;
    static void setOpenURLHandler(OpenURLHandler handler);

private:
    std::weak_ptr<JQAlertView> alertV_;
};

// The forced upgrade: when the server answers a request with the upgrade
// code, the alert "发现新版本" offers only "立即更新", which opens the app's
// store page (UIApplication's openURL with empty options) and, once that
// completes, ends the process.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "QVCommon/JQVersionModel.h"
#include "Runtime/Runtime.h"

class JQAlertView;

class JQVersionCheck : public NSObject {
    OBJC_CLASS(JQVersionCheck, NSObject)
public:
    static std::shared_ptr<JQVersionCheck> instance();

    // Shows the upgrade alert unless the model's version is exactly the
    // running build's "CFBundleVersion" (text equality; a missing version
    // differs) or an upgrade alert is already on screen.
    void check(const std::shared_ptr<JQVersionModel>& model);

    // The upgrade alert while it is on screen.
    std::shared_ptr<JQAlertView> alertV() const { return alertV_.lock(); }

    // The store page "立即更新" opens: "itms-apps://itunes.apple.com/app/id<store id>".
    static std::string appStoreURL();
    // The app's store id, a setting of the deployment ("KV_APP_STORE_ID" in
    // the environment, else the bundle's "KVAppStoreId", else a built-in one).
    static std::string appStoreId();

private:
    std::weak_ptr<JQAlertView> alertV_;
};

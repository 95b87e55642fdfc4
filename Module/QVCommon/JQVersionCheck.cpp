/*
 * Puts up a forced upgrade alert when the networking layer reports the upgrade code. A hook
 * installed at load time turns the server's data into a JQVersionModel and hands it to check,
 * which compares it with the bundle's build and, on a mismatch, offers the store page as the
 * single way on.
 */
#include "QVCommon/JQVersionCheck.h"

#include <cstdlib>

#include "JQUI/Popup/JQAlertView.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "QVLog/QVLogger.h"
#include "QVNetworking/QVNetworkingConfig.h"
#include "UIKit/UIApplication.h"

OBJC_REGISTER(JQVersionCheck);

namespace {

// The store id of a deployment that sets none.
constexpr const char* kDefaultAppStoreId = "1590000000";

// A missing key or a value that is not a string gives an empty string.
std::string infoString(const char* key) {
    const nlohmann::json value = NSBundle::mainBundle()->objectForInfoDictionaryKey(key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

// Installs the check as the networking layer's answer to the upgrade code.
const bool kForcedUpgradeHookInstalled = [] {
    // Runs while the program's static objects are initialised; the shared instance is first asked
    // for when the hook is called.
    QVNetworkingConfig::setForcedUpgradeHook([](const nlohmann::json& data) {
        JQVersionCheck::instance()->check(JQVersionModel::modelWithJSON(data));
    });
    return true;
}();

}  // namespace

std::shared_ptr<JQVersionCheck> JQVersionCheck::instance() {
    static const auto shared = std::make_shared<JQVersionCheck>();
    return shared;
}

std::string JQVersionCheck::appStoreId() {
    // A variable that is set but empty is passed over, like an empty bundle entry below.
    if (const char* env = std::getenv("KV_APP_STORE_ID"); env && *env) return env;
    if (auto fromInfo = infoString("KVAppStoreId"); !fromInfo.empty()) return fromInfo;
    return kDefaultAppStoreId;
}

std::string JQVersionCheck::appStoreURL() { return "itms-apps://itunes.apple.com/app/id" + appStoreId(); }

void JQVersionCheck::check(const std::shared_ptr<JQVersionModel>& model) {
    const std::string build = infoString("CFBundleVersion");
    // Any version other than this build's (none included) asks for the
    // upgrade: the server names the build it wants running.
    const std::optional<std::string> version = model ? model->version : std::nullopt;
    if (version && *version == build) return;
    // The weak reference expires with the alert, so repeated upgrade answers do not stack alerts,
    // yet a later one can show again.
    if (alertV_.lock()) return;

    auto alert = JQAlertView::initWithTitleNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
        NSStringFormat("发现新版本(%s)", version ? version->c_str() : "(null)"),
        NSStringFormat("当前版本%s(%s)", infoString("CFBundleShortVersionString").c_str(), build.c_str()), std::nullopt,
        nullptr, std::string("立即更新"), [](JQAlertView&) {
            auto app = UIApplication::sharedApplication();
            if (!app) return;
            // The exit waits for the completion, so the process does not end before the open
            // request is handled; its result is ignored.
            app->openURLOptionsCompletionHandler(NSURL::URLWithString(appStoreURL()), {}, [](bool) {
                if (auto app = UIApplication::sharedApplication()) app->terminateWithExitCode(0);
            });
        });
    alert->show();
    alertV_ = alert;
}

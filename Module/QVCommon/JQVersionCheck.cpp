#include "QVCommon/JQVersionCheck.h"

#include <cstdlib>
#include <mutex>
#include <sstream>

#include "Dispatch/Dispatch.h"
#include "JQUI/Popup/JQAlertView.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSString.h"
#include "QVLog/QVLogger.h"
#include "QVNetworking/QVNetworkingConfig.h"
#include "UIKit/UIApplication.h"

OBJC_REGISTER(JQVersionCheck);

namespace {

// The store id of a deployment that sets none.
constexpr const char* kDefaultAppStoreId = "1590000000";

std::mutex& openerMutex() {
    static std::mutex m;
    return m;
}

JQVersionCheck::OpenURLHandler& openerSlot() {
    static JQVersionCheck::OpenURLHandler handler;
    return handler;
}

void openURL(const std::string& url, std::function<void(bool)> completion) {
    JQVersionCheck::OpenURLHandler handler;
    {
        std::lock_guard lock(openerMutex());
        handler = openerSlot();
    }
    if (handler) {
        handler(url, std::move(completion));
        return;
    }
    QVLog(3, "QVCommon", "Open %s", url.c_str());
    dispatch_async(dispatch_get_main_queue(), [completion] {
        if (completion) completion(false);
    });
}

std::string infoString(const char* key) {
    const nlohmann::json value = NSBundle::mainBundle()->objectForInfoDictionaryKey(key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

// Installs the check as the networking layer's answer to the upgrade code.
const bool kForcedUpgradeHookInstalled = [] {
    QVNetworkingConfig::setForcedUpgradeHook([](const nlohmann::json& data) {
        JQVersionCheck::instance()->check(JQVersionModel::modelWithJSON(data));
    });
    return true;
}();

}  // namespace

int JQCompareVersions(const std::string& a, const std::string& b) {
    auto parts = [](const std::string& text) {
        std::vector<long long> out;
        std::stringstream in(text);
        std::string part;
        while (std::getline(in, part, '.')) {
            char* end = nullptr;
            long long v = std::strtoll(part.c_str(), &end, 10);
            out.push_back(end && end != part.c_str() && v > 0 ? v : 0);
        }
        return out;
    };
    const auto pa = parts(a), pb = parts(b);
    for (size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const long long x = i < pa.size() ? pa[i] : 0;
        const long long y = i < pb.size() ? pb[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

std::shared_ptr<JQVersionCheck> JQVersionCheck::instance() {
    static const auto shared = std::make_shared<JQVersionCheck>();
    return shared;
}

std::string JQVersionCheck::appStoreId() {
    if (const char* env = std::getenv("KV_APP_STORE_ID"); env && *env) return env;
    if (auto fromInfo = infoString("KVAppStoreId"); !fromInfo.empty()) return fromInfo;
    return kDefaultAppStoreId;
}

std::string JQVersionCheck::appStoreURL() { return "itms-apps://itunes.apple.com/app/id" + appStoreId(); }

void JQVersionCheck::setOpenURLHandler(OpenURLHandler handler) {
    std::lock_guard lock(openerMutex());
    openerSlot() = std::move(handler);
}

void JQVersionCheck::check(const std::shared_ptr<JQVersionModel>& model) {
    const std::string build = infoString("CFBundleVersion");
    // Only a newer required build forces the upgrade: a missing or older
    // server version must not lock the member out of a current build.
    if (!model || !model->version || model->version->empty()) return;
    if (JQCompareVersions(*model->version, build) <= 0) return;
    if (alertV_.lock()) return;

    const std::string version = *model->version;
    auto alert = JQAlertView::initWithTitleNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
        NSStringFormat("发现新版本(%s)", version.c_str()),
        NSStringFormat("当前版本%s(%s)", infoString("CFBundleShortVersionString").c_str(), build.c_str()), std::nullopt,
        nullptr, std::string("立即更新"), [](JQAlertView&) {
            openURL(appStoreURL(), [](bool) {
                if (auto app = UIApplication::sharedApplication()) app->terminateWithExitCode(0);
            });
        });
    alert->show();
    alertV_ = alert;
}

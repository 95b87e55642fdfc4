// Shared set-up of the settings tests: one container, bundle and local server
// (account and settings endpoints) for the program, the web image loader, a
// member with a server session, a key window whose router opens the settings
// pages for real and records every other address, and small helpers to open
// a page, wait and look.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSNotificationCenter.h"
#include "JQRouter/JQLifecycleRouterScheme.h"
#include "JQUI/Popup/JQAlertView.h"
#include "LocalServer/KVBrandAccountServer.h"
#include "LocalServer/KVBrandSettingsServer.h"
#include "Net/KVReachability.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVUser/QVUserManager.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"
#include "support/AppServerEnvironment.h"
#include "support/MemberSession.h"
#include "support/RoutedWindow.h"
#include "support/TestSupport.h"
#include "support/WebImageTestEnvironment.h"

namespace settingtest {

inline constexpr const char* kMobile = "13912345678";
inline constexpr const char* kToken = "setting-member-1";

class Environment : public kvtest::AppServerEnvironment {
public:
    static Environment& shared() {
        static Environment environment;
        return environment;
    }

private:
    Environment() : AppServerEnvironment("kv-setting") {
        // The pages' pictures (arrows, the logo, the default avatar, the
        // no-network picture) as the app bundle carries them.
        const std::filesystem::path bundle = root() / "korvane-mall.bundle";
        for (const auto& picture :
             std::filesystem::directory_iterator(std::filesystem::path(KV_SOURCE_ROOT) / "Resources/QVSetting.bundle"))
            std::filesystem::copy_file(picture.path(), bundle / picture.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        kvtest::startWebImageLoader();
    }
};
inline Environment& env() { return Environment::shared(); }

// The settings pages open for real; other addresses (web pages, the address
// book, the feedback form) are recorded.
inline const std::vector<std::string> kSettingHosts = {"setting", "accountmanage", "protocol", "personalinfo", "about"};

class SettingTest : public ::testing::Test, protected kvtest::RoutedWindow {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        env().server().reset();
        KVBrandAccount::install(env().server());
        KVBrandSettings::install(env().server());
        kvtest::resetMemberState(env());
        KVReachability::sharedReachability()->setStatus(KVReachabilityStatus::ReachableViaWiFi);
        kvtest::logInAccountMember(env().server(), kMobile, kToken);
        openRoutedWindow(passThrough());
        // The web page route is the "webview" target of the app's scheme.
        JQLifecycleManager::instance()->registerModuleClass(JQLifecycleRouterScheme::class_(), "RouterScheme",
                                                            {{"scheme", "zuderezado"}, {"web_target", "webview"}});
        notifications.clear();
        for (const std::string& name : {kUserAvatarUpdatedNotification, kUserDidLogoutNotication}) {
            tokens.push_back(NSNotificationCenter::defaultCenter()->addObserverForName(
                name, nullptr, nullptr, [this, name](const NSNotification&) { notifications.push_back(name); }));
        }
        driver.runUntilIdle();
    }
    void TearDown() override {
        for (const auto& token : tokens) NSNotificationCenter::defaultCenter()->removeObserver(token);
        tokens.clear();
        closeRoutedWindow();
        KVTestDriver::resetUIState();
        driver.settle(30);
    }

    virtual std::vector<std::string> passThrough() const { return kSettingHosts; }

    KVLocalServer& server() { return env().server(); }

    // Opens a page through the router, as the app does, and waits until the
    // screen of type T is on top with its view laid out.
    template <class T>
    std::shared_ptr<T> open(const std::string& url, const nlohmann::json& params = nlohmann::json::object()) {
        JQRouter::instance()->pushViewControllerByUrl(url, params);
        std::shared_ptr<T> screen;
        kvtest::runClockUntil([&] {
            screen = topScreen<T>();
            return screen && screen->isViewLoaded();
        });
        settle();
        return screen;
    }

    // Lets animations finish and answers in flight land.
    void settle() {
        for (int i = 0; i < 8; ++i) {
            driver.advance(0.1);
            RunLoop::main().runFor(0.02);
        }
        driver.runUntilIdle();
        window->layoutIfNeeded();
    }

    bool waitFor(const std::function<bool()>& done, double seconds = 20) {
        const bool ok = kvtest::runClockUntil(done, seconds);
        settle();
        return ok;
    }

    bool shows(const std::string& text) const {
        auto view = driver.findByText(text);
        return view && driver.isVisible(*view);
    }

    // Taps a button of the alert on screen by its title.
    bool tapAlertButton(const std::string& title) {
        const bool tapped = driver.tapText(title);
        settle();
        return tapped;
    }

    size_t requestsTo(const std::string& path) const { return env().server().requests(KVServerHost::API, path).size(); }

    std::string h5() const { return QVNetConfig::sharedInstance()->getH5Host(); }

    void render(const std::string& name) {
        driver.renderScreenToPNG((kvtest::pictureDir("QVSetting") / (name + ".png")).string());
    }

    KVTestDriver driver;
    std::vector<std::string> notifications;
    std::vector<id> tokens;
};

}  // namespace settingtest

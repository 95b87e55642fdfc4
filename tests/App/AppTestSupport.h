// The app launched in-process from a bundle the test writes, with a keychain
// file that outlives "reinstalls" (a new app container), the manual clock,
// and stand-ins for the tab bar and the login screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <filesystem>
#include <string>

#include "Media/AVFoundation.h"
#include "App/AppDelegate.h"
#include "Kits/Bugly/Bugly.h"
#include "Dispatch/Dispatch.h"
#include "JQKeychainManager/JQKeychainManager.h"
#include "JQPlatform/JQLaunchConfiguration.h"
#include "JQPlatform/JQLifecycleManager.h"
#include "QVCommon/JQPrivacyCheck.h"
#include "JQRouter/JQRouter.h"
#include "QVStorage/KVCache.h"
#include "UIKit/KVTestDriver.h"
#include "LWRouter/LWControllerRouter.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSUserDefaults.h"
#include "QVUtils/QVNavigationSwitch.h"
#include "QVStorage/QVStorageConfig.h"
#include "QVUser/QVUserManager.h"
#include "support/TestSupport.h"
#include "UIKit/UITabBarController.h"
#include "UIKit/UIWindow.h"

namespace apptest {

inline constexpr const char* kPassword = "TestPw0123456789";
// The short start-up movie lasts 5 and the long one 6, so a test that advances the clock by
// kShortVideo + 0.1, or 5.1, is past the end of the short one but not of the long one.
inline constexpr double kShortVideo = 5.0;

// GoogleTest builds a new fixture object for each test, so the directory under root_ and the
// container count start afresh there, while several launch() calls inside one test share them.
// That is how a test models restarts and reinstalls.
class AppTest : public ::testing::Test {
protected:
    // The keychain path goes into the environment before relaunchState() drops the shared keychain
    // manager, so an instance made later finds this test's path in place.
    void SetUp() override {
        ::setenv("KV_KEYCHAIN", (root_.path() / "keychain.json").c_str(), 1);
        // A default list with one module and no settings. A test that needs other modules calls
        // writeBundle again before launch().
        writeBundle("- Log:\n");
        wipeContainer();
        relaunchState();
        // Reset here and not in launch(), so the recorded calls of several launches in one test
        // add up.
        Bugly::resetForTesting();
    }
    void TearDown() override {
        // There is no application if the test never launched one. Termination and the queued work
        // it leaves run first, while the managers reset below are still in place.
        if (auto app = UIApplication::sharedApplication()) app->terminate();
        RunLoop::main().runUntilIdle();
        JQPrivacyCheck::instance()->resetForTesting();
        UIApplication::resetForTesting();
        JQLifecycleManager::resetForTesting();
        QVNavigationSwitch::setLoginSwitchHandler(nullptr);
        KVTestDriver::resetUIState();
        relaunchState();
        NSBundle::setMainBundlePath("");
        KVClock::useRealClock();
    }

    // The bundle: Info.json, the launch configuration and the start-up videos.
    void writeBundle(const std::string& launchYAML) {
        // The path is the same on each call, so writing again between two launches changes the
        // module list but leaves container and keychain alone.
        const auto bundle = root_.path() / "korvane-mall.bundle";
        kvtest::writeFile(bundle / "Info.json",
                          std::string(R"({"CFBundleIdentifier": "com.korvane.mall", "CFBundleShortVersionString": )"
                                      R"("1.0.0", "CFBundleVersion": "100"})"));
        kvtest::writeFile(bundle / "*", JQLaunchConfiguration::encrypt(launchYAML, kPassword));
        kvtest::writeFile(bundle / "QVStartUp.bundle" / "startup_short.mp4", KVMovieFileData(kShortVideo));
        kvtest::writeFile(bundle / "QVStartUp.bundle" / "startup_long.mp4", KVMovieFileData(kShortVideo + 1));
        NSBundle::setMainBundlePath(bundle.string());
    }

    // A new, empty app container; the keychain file stays (a reinstall).
    void wipeContainer() {
        // The count rises before use: SetUp gets container-1, the next wipe container-2. The
        // keychain file lies beside these directories, not in them, which is why it stays.
        // In-memory state is dropped separately, by relaunchState().
        KVAppContainer::setRoot((root_.path() / ("container-" + std::to_string(++containers_))).string());
    }

    // What a process restart does to in-memory state.
    static void relaunchState() {
        JQKeychainManager::resetSharedInstanceForTesting();
        QVUserManager::resetSharedInstanceForTesting();
        KVCache::resetSharedCacheForTesting();
        NSUserDefaults::resetStandardUserDefaults();
        // The storage configuration keeps its instance and loses only its prefix. No value here
        // differs from the empty prefix that tests see after a logout.
        QVStorageConfig::sharedInstance()->setPrefixKey(std::nullopt);
    }

    // A fresh process: new application, modules and UI state.
    std::shared_ptr<UIApplication> launch() {
        // Ends the previous run before its state is taken away, so launch() can be called
        // repeatedly in one test.
        if (auto app = UIApplication::sharedApplication()) app->terminate();
        RunLoop::main().runUntilIdle();
        JQPrivacyCheck::instance()->resetForTesting();
        UIApplication::resetForTesting();
        JQLifecycleManager::resetForTesting();
        KVTestDriver::prepareEnvironment();
        KVDeviceProfile::setCurrent("iPhone8");
        relaunchState();
        auto app = UIApplication::launch("AppDelegate");
        // Work queued on the main loop during launch is run before the test looks at anything.
        RunLoop::main().runUntilIdle();
        return app;
    }

    static QVUserInfoModel member() {
        QVUserInfoModel m;
        m.userId = "8812";
        m.token = "tok-8812";
        m.mobile = "13812345678";
        m.userTag = 3;
        return m;
    }

    // Call it after launch(), as the shared application is used directly. A delegate of another
    // class gives null.
    static std::shared_ptr<UIWindow> appWindow() {
        auto delegate = std::dynamic_pointer_cast<AppDelegate>(UIApplication::sharedApplication()->delegate());
        return delegate ? delegate->window() : nullptr;
    }
    static std::shared_ptr<UINavigationController> rootNavigation() {
        auto window = appWindow();
        return window ? std::dynamic_pointer_cast<UINavigationController>(window->rootViewController()) : nullptr;
    }
    // The first screen inside the root navigation controller, unwrapped
    // from its container.
    static std::shared_ptr<UIViewController> firstScreen() {
        auto nav = rootNavigation();
        if (!nav || nav->viewControllers().empty()) return nullptr;
        auto first = nav->viewControllers().front();
        if (auto container = std::dynamic_pointer_cast<LWContainerViewController>(first)) {
            // An empty inner navigation gives null, not the container itself.
            const auto& inner = container->rootNavigationController();
            return inner && !inner->viewControllers().empty() ? inner->viewControllers().front() : nullptr;
        }
        return first;
    }

    kvtest::TempDir root_{"kv-app"};
    int containers_ = 0;
    KVTestDriver driver_;
};

}  // namespace apptest

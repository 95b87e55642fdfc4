// The environment of the sharing tests: the app server environment with the
// page scripts, the bridge's pages and the "QVShare" pictures in the main
// bundle, the web image loader pinned to the local server, the WeChat stand-in
// registered and installed, the photo library allowed; a key app window under
// the overlay, and helpers to make pictures and to look at the overlay.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Dispatch/KVClock.h"
#include "Foundation/NSBundle.h"
#include "Graphics/ImageIO.h"
#include "Kits/PayChannels/KVPayChannelSimulator.h"
#include "Kits/PayChannels/WXApi.h"
#include "LocalServer/KVBrandBridgePages.h"
#include "LocalServer/KVBrandResourceServer.h"
#include "Media/KVPhotoLibrary.h"
#include "QVShare/Classes/Window/QVWindowManager.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"
#include "WebKit/WKWebsiteDataStore.h"
#include "support/AppServerEnvironment.h"
#include "support/TestSupport.h"
#include "support/WebImageTestEnvironment.h"

namespace sharetest {

inline const char* const kAppId = "wxkv0local0000001";

class Environment : public kvtest::AppServerEnvironment {
public:
    static Environment& shared() {
        static Environment environment;
        return environment;
    }

private:
    Environment() : AppServerEnvironment("kv-share") {
        namespace fs = std::filesystem;
        const fs::path bundle = NSBundle::mainBundle()->bundlePath();
        const fs::path source = KV_SOURCE_DIR;
        for (const char* name : {"JQMessageBridge.js", "OVJsbridge.js"}) {
            kvtest::writeFile(bundle / "JQWebViewKit.bundle" / name,
                              kvtest::readFile(source / "Library/JQWebViewKit/JQWebViewKit.bundle" / name));
        }
        for (const char* name : {"qv_share_wechat@2x.png", "qv_share_wechat_moments@2x.png", "qv_share_close@2x.png"}) {
            kvtest::writeFile(bundle / "QVShare.bundle" / name, kvtest::readFile(source / "Resources/QVShare.bundle" / name));
        }
        kvtest::writeFile(bundle / "logo@2x.png", kvtest::readFile(source / "Resources/QVSetting.bundle/logo@2x.png"));
        KVBrandBridgePages::install(server());
        const std::string der = kvtest::readFile(KVTestServerCertificateDER);
        WKWebsiteDataStore::kvSetTrustedCertificates({"127.0.0.1", "localhost"}, {NSData(der.begin(), der.end())});
        kvtest::startWebImageLoader();
    }
};

// w x h of random colours: JPEG cannot make it small, so it takes the
// compression's every step.
inline std::string noisyPNG(int w, int h, unsigned seed = 7) {
    std::mt19937 random(seed);
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = (i % 4 == 3) ? 255 : static_cast<uint8_t>(random());
    auto image = CGImage::createWithRGBA(w, h, rgba.data(), 0, true);
    auto data = KVImageEncodePNG(*image);
    return std::string(data->begin(), data->end());
}

inline std::string plainPNG(int w, int h) { return kvtest::WebImageTestEnvironment::picture(w, h, 197, 168, 102); }

class ShareTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        env();
        KVPayChannelSimulator::shared().reset();
        WXApi::registerApp(kAppId, "");
        KVPhotoLibrary::kvSetAuthorizationStatus(KVPhotoAuthorizationStatus::Authorized);
        appWindow_ = std::make_shared<UIWindow>();
        appWindow_->setRootViewController(std::make_shared<UIViewController>());
        appWindow_->makeKeyAndVisible();
    }
    void TearDown() override {
        QVWindowManager::sharedInstance()->releaseWindow();
        driver_.settle(5);
        KVPayChannelSimulator::shared().reset();
        KVTestDriver::resetUIState();
        driver_.settle(5);
    }

    static Environment& env() { return Environment::shared(); }
    static KVLocalServer& server() { return env().server(); }

    static void setWeChat(bool installed, KVPayChannelOutcome outcome = KVPayChannelOutcome::Success) {
        KVPayChannelScript script;
        script.installed = installed;
        script.outcome = outcome;
        KVPayChannelSimulator::shared().setScript(KVPayChannel::WeChat, script);
    }

    // The overlay window while it shows something.
    static std::shared_ptr<QVAlertOverlayWindow> overlay() {
        auto manager = QVWindowManager::sharedInstance();
        if (!manager->hasOverlayWindow()) return nullptr;
        auto window = manager->overlayWindow();
        return window->isHidden() ? nullptr : window;
    }

    void writePicture(const std::string& name) {
        ASSERT_TRUE(driver_.renderScreenToPNG((kvtest::pictureDir("QVShare") / name).string())) << name;
    }

    std::shared_ptr<UIWindow> appWindow_;
    KVTestDriver driver_;
};

}  // namespace sharetest

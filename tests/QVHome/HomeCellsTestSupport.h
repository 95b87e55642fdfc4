// Shared set-up of the home cell tests: one container, bundle and local
// server for the program, the web image loader as the app sets it up, a key
// window with the app's navigation, a router delegate that records every
// address a cell opens instead of opening it, the home events recorded, and
// pictures served from the CDN host or written into the main bundle.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Dispatch/RunLoop.h"
#include "JQPlatform/JQLifecycleManager.h"
#include "JQRouter/JQRouteModel.h"
#include "JQRouter/JQRouter.h"
#include "JQWebImage/ImageFixtures.h"
#include "JQWebImage/JQLifecycleWebImage.h"
#include "JQWebImage/Loader/KVImageDownloader.h"
#include "JQWebImage/Loader/KVWebImageManager.h"
#include "LWRouter/LWNavigationController.h"
#include "LocalServer/KVBrandImages.h"
#include "QVHome/Cells/QVHomeStatistics.h"
#include "QVHome/Data/QVHomePageCardModel.h"
#include "QVHome/Data/QVHomePageProductModel.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/KVViewRenderer.h"
#include "UIKit/UIKit.h"
#include "support/AppServerEnvironment.h"
#include "support/TestSupport.h"

namespace homecellstest {

class Environment : public kvtest::AppServerEnvironment {
public:
    static Environment& shared() {
        static Environment environment;
        return environment;
    }
    std::filesystem::path bundle() const { return root() / "korvane-mall.bundle"; }

private:
    Environment() : AppServerEnvironment("kv-homecells") {
        // What the launch module does before the first screen.
        std::make_shared<JQLifecycleWebImage>()->applicationWillFinishLaunchingWithOptions(nullptr, {});
        const std::string der = kvtest::readFile(KVTestServerCertificateDER);
        KVImageDownloader::sharedDownloader()->setPinnedCertificates(std::vector<NSData>{NSData(der.begin(), der.end())});
    }
};
inline Environment& env() { return Environment::shared(); }

// Every address is recorded, none opened.
class RecordingRouter : public JQRouterActionDelegate {
public:
    bool executeAction(const std::shared_ptr<JQRouteModel>& model) override {
        if (model) opened.push_back(model->urlPath());
        return true;
    }
    std::vector<std::string> opened;
};

struct Event {
    std::string name;
    nlohmann::json params;
};

class HomeCellsTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        env().server().reset();
        auto manager = KVWebImageManager::sharedManager();
        manager->imageCache()->clearMemory();
        manager->imageCache()->clearDisk();
        manager->removeAllFailedURLs();
        events.clear();
        QVHomeStatistics::setRecordNTK(
            [this](const std::string& name, const nlohmann::json& params) { events.push_back({name, params}); });
        JQLifecycleManager::instance()->registerModuleClass(nullptr, "RouterScheme",
                                                            nlohmann::json{{"scheme", "zuderezado"}});
        router = std::make_shared<RecordingRouter>();
        JQRouter::instance()->registerDelegate(router);
        root = std::make_shared<UIViewController>();
        nav = std::make_shared<LWNavigationController>(root);
        nav->setNavigationBarHidden(true, false);
        window = std::make_shared<UIWindow>();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        JQRouter::instance()->setRootNavigationController(nav);
        driver.runUntilIdle();
    }
    void TearDown() override {
        QVHomeStatistics::setRecordNTK(nullptr);
        JQRouter::instance()->registerDelegate(nullptr);
        JQRouter::instance()->setRootNavigationController(nullptr);
        nav.reset();
        root.reset();
        window.reset();
        KVTestDriver::resetUIState();
        RunLoop::main().runUntilIdle(10);
    }

    KVLocalServer& server() { return env().server(); }

    // A w × h PNG served from the CDN host as "/img/<name>"; its address.
    std::string servePNG(const std::string& name, int w, int h) {
        const std::string bytes = imagetest::png(w, h);
        server().route(KVServerHost::CDN, "GET", "/img/" + name, [bytes](const KVServerRequest&) {
            KVServerResponse response;
            response.body = bytes;
            response.contentType = "image/png";
            return response;
        });
        return KVBrandImages::url(server(), name);
    }
    // A resource picture "<name>.png" in the app's main bundle.
    void bundlePNG(const std::string& name, int w, int h) {
        kvtest::writeFile(env().bundle() / (name + ".png"), imagetest::png(w, h));
    }

    // Runs the loop until the view shows a picture.
    bool waitForImage(const std::shared_ptr<UIImageView>& view) {
        return RunLoop::main().runUntil([&] { return view->image() != nullptr; }, 15);
    }

    // The view in the window at the given frame, laid out.
    template <class T>
    void show(const std::shared_ptr<T>& view, CGRect frame) {
        view->setFrame(frame);
        root->view()->addSubview(view);
        view->layoutIfNeeded();
        driver.runUntilIdle();
    }

    std::vector<Event> events;
    std::shared_ptr<RecordingRouter> router;
    std::shared_ptr<UIViewController> root;
    std::shared_ptr<LWNavigationController> nav;
    std::shared_ptr<UIWindow> window;
    KVTestDriver driver;
};

inline QVHomePageCardModelPtr card(const nlohmann::json& json, uint64_t mediaIndex = 0) {
    auto model = QVHomePageCardModel::modelWithJSON(json);
    if (model) model->localMediaIndex = mediaIndex;
    return model;
}

inline QVHomePageProductModelPtr products(const nlohmann::json& json, uint64_t mediaIndex = 0) {
    auto model = QVHomePageProductModel::modelWithJSON(json);
    if (model) model->localMediaIndex = mediaIndex;
    return model;
}

}  // namespace homecellstest

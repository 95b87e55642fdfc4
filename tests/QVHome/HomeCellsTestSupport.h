// Shared set-up of the home cell tests: the home tests' window, recording
// router and events (HomeTestSupport.h), the web image loader as the app sets
// it up, and pictures served from the CDN host or written into the main bundle.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Dispatch/RunLoop.h"
#include "HomeTestSupport.h"
#include "JQWebImage/ImageFixtures.h"
#include "JQWebImage/JQLifecycleWebImage.h"
#include "JQWebImage/Loader/KVImageDownloader.h"
#include "JQWebImage/Loader/KVWebImageManager.h"
#include "LocalServer/KVBrandImages.h"
#include "QVHome/Data/QVHomePageCardModel.h"
#include "QVHome/Data/QVHomePageProductModel.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/KVViewRenderer.h"
#include "UIKit/UIKit.h"
#include "support/AppServerEnvironment.h"
#include "support/TestSupport.h"

namespace homecellstest {

// The home tests' program-wide container, bundle and local server.
inline hometest::Environment& env() { return hometest::env(); }

// The web image loader as the launch module sets it up, once per program.
inline void prepareWebImages() {
    static const bool once = [] {
        std::make_shared<JQLifecycleWebImage>()->applicationWillFinishLaunchingWithOptions(nullptr, {});
        const std::string der = kvtest::readFile(KVTestServerCertificateDER);
        KVImageDownloader::sharedDownloader()->setPinnedCertificates(std::vector<NSData>{NSData(der.begin(), der.end())});
        return true;
    }();
    (void)once;
}

// The home tests' window, navigation, recording router and recorded events,
// with the web image loader ready and its caches empty.
class HomeCellsTest : public hometest::HomeUITest {
protected:
    void SetUp() override {
        HomeUITest::SetUp();
        prepareWebImages();
        auto manager = KVWebImageManager::sharedManager();
        manager->imageCache()->clearMemory();
        manager->imageCache()->clearDisk();
        manager->removeAllFailedURLs();
    }

    // The app addresses opened so far ("zuderezado://host").
    std::vector<std::string> openedURLs() const {
        std::vector<std::string> out;
        for (const auto& [host, query] : router->opened) out.push_back("zuderezado://" + host);
        return out;
    }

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

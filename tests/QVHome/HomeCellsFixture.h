// The cell tests' fixture: the home tests' window, recording router and
// events (HomeTestSupport.h) with the web image caches emptied, pictures
// served from the CDN host or written into the main bundle, and views shown
// in the window.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Dispatch/RunLoop.h"
#include "HomeCellsTestSupport.h"
#include "HomeTestSupport.h"
#include "JQWebImage/ImageFixtures.h"
#include "JQWebImage/Loader/KVWebImageManager.h"
#include "LocalServer/KVBrandImages.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/KVViewRenderer.h"
#include "UIKit/UIKit.h"

namespace homecellstest {

// The home tests' window, navigation, recording router and recorded events,
// with the web image loader ready and its caches empty.
class HomeCellsTest : public hometest::HomeUITest {
protected:
    void SetUp() override {
        HomeUITest::SetUp();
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

}  // namespace homecellstest

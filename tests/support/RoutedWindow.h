// A key window holding the app's navigation, with the router rooted in it
// and a router delegate that lets only the screens under test open and
// records every other address (host and query): what the screen tests of the
// home, mall and search tabs set up. A fixture derives from it beside
// ::testing::Test, calls openRoutedWindow in SetUp and closeRoutedWindow in
// TearDown. Include it only from tests that link JQRouter and LWRouter.
// pushScreen puts a screen on the window's navigation as a test opens one
// directly; topScreen finds the screen the router last opened.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "JQPlatform/JQLifecycleManager.h"
#include "Dispatch/RunLoop.h"
#include "JQRouter/JQRouter.h"
#include "LWRouter/LWContainerViewController.h"
#include "LWRouter/LWNavigationController.h"
#include "UIKit/UIKit.h"

namespace kvtest {

class RecordingRouter : public JQRouterActionDelegate {
public:
    bool executeAction(const std::shared_ptr<JQRouteModel>& model) override {
        if (!model) return false;
        for (const auto& host : passThrough)
            if (model->host == host) return false;
        opened.push_back({model->host, model->query});
        return true;
    }
    // Hosts opened for real.
    std::vector<std::string> passThrough;
    std::vector<std::pair<std::string, nlohmann::json>> opened;
};

class RoutedWindow {
protected:
    void openRoutedWindow(std::vector<std::string> passThrough) {
        JQLifecycleManager::instance()->registerModuleClass(nullptr, "RouterScheme",
                                                            nlohmann::json{{"scheme", "zuderezado"}});
        router = std::make_shared<RecordingRouter>();
        router->passThrough = std::move(passThrough);
        JQRouter::instance()->registerDelegate(router);
        openWindow();
    }
    // The same window without the recording router: every address the
    // router is asked for opens for real (the fixture registers the scheme).
    void openWindow() {
        root = std::make_shared<UIViewController>();
        nav = std::make_shared<LWNavigationController>(root);
        nav->setNavigationBarHidden(true, false);
        window = std::make_shared<UIWindow>();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        JQRouter::instance()->setRootNavigationController(nav);
    }
    void closeRoutedWindow() {
        JQRouter::instance()->registerDelegate(nullptr);
        JQRouter::instance()->setRootNavigationController(nullptr);
        nav.reset();
        window.reset();
    }

    // Pushes the screen (without animation) and runs the loop until it has
    // appeared and its views are laid out.
    void pushScreen(const std::shared_ptr<UIViewController>& screen) {
        nav->pushViewController(screen, false);
        RunLoop::main().runUntilIdle();
        window->layoutIfNeeded();
    }

    // The screen on top of the navigation as T: the router wraps each
    // screen it opens in a container, a pushed screen stands alone.
    template <class T>
    std::shared_ptr<T> topScreen() const {
        auto shown = nav->topViewController();
        if (auto container = std::dynamic_pointer_cast<LWContainerViewController>(shown))
            shown = container->rootNavigationController()->topViewController();
        return std::dynamic_pointer_cast<T>(shown);
    }

    std::shared_ptr<RecordingRouter> router;
    std::shared_ptr<UIViewController> root;
    std::shared_ptr<LWNavigationController> nav;
    std::shared_ptr<UIWindow> window;
};

}  // namespace kvtest

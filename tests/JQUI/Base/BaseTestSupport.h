// Shared fixture of the base-screen tests: the app's root navigation
// controller in a key window, the router facade answering the app scheme,
// and the manual clock.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Kits/Bugly/Bugly.h"
#include "JQUI/Base/JQBaseController.h"
#include "JQUI/Base/JQHomePageNavigationController.h"
#include "JQPlatform/JQLifecycleManager.h"
#include "JQRouter/JQLifecycleRouterScheme.h"
#include "JQRouter/JQRouter.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"

namespace base_test {

// The first screen under the root navigation controller.
class FirstScreen : public JQBaseController {
    OBJC_CLASS(FirstScreen, JQBaseController)
};

class BaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        Bugly::resetForTesting();
        JQLifecycleManager::instance()->registerModuleClass(JQLifecycleRouterScheme::class_(), "RouterScheme",
                                                            {{"scheme", "zuderezado"}, {"web_target", "webview"}});
        first = std::make_shared<FirstScreen>();
        nav = JQHomePageNavigationController::initWithRootViewController(first);
        nav->setNavigationBarHidden(true, false);
        window = std::make_shared<UIWindow>();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        JQRouter::instance()->setRootNavigationController(nav);
        driver.runUntilIdle();
    }
    void TearDown() override {
        JQRouter::instance()->setRootNavigationController(nullptr);
        KVTestDriver::resetUIState();
        driver.settle(30);
        window.reset();
        nav.reset();
        first.reset();
        KVDeviceProfile::resetCurrent();
    }

    // The screen inside the container on top of the root stack.
    template <class T>
    std::shared_ptr<T> topScreen() const {
        auto container = std::dynamic_pointer_cast<LWContainerViewController>(nav->topViewController());
        if (!container) return std::dynamic_pointer_cast<T>(nav->topViewController());
        return std::dynamic_pointer_cast<T>(container->rootNavigationController()->viewControllers().front());
    }

    std::shared_ptr<FirstScreen> first;
    std::shared_ptr<JQHomePageNavigationController> nav;
    std::shared_ptr<UIWindow> window;
    KVTestDriver driver;
};

}  // namespace base_test

// The screen every popup test shows its popups on: a window whose root
// navigation controller is the router's, so that the router's top visible
// screen is the root controller (or whatever a test pushes).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "JQUI/Popup/JQAlertContainerView.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Support/JQUIAdditionalLogger.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

class PopupScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        root = std::make_shared<UIViewController>();
        root->view()->setBackgroundColor(UIColor::whiteColor());
        nav = std::make_shared<UINavigationController>(root);
        nav->setNavigationBarHidden(true, false);
        window = std::make_shared<UIWindow>();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        JQRouter::instance()->setRootNavigationController(nav);
        JQUIAdditionalLogger::setBlock(
            [this](int level, const char*, int, const char* prefix, const std::string& message) {
                logs.push_back({level, prefix ? prefix : "", message});
            });
        driver.runUntilIdle();
    }

    void TearDown() override {
        JQUIAdditionalLogger::setBlock({});
        JQRouter::instance()->setRootNavigationController(nullptr);
        KVTestDriver::resetUIState();
        driver.settle(30);
    }

    // The containers shown on a screen's view, back to front.
    static std::vector<std::shared_ptr<JQAlertContainerView>> containersOn(const std::shared_ptr<UIViewController>& vc) {
        std::vector<std::shared_ptr<JQAlertContainerView>> out;
        for (const auto& sub : vc->view()->subviews()) {
            if (auto c = std::dynamic_pointer_cast<JQAlertContainerView>(sub)) out.push_back(c);
        }
        return out;
    }
    std::vector<std::shared_ptr<JQAlertContainerView>> containers() const { return containersOn(root); }

    // Whether some log line contains every part.
    bool logged(const std::vector<std::string>& parts) const {
        for (const auto& line : logs) {
            bool all = true;
            for (const auto& part : parts) all = all && line.message.find(part) != std::string::npos;
            if (all) return true;
        }
        return false;
    }

    struct LogLine {
        int level;
        std::string prefix;
        std::string message;
    };

    std::shared_ptr<UIViewController> root;
    std::shared_ptr<UINavigationController> nav;
    std::shared_ptr<UIWindow> window;
    KVTestDriver driver;
    std::vector<LogLine> logs;
};

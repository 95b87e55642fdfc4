// Shared fixture of the refresh-view tests (the widget library's and the UI
// library's headers): a 375 x 600 scroll view in a key
// window on the manual clock, and the widget library's log captured.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LWUI/Log/LWUIAdditionalLogger.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"

namespace refresh_test {

struct LogLine {
    int level;
    std::string prefix;
    std::string message;
};

class RefreshTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
        scrollView = std::make_shared<UIScrollView>(CGRectMake(0, 100, 375, 600));
        scrollView->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::Never);
        scrollView->setContentSize(CGSizeMake(375, 2000));
        window->addSubview(scrollView);
        LWUIAdditionalLogger::setBlock([this](int level, const char*, int, const char* prefix, const std::string& m) {
            logs.push_back({level, prefix, m});
        });
        driver.runUntilIdle();
    }
    void TearDown() override {
        LWUIAdditionalLogger::setBlock({});
        scrollView.reset();
        KVTestDriver::resetUIState();
        driver.settle(30);
        window.reset();
    }

    bool logged(const std::string& message) const {
        for (const auto& l : logs)
            if (l.level == 5 && l.prefix == "LWUI" && l.message == message) return true;
        return false;
    }

    // A finger on the scroll view's middle, moved (in small steps, the
    // clock running) until the content offset passes `y`, or back under it.
    void dragContentUntil(CGFloat y) {
        const CGPoint centre = CGPointMake(187, 400);
        if (!driver.isTouching()) {
            driver.touchDown(centre);
            finger = centre;
        }
        const bool up = scrollView->contentOffset().y < y;
        for (int i = 0; i < 400; ++i) {
            if (up ? scrollView->contentOffset().y > y : scrollView->contentOffset().y < y) return;
            finger.y += up ? -1 : 1;
            driver.advance(0.016);
            driver.touchMove(finger);
        }
        FAIL() << "the content did not reach " << y;
    }
    void lift() {
        driver.advance(0.1);  // a slow release: the content springs back without coasting on
        driver.touchUp();
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIScrollView> scrollView;
    KVTestDriver driver;
    std::vector<LogLine> logs;
    CGPoint finger{};
};

}  // namespace refresh_test

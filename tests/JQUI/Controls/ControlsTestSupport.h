// Shared fixture of the control tests: a key window with a white root view,
// the manual clock, and a picture folder for the controls' looks.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"
#include "support/TestSupport.h"

namespace controls_test {

inline bool sameColor(const std::optional<UIColor>& a, const UIColor& b) {
    if (!a) return false;
    CGFloat r1, g1, b1, a1, r2, g2, b2, a2;
    a->getRed(&r1, &g1, &b1, &a1);
    b.getRed(&r2, &g2, &b2, &a2);
    auto near = [](CGFloat x, CGFloat y) { return std::abs(x - y) < 1.0 / 255; };
    return near(r1, r2) && near(g1, g2) && near(b1, b2) && near(a1, a2);
}

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
        root = std::make_shared<UIView>(window->bounds());
        root->setBackgroundColor(UIColor::whiteColor());
        window->addSubview(root);
        driver.runUntilIdle();
    }
    void TearDown() override {
        root.reset();
        KVTestDriver::resetUIState();
        driver.settle(30);
        window.reset();
    }
    std::string picture(const std::string& name) const {
        return (kvtest::pictureDir("JQUIControls") / name).string();
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIView> root;
    KVTestDriver driver;
};

}  // namespace controls_test

// Shared fixture of the UI library's view and control tests: a key window
// with a white root view, the manual clock, and images that tests name
// through the style image hook.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "JQStyle/JQStyleSpec.h"
#include "UIKit/KVTestDriver.h"
#include "JQFoundation/UIImage+JQColor.h"
#include "UIKit/UIKit.h"

namespace views_test {

inline bool sameColor(const std::optional<UIColor>& a, const UIColor& b) {
    if (!a) return false;
    CGFloat r1, g1, b1, a1, r2, g2, b2, a2;
    a->getRed(&r1, &g1, &b1, &a1);
    b.getRed(&r2, &g2, &b2, &a2);
    auto near = [](CGFloat x, CGFloat y) { return std::abs(x - y) < 1.0 / 255; };
    return near(r1, r2) && near(g1, g2) && near(b1, b2) && near(a1, a2);
}

class ViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
        root = std::make_shared<UIView>(window->bounds());
        root->setBackgroundColor(UIColor::whiteColor());
        window->addSubview(root);
        JQStyleSpec::sharedInstance()->setHandleImage([this](const std::string& name) -> std::shared_ptr<UIImage> {
            auto it = images.find(name);
            return it == images.end() ? nullptr : it->second;
        });
        driver.runUntilIdle();
    }
    void TearDown() override {
        JQStyleSpec::sharedInstance()->setHandleImage(nullptr);
        root.reset();
        KVTestDriver::resetUIState();
        driver.settle(30);
        window.reset();
    }
    // An image the style hook answers for `name`.
    std::shared_ptr<UIImage> addImage(const std::string& name, CGSize size, const UIColor& color = UIColor::redColor()) {
        auto image = UIImage_imageWithColorSize(color, size);
        images[name] = image;
        return image;
    }

    std::map<std::string, std::shared_ptr<UIImage>> images;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIView> root;
    KVTestDriver driver;
};

}  // namespace views_test

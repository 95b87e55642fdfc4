// Device profiles and colour checks shared by the style tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "JQStyle/JQStyleSpec.h"
#include "UIKit/UIDevice.h"

namespace styletest {

// A 3x phone without a notch (status bar 20 points): the one kind of phone
// whose fonts grow by 1.05.
inline KVDeviceProfile plusPhone() {
    KVDeviceProfile p = *KVDeviceProfile::preset("iPhone8");
    p.presetName = "";
    p.modelIdentifier = "iPhone10,2";
    p.marketingName = "iPhone 8 Plus";
    p.screenWidth = 414;
    p.screenHeight = 736;
    p.scale = 3;
    return p;
}

inline void useDevice(const std::string& name) {
    if (name == "plus") {
        KVDeviceProfile::setCurrent(plusPhone());
    } else {
        ASSERT_TRUE(KVDeviceProfile::setCurrent(name)) << name;
    }
}

inline ::testing::AssertionResult isRGBA(const std::optional<UIColor>& colour, int r, int g, int b, double a = 1) {
    if (!colour) return ::testing::AssertionFailure() << "no colour";
    CGFloat cr, cg, cb, ca;
    colour->getRed(&cr, &cg, &cb, &ca);
    if (std::abs(cr - r / 255.0) > 1e-9 || std::abs(cg - g / 255.0) > 1e-9 || std::abs(cb - b / 255.0) > 1e-9 ||
        std::abs(ca - a) > 1e-6) {
        return ::testing::AssertionFailure() << colour->description();
    }
    return ::testing::AssertionSuccess();
}

// Hooks and device put back after every test.
class StyleTest : public ::testing::Test {
protected:
    void TearDown() override {
        const auto spec = JQStyleSpec::sharedInstance();
        spec->setHandleColor(nullptr);
        spec->setHandleFont(nullptr);
        spec->setHandleImage(nullptr);
        KVDeviceProfile::resetCurrent();
    }
};

}  // namespace styletest

/*
 * Exercises the simulated device and the identifiers tied to it. The profile tests switch one
 * process-wide device profile, either through KV_DEVICE followed by a reset or by handing
 * setCurrent a name or an edited profile, and read the effect back through UIDevice and
 * NSFoundationVersionNumber. The vendor identifier test moves the app container root instead, and
 * the UUID test needs no shared state. Tests that touch the profile end with a reset so that their
 * device does not carry over into the next test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "Foundation/NSPathUtilities.h"
#include "support/TestSupport.h"
#include "UIKit/UIDevice.h"
#include "UIKit/NSUUID.h"

namespace {

TEST(DeviceProfileTest, DefaultPresetsAndEnvironment) {
    ::unsetenv("KV_DEVICE");
    // The reset follows the change to the environment so that the next current() chooses its
    // preset anew.
    KVDeviceProfile::resetCurrent();
    const KVDeviceProfile standard = KVDeviceProfile::current();
    EXPECT_EQ(standard.presetName, "iPhoneX");
    EXPECT_EQ(standard.screenWidth, 375);
    EXPECT_EQ(standard.screenHeight, 812);
    EXPECT_EQ(standard.scale, 3);
    EXPECT_EQ(standard.safeAreaTop, 44);
    EXPECT_EQ(standard.safeAreaBottom, 34);

    ::setenv("KV_DEVICE", "iPad", 1);
    KVDeviceProfile::resetCurrent();
    EXPECT_EQ(KVDeviceProfile::current().idiom, UIUserInterfaceIdiom::Pad);
    EXPECT_EQ(UIDevice::currentDevice()->model(), "iPad");
    EXPECT_EQ(UIDevice::currentDevice()->userInterfaceIdiom(), UIUserInterfaceIdiom::Pad);

    ::setenv("KV_DEVICE", "NoSuchPhone", 1);
    // An unknown name in the variable falls back to iPhoneX, while setCurrent further down answers
    // false for the same name.
    KVDeviceProfile::resetCurrent();
    EXPECT_EQ(KVDeviceProfile::current().presetName, "iPhoneX");
    ::unsetenv("KV_DEVICE");

    EXPECT_FALSE(KVDeviceProfile::setCurrent("NoSuchPhone"));
    EXPECT_EQ(KVDeviceProfile::current().presetName, "iPhoneX");
    for (const auto& name : KVDeviceProfile::presetNames()) {
        ASSERT_TRUE(KVDeviceProfile::setCurrent(name));
        const KVDeviceProfile p = KVDeviceProfile::current();
        EXPECT_EQ(p.presetName, name);
        // A single zero among width, height and scale makes the product zero, so one check covers
        // all three.
        EXPECT_GT(p.screenWidth * p.screenHeight * p.scale, 0) << name;
        EXPECT_EQ(p.safeAreaTop, p.statusBarHeight) << name;
    }
    KVDeviceProfile::resetCurrent();
}

TEST(DeviceProfileTest, SystemFacts) {
    // The preset is copied, so an edited version takes effect only once setCurrent hands the copy
    // over.
    KVDeviceProfile profile = *KVDeviceProfile::preset("iPhone8");
    profile.systemVersion = "7.0";
    KVDeviceProfile::setCurrent(profile);
    auto device = UIDevice::currentDevice();
    EXPECT_EQ(device->systemName(), "iOS");
    EXPECT_EQ(device->systemVersion(), "7.0");
    EXPECT_EQ(device->model(), "iPhone");
    EXPECT_DOUBLE_EQ(NSFoundationVersionNumber(), 1047.20);
    profile.systemVersion = "6.1.3";
    KVDeviceProfile::setCurrent(profile);
    EXPECT_DOUBLE_EQ(NSFoundationVersionNumber(), 993.0);
    double previous = 993.0;
    for (int major = 7; major <= 20; ++major) {
        profile.systemVersion = std::to_string(major) + ".0";
        KVDeviceProfile::setCurrent(profile);
        // The comparison is strict and starts from the 6.1.3 value, so 7.0 with 1047.20 must
        // already lie above 993.0 and no two major versions may share a number.
        EXPECT_GT(NSFoundationVersionNumber(), previous) << major;
        previous = NSFoundationVersionNumber();
    }
    KVDeviceProfile::resetCurrent();
}

TEST(VendorIdentifierTest, StableInAContainerNewAfterReinstall) {
    kvtest::TempDir dir("kv-vendor");
    KVAppContainer::setRoot(dir.str() + "/first");
    auto device = UIDevice::currentDevice();
    const auto first = device->identifierForVendor();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), 36u);
    EXPECT_EQ(device->identifierForVendor(), first);

    KVAppContainer::setRoot(dir.str() + "/reinstalled");
    const auto second = device->identifierForVendor();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);

    KVAppContainer::setRoot(dir.str() + "/first");
    // Going back to the first root brings the first identifier back, so it belongs to the
    // container and not to the process.
    EXPECT_EQ(device->identifierForVendor(), first);
}

TEST(UUIDTest, RandomVersionFourInCanonicalText) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const std::string text = NSUUID().UUIDString();
        ASSERT_EQ(text.size(), 36u);
        // In the 8-4-4-4-12 layout index 14 opens the third group and holds the version digit;
        // index 19 opens the fourth and holds the variant, one of 8, 9, A or B.
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
        EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 64u);
}

}  // namespace

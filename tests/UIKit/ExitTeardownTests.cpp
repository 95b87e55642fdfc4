// Views and controllers that the application tears down at exit (its window
// is held by a static) may still ask for the device, the screen or the
// notification centre from their destructors: those must outlive every
// other static.
#include <gtest/gtest.h>

#include <cstdlib>

#include "UIKit/UIDevice.h"
#include "UIKit/UIScreen.h"

namespace {

struct AsksAtExit {
    ~AsksAtExit() {
        // Both calls read the shared objects after their own statics would
        // have been destroyed, had they been ordinary statics.
        volatile auto version = UIDevice::currentDevice()->systemVersion().size();
        volatile auto scale = UIScreen::mainScreen()->scale();
        (void)version;
        (void)scale;
    }
};

}  // namespace

TEST(ExitTeardownTest, TheDeviceAndScreenOutliveStaticsMadeBeforeThem) {
    // A fresh process, so that this static is made before the device's and
    // the screen's and is therefore destroyed after them.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static AsksAtExit asker;
            UIDevice::currentDevice()->systemVersion();
            UIScreen::mainScreen()->scale();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

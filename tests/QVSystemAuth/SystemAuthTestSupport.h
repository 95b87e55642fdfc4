// Shared set-up of the permission tests: a device never asked for anything
// (camera, photo library, notifications, cellular data, location), a running
// application whose openings of the settings pages are recorded, and helpers
// to run the main loop until a pending answer has arrived.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CoreLocation/KVLocationSimulator.h"
#include "CoreTelephony/CTCellularData.h"
#include "Dispatch/RunLoop.h"
#include "Media/AVCaptureDevice.h"
#include "Media/PHPhotoLibrary.h"
#include "QVSystemAuth/Classes/QVSystemAuth.h"
#include "UIKit/KVDeviceProfile.h"
#include "UIKit/KVPushSimulator.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIApplication.h"

namespace systemauthtest {

// The application's delegate: the tests only need an application to exist.
class SystemAuthTestAppDelegate : public UIResponder {
    OBJC_CLASS(SystemAuthTestAppDelegate, UIResponder)
};

inline void resetDevice() {
    AVCaptureDevice::kvReset();
    PHPhotoLibrary::kvReset();
    KVPushSimulator::reset();
    CTCellularData::kvReset();
    KVLocationSimulator::reset();
    QVSystemAuth::instance()->clear();
}

class SystemAuthTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        KVDeviceProfile::resetCurrent();
        resetDevice();
        UIApplication::resetForTesting();
        app = UIApplication::launch("SystemAuthTestAppDelegate");
        ASSERT_TRUE(app);
        UIApplication::kvClearOpenedURLs();
        driver.runUntilIdle();
    }
    void TearDown() override {
        driver.settle(5);
        resetDevice();
        UIApplication::kvClearOpenedURLs();
        UIApplication::resetForTesting();
        KVDeviceProfile::resetCurrent();
    }

    // Runs the loop until `done` holds; answers whether it did. Answers of
    // the stand-ins come from other queues (so real time may pass) or after
    // a while of the clock (a location fix), which moves on meanwhile.
    bool runUntil(const std::function<bool()>& done, double realSeconds = 10) {
        return KVTestDriver::runUntil([&] {
            driver.advance(0.05);
            return done();
        }, realSeconds);
    }

    // The status the permission reports, waiting for an answer that comes later.
    unsigned long statusOf(unsigned long type) {
        int calls = 0;
        unsigned long status = 99;
        QVSystemAuth::instance()->getStatusForType(type, [&](QVSystemAuthStatus s) {
            ++calls;
            status = s;
        });
        runUntil([&] { return calls > 0; });
        driver.runUntilIdle();
        EXPECT_EQ(calls, 1) << "type " << type;
        return status;
    }

    static std::vector<std::string> opened() { return UIApplication::kvOpenedURLs(); }

    std::shared_ptr<UIApplication> app;
    KVTestDriver driver;
};

}  // namespace systemauthtest

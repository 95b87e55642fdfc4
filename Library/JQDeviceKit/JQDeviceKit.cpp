/*
 * Classifies the device once and keeps the answers as flags on a shared instance. System-version
 * flags are set for every device. An iPad then stops early, so its iPhone flags stay false, and
 * screen sizes come from the current device profile.
 */
#include "JQDeviceKit/JQDeviceKit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "UIKit/UIDevice.h"

namespace {

// The status bar's height as the layout code reads it: the top safe-area
// inset of the app's window from iOS 11 on when there is one, else 20.
double statusBarHeight(const KVDeviceProfile& profile) {
    // atoi stops at the first dot, so "10.3" gives 10.
    if (std::atoi(profile.systemVersion.c_str()) < 11) return 20;
    return profile.safeAreaTop > 0 ? profile.safeAreaTop : 20;
}

}  // namespace

std::shared_ptr<JQDeviceKit> JQDeviceKit::sharedManager() {
    static std::once_flag once;
    static std::shared_ptr<JQDeviceKit> instance;
    std::call_once(once, [] {
        instance = std::make_shared<JQDeviceKit>();
        instance->configDeviceInfo();
    });
    return instance;
}

void JQDeviceKit::configDeviceInfo() {
    // Floored first: 1047.9 becomes 1047 and fails the second test, 1048 passes.
    const double foundation = std::floor(NSFoundationVersionNumber());
    setIs_ios7_or_later(foundation > 993.0);
    setIs_ios8_or_later(foundation > 1047.25);

    const std::string model = UIDevice::currentDevice()->model();
    setIs_ipad(model.find("Pad") != std::string::npos);
    if (is_ipad()) return;
    setIs_iPhone(model.find("Phone") != std::string::npos);
    if (!is_iPhone()) return;

    const KVDeviceProfile profile = KVDeviceProfile::current();
    // The longer side, so orientation does not matter.
    const double height = std::max(profile.screenWidth, profile.screenHeight);
    setIs_iphone4(height < 568);
    setIs_iphone5(height == 568);
    setIs_iphone6(height == 667);
    setIs_iphone6p(height == 736);
    setHas_notch(statusBarHeight(profile) > 20);
    setIs_iphoneXRorMax(height == 896 || height == 926);

    // A height of 568 sets only the first flag, 667 both.
    if (!is_iphone4()) {
        setIs_iphone5_or_later(true);
        if (!is_iphone5()) setIs_iphone6_or_later(true);
    }
}

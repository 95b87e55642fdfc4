/*
 * Answers questions about the device by asking the current KVDeviceProfile anew on each call, so
 * no profile value is cached here. Two things live outside the profile: the vendor identifier,
 * kept in a file in the app container, and the battery level, one value for the whole process. The
 * version functions at the end parse the same version text that systemVersion returns.
 */
#include "UIKit/UIDevice.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"
#include "UIKit/NSUUID.h"

OBJC_REGISTER(UIDevice);

std::shared_ptr<UIDevice> UIDevice::currentDevice() {
    // Never destroyed: views and controllers torn down by the application's
    // own teardown at exit still ask for the device.
    static const auto* device = new std::shared_ptr<UIDevice>(std::make_shared<UIDevice>());
    return *device;
}

std::string UIDevice::systemVersion() const { return KVDeviceProfile::current().systemVersion; }
std::string UIDevice::model() const { return KVDeviceProfile::current().model; }
std::string UIDevice::name() const { return KVDeviceProfile::current().model; }
UIUserInterfaceIdiom UIDevice::userInterfaceIdiom() const { return KVDeviceProfile::current().idiom; }

namespace {

// Accepts only 36 characters grouped 8-4-4-4-12 with upper-case hex digits. Lower-case text, or a
// file with a trailing newline (37 characters), is refused and so gets replaced.
bool isCanonicalUUID(const std::string& s) {
    if (s.size() != 36) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::string> UIDevice::identifierForVendor() const {
    // Read the container's root each time: a test (or a reinstall) may move
    // the app to a new container, which must get a new identifier.
    const std::string path =
        NSStringByAppendingPathComponent(NSStringByAppendingPathComponent(NSHomeDirectory(), "Library/Preferences"),
                                         "kv.identifierForVendor");
    // Held over the read, the check and the write, so two threads asking the same device cannot
    // each create an identifier and return different ones.
    std::lock_guard lock(vendorMutex_);
    auto manager = NSFileManager::defaultManager();
    if (auto data = manager->contentsAtPath(path)) {
        std::string text(data->begin(), data->end());
        if (isCanonicalUUID(text)) return text;
    }
    std::string fresh = NSUUID().UUIDString();
    manager->createDirectoryAtPath(NSStringByDeletingLastPathComponent(path), true);
    // An identifier that could not be stored would differ on the next call, so none is returned.
    if (!writeToFileAtomically(path, std::string_view(fresh))) return std::nullopt;
    return fresh;
}

// ------------------------------------------------------------------ battery

namespace {
std::atomic<float>& batteryLevelSetting() {
    static std::atomic<float> level{-1.0f};
    return level;
}
}  // namespace

float UIDevice::batteryLevel() const { return batteryLevelSetting().load(); }

void UIDevice::kvSetBatteryLevel(float level) { batteryLevelSetting().store(level); }

// ------------------------------------------------------------------ versions

bool KVSystemVersionAtLeast(int major, int minor) {
    const std::string version = KVDeviceProfile::current().systemVersion;
    int haveMajor = 0, haveMinor = 0;
    // "15" fills only the major and leaves the minor at 0.
    std::sscanf(version.c_str(), "%d.%d", &haveMajor, &haveMinor);
    // The minor matters only when the majors are equal: 15.4 meets 14.8 on the major alone, but
    // fails 15.5 because 4 >= 5 is false.
    return haveMajor != major ? haveMajor > major : haveMinor >= minor;
}

double NSFoundationVersionNumber() {
    const std::string version = KVDeviceProfile::current().systemVersion;
    const int major = std::atoi(version.c_str());
    static const double kByMajor[] = {993.0,  1047.20, 1140.11, 1240.1, 1348.0, 1443.14,
                                      1556.0, 1673.126, 1751.108, 1858.112, 1953.1, 2048.0};
    // Text that does not start with a number parses as 0 and ends here too. The check also keeps
    // the subtraction below from going negative before the unsigned cast.
    if (major <= 6) return kByMajor[0];
    const size_t index = static_cast<size_t>(major - 6);
    if (index < std::size(kByMajor)) return kByMajor[index];
    // Majors past the table add 100 each: 18 gives index 12, so 2048.0 + 100 * (12 + 1 - 12) =
    // 2148.0.
    return kByMajor[std::size(kByMajor) - 1] + 100.0 * static_cast<double>(index + 1 - std::size(kByMajor));
}

#include "UIKit/UIDevice.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>

#include "Graphics/CGContext.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSPathUtilities.h"

OBJC_REGISTER(UIDevice);

namespace {

KVDeviceProfile makeProfile(const char* preset, const char* identifier, const char* marketing, const char* model,
                            double width, double height, double scale, double statusBar, double top,
                            double bottom, UIUserInterfaceIdiom idiom) {
    KVDeviceProfile p;
    p.presetName = preset;
    p.modelIdentifier = identifier;
    p.marketingName = marketing;
    p.model = model;
    p.screenWidth = width;
    p.screenHeight = height;
    p.scale = scale;
    p.statusBarHeight = statusBar;
    p.safeAreaTop = top;
    p.safeAreaBottom = bottom;
    p.idiom = idiom;
    return p;
}

const std::vector<KVDeviceProfile>& presets() {
    using enum UIUserInterfaceIdiom;
    static const std::vector<KVDeviceProfile> list = {
        makeProfile("iPhoneX", "iPhone10,3", "iPhone X", "iPhone", 375, 812, 3, 44, 44, 34, Phone),
        makeProfile("iPhone8", "iPhone10,1", "iPhone 8", "iPhone", 375, 667, 2, 20, 20, 0, Phone),
        makeProfile("iPhoneXR", "iPhone11,8", "iPhone XR", "iPhone", 414, 896, 2, 44, 44, 34, Phone),
        makeProfile("iPhoneXSMax", "iPhone11,6", "iPhone XS Max", "iPhone", 414, 896, 3, 44, 44, 34, Phone),
        makeProfile("iPhoneSE", "iPhone8,4", "iPhone SE", "iPhone", 320, 568, 2, 20, 20, 0, Phone),
        makeProfile("iPad", "iPad6,11", "iPad (5th generation)", "iPad", 768, 1024, 2, 20, 20, 0, Pad),
    };
    return list;
}

std::mutex gProfileMutex;
std::optional<KVDeviceProfile> gProfile;

KVDeviceProfile profileFromEnvironment() {
    if (const char* name = std::getenv("KV_DEVICE"); name && *name) {
        if (auto p = KVDeviceProfile::preset(name)) return *p;
        NSLog("KV_DEVICE names no device preset: %s", name);
    }
    return *KVDeviceProfile::preset("iPhoneX");
}

}  // namespace

KVDeviceProfile KVDeviceProfile::current() {
    std::lock_guard lock(gProfileMutex);
    if (!gProfile) {
        gProfile = profileFromEnvironment();
        KVGraphicsSetScreenScale(gProfile->scale);
    }
    return *gProfile;
}

// Image contexts opened with scale 0 draw at the device's scale, so the
// drawing layer follows every change of profile.
void KVDeviceProfile::setCurrent(const KVDeviceProfile& profile) {
    std::lock_guard lock(gProfileMutex);
    gProfile = profile;
    KVGraphicsSetScreenScale(profile.scale);
}

bool KVDeviceProfile::setCurrent(const std::string& presetName) {
    auto p = preset(presetName);
    if (!p) return false;
    setCurrent(*p);
    return true;
}

void KVDeviceProfile::resetCurrent() {
    std::lock_guard lock(gProfileMutex);
    gProfile = profileFromEnvironment();
    KVGraphicsSetScreenScale(gProfile->scale);
}

std::optional<KVDeviceProfile> KVDeviceProfile::preset(const std::string& name) {
    for (const auto& p : presets()) {
        if (p.presetName == name) return p;
    }
    return std::nullopt;
}

std::vector<std::string> KVDeviceProfile::presetNames() {
    std::vector<std::string> names;
    for (const auto& p : presets()) names.push_back(p.presetName);
    return names;
}

// ------------------------------------------------------------------ UIDevice

std::shared_ptr<UIDevice> UIDevice::currentDevice() {
    static const auto device = std::make_shared<UIDevice>();
    return device;
}

std::string UIDevice::systemVersion() const { return KVDeviceProfile::current().systemVersion; }
std::string UIDevice::model() const { return KVDeviceProfile::current().model; }
std::string UIDevice::name() const { return KVDeviceProfile::current().model; }
UIUserInterfaceIdiom UIDevice::userInterfaceIdiom() const { return KVDeviceProfile::current().idiom; }

namespace {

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
    std::lock_guard lock(vendorMutex_);
    auto manager = NSFileManager::defaultManager();
    if (auto data = manager->contentsAtPath(path)) {
        std::string text(data->begin(), data->end());
        if (isCanonicalUUID(text)) return text;
    }
    std::string fresh = NSUUID().UUIDString();
    manager->createDirectoryAtPath(NSStringByDeletingLastPathComponent(path), true);
    if (!writeToFileAtomically(path, std::string_view(fresh))) return std::nullopt;
    return fresh;
}

// ------------------------------------------------------------------ NSUUID

NSUUID::NSUUID() {
    std::random_device device;
    uint8_t bytes[16];
    for (size_t i = 0; i < sizeof bytes; i += 4) {
        const uint32_t r = device();
        for (size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<uint8_t>(r >> (8 * k));
    }
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    text_ = text;
}

// ------------------------------------------------------------------ versions

double NSFoundationVersionNumber() {
    const std::string version = KVDeviceProfile::current().systemVersion;
    const int major = std::atoi(version.c_str());
    static const double kByMajor[] = {993.0,  1047.20, 1140.11, 1240.1, 1348.0, 1443.14,
                                      1556.0, 1673.126, 1751.108, 1858.112, 1953.1, 2048.0};
    if (major <= 6) return kByMajor[0];
    const size_t index = static_cast<size_t>(major - 6);
    if (index < std::size(kByMajor)) return kByMajor[index];
    return kByMajor[std::size(kByMajor) - 1] + 100.0 * static_cast<double>(index + 1 - std::size(kByMajor));
}

/*
 * Holds the one device profile of the process and the table of presets it can be chosen from. The
 * first read fills the profile from the environment, and the setters replace it. Whichever path
 * stores a profile also hands its scale to the drawing layer under the same lock, so the two
 * cannot drift apart. Preset lookups take no lock, since the table is constant once built.
 */
#include "UIKit/KVDeviceProfile.h"

#include <cstdlib>
#include <mutex>

#include "Graphics/CGContext.h"

namespace {

// The left and right insets and the system version are not parameters and keep the struct's
// defaults.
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
    // Built on the first call, which C++ makes thread-safe; presetNames() returns the names in
    // this order.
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

// Guards gProfile. It is not recursive, so code holding it must not call current(), setCurrent()
// or resetCurrent().
std::mutex gProfileMutex;
std::optional<KVDeviceProfile> gProfile;

// Runs with the mutex held by its callers, so it may use preset(), which does not lock.
KVDeviceProfile profileFromEnvironment() {
    if (const char* name = std::getenv("KV_DEVICE"); name && *name) {
        // An unknown name is the launch check's to report (it stops the app).
        if (auto p = KVDeviceProfile::preset(name)) return *p;
    }
    // Dereferenced unchecked: the table must keep an entry named "iPhoneX".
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

// Takes no lock itself; the overload it calls does, and locking here too would deadlock.
bool KVDeviceProfile::setCurrent(const std::string& presetName) {
    auto p = preset(presetName);
    if (!p) return false;
    setCurrent(*p);
    return true;
}

// Reads KV_DEVICE at once, not at the next current(), so the drawing scale is right immediately.
void KVDeviceProfile::resetCurrent() {
    std::lock_guard lock(gProfileMutex);
    gProfile = profileFromEnvironment();
    KVGraphicsSetScreenScale(gProfile->scale);
}

// The match is exact and case-sensitive: "ipad" finds nothing.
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

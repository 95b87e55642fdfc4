// The profile of the device the app runs on: model identifier, screen size
// and scale, status bar and safe-area insets, system version. The screen and
// the layout code read it.
//
// The profile is a process-wide setting: KV_DEVICE=<preset name> chooses a
// preset at start, KVDeviceProfile::setCurrent changes it (tests do), and the
// default is a 375 x 812 point notched phone at scale 3.
#pragma once

#include <optional>
#include <string>
#include <vector>

enum class UIUserInterfaceIdiom { Unspecified = -1, Phone = 0, Pad = 1 };

struct KVDeviceProfile {
    std::string presetName;       // "" for a profile made by hand
    std::string modelIdentifier;  // the kernel's machine identifier, "iPhone10,3"
    std::string marketingName;    // "iPhone X"
    std::string model;            // UIDevice model text: "iPhone", "iPad", "iPod touch"
    double screenWidth = 375;     // points, portrait
    double screenHeight = 812;
    double scale = 3;
    double statusBarHeight = 44;
    double safeAreaTop = 44;      // insets of a full-screen window
    double safeAreaLeft = 0;
    double safeAreaBottom = 34;
    double safeAreaRight = 0;
    std::string systemVersion = "15.4";
    UIUserInterfaceIdiom idiom = UIUserInterfaceIdiom::Phone;

    // The profile in force: the one set last, else the preset named by
    // KV_DEVICE (an unknown name is ignored here; the app's launch check
    // refuses it), else "iPhoneX".
    static KVDeviceProfile current();
    static void setCurrent(const KVDeviceProfile& profile);
    // Selects a preset; false (and nothing changes) for an unknown name.
    static bool setCurrent(const std::string& presetName);
    // Forgets what was set; the next current() reads KV_DEVICE again.
    static void resetCurrent();

    // Presets: "iPhoneX" (375 x 812 @3x, notch), "iPhone8" (375 x 667 @2x),
    // "iPhoneXR" (414 x 896 @2x, notch), "iPhoneXSMax" (414 x 896 @3x, notch),
    // "iPhoneSE" (320 x 568 @2x), "iPad" (768 x 1024 @2x).
    static std::optional<KVDeviceProfile> preset(const std::string& name);
    static std::vector<std::string> presetNames();
};

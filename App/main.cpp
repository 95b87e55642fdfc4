#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "App/AppDelegate.h"
#include "App/KVLaunchSettings.h"
#include "Foundation/NSPathUtilities.h"
#include "Graphics/KVFontPreparation.h"
#include "JQPlatform/JQLifecycleSecurity.h"
#include "JQRouter/JQRouter.h"
#include "UIKit/UIApplication.h"
#include "Window/KVWindowHost.h"

// The launch configuration's password, a build setting, reached at run time
// through this executable's "__JQLOL" section.
JQ_LIFECYCLE_PASSWORD(KV_LAUNCH_CONFIG_PASSWORD);

int main(int argc, char* argv[]) {
    // --window: the app in a desktop window, driven by mouse and keyboard;
    // without it the app runs headless until its launch work is done.
    bool windowed = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--window") {
            windowed = true;
        } else {
            std::cerr << "korvane-mall: unknown argument " << arg << "; usage: korvane-mall [--window]\n";
            return 2;
        }
    }
    if (const auto problems = KVLaunchSettingProblems(); !problems.empty()) {
        for (const auto& line : problems) std::cerr << "korvane-mall: " << line << "\n";
        return 2;
    }
    // A second launch on a container another app process holds stops here,
    // before it reads or writes any of that container's files.
    std::string refusal;
    if (!KVAppContainer::claimForProcess(&refusal)) {
        std::fprintf(stderr, "%s\n", refusal.c_str());
        return 1;
    }
    // The first screen measures text; its fonts load meanwhile, off the main
    // thread, instead of holding up that first measurement.
    KVPrepareFontsInBackground();
    const std::string delegateClassName = AppDelegate::class_()->name();
    if (windowed) {
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((!display || !*display) && (!wayland || !*wayland)) {
            std::cerr << "korvane-mall: --window needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set\n";
            return 2;
        }
        const char* scale = std::getenv("KV_WINDOW_SCALE");
        const int status =
            KVWindowApplicationMain(delegateClassName, scale && *scale ? *KVWindowScaleFromText(scale) : 1.0);
        // The router holds the root navigation too: its screens go here, not
        // among the static objects at exit, where their last log lines would
        // reach loggers already gone (a person closes the window on any screen).
        JQRouter::instance()->setRootNavigationController(nullptr);
        return status;
    }
    return UIApplicationMain(argc, argv, "", delegateClassName);
}

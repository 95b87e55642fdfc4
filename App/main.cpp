#include <cstdio>
#include <iostream>
#include <string>

#include "App/AppDelegate.h"
#include "App/KVLaunchSettings.h"
#include "Foundation/NSPathUtilities.h"
#include "JQPlatform/JQLifecycleSecurity.h"
#include "UIKit/UIApplication.h"

// The launch configuration's password, a build setting, reached at run time
// through this executable's "__JQLOL" section.
JQ_LIFECYCLE_PASSWORD(KV_LAUNCH_CONFIG_PASSWORD);

int main(int argc, char* argv[]) {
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
    const std::string delegateClassName = AppDelegate::class_()->name();
    return UIApplicationMain(argc, argv, "", delegateClassName);
}

#include "App/AppDelegate.h"

#include <iostream>

#include "App/KVLaunchSettings.h"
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
    const std::string delegateClassName = AppDelegate::class_()->name();
    return UIApplicationMain(argc, argv, "", delegateClassName);
}

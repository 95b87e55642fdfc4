// korvane-tour: launches the app in this process, in the app container of
// KV_CONTAINER, against the servers of KV_SERVER_URLS, and walks through it
// as a person would: the start-up screen, the privacy agreement on a first
// launch, the SMS-code login with the code the local server hands out, the
// tab bar, then every registered step (Tour.h) in its order. Each step is
// printed and each screen written as a PNG into the folder given with --out.
// --only runs just the steps whose name contains one of the comma-separated
// NAMEs after the login.
//
//   korvane-tour --out DIR [--phone 11-DIGITS] [--only NAME[,NAME...]]
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/AppDelegate.h"
#include "App/KVLaunchSettings.h"
#include "Tour.h"
#include "Dispatch/Dispatch.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSPathUtilities.h"
#include "JQLog/JQLog.h"
#include "JQPlatform/JQLifecycleSecurity.h"
#include "UIKit/KVDeviceProfile.h"
#include "UIKit/KVLayout.h"
#include "UIKit/KVTestDriver.h"
#include "Foundation/NSURL.h"
#include "Net/NSURLSession.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UITextField.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIWindow.h"
#include "WebKit/WKWebView.h"

// The launch configuration's password, as in the app's own executable.
JQ_LIFECYCLE_PASSWORD(KV_LAUNCH_CONFIG_PASSWORD);

namespace {

[[noreturn]] void usage() {
    std::cerr << "usage: korvane-tour --out DIR [--phone 11-DIGITS] [--only NAME[,NAME...]]\n";
    std::exit(2);
}

// Now in China time (GMT+0800), the zone of the app's log file, whatever the
// machine's zone.
std::string brandTime() {
    const std::time_t shifted = std::time(nullptr) + 8 * 3600;
    std::tm utc{};
    gmtime_r(&shifted, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S GMT+0800", &utc);
    return text;
}

// The SMS code the local server handed out last for the mobile.
std::optional<std::string> smsCode(Tour& tour, const std::string& mobile) {
    auto body = tour.server("GET", "/xhr/local/account/sms?mobile=" + mobile);
    if (!body || !body->is_object() || !body->contains("data") || !(*body)["data"].is_object()) return std::nullopt;
    return (*body)["data"].value("code", std::string());
}

// From the start-up screen to the tab bar: the privacy agreement on a first
// launch and the SMS-code login unless the member is logged in already.
void login(Tour& tour, const std::string& phone) {
    tour.wait(3.6);
    if (tour.visible("跳过")) {
        tour.step("start-up screen: the skip button shows after 3.5 s");
        tour.screen("start-up-skip");
        tour.step("tapping skip");
        tour.driver.tapText("跳过");
    }
    tour.driver.settle(20);

    if (tour.waitFor([&] { return tour.visible("同意"); }, 2)) {
        tour.step("first launch: the privacy agreement");
        tour.screen("privacy-agreement");
        tour.step("tapping agree");
        tour.driver.tapText("同意");
        tour.driver.settle(5);
    }

    if (tour.visible("获取验证码")) {
        tour.step("login screen");
        tour.screen("login");
        tour.step("typing the mobile number " + phone);
        tour.driver.typeText(tour.driver.findByText("输入手机号"), phone);
        tour.step("asking for the SMS code");
        tour.driver.tapText("获取验证码");
        // The code is the server's to hand out: wait for it there, not for
        // the button, which changes as soon as the request is on its way.
        std::optional<std::string> code;
        const auto codeArrived = [&] {
            code = smsCode(tour, phone);
            return code && !code->empty();
        };
        if (!tour.waitFor(codeArrived, 10)) {
            // A person who got no message asks again once the button is back.
            tour.step("no SMS code came; asking again when the button is back");
            tour.waitFor([&] { return tour.visible("获取验证码"); }, 70);
            tour.driver.tapText("获取验证码");
            tour.waitFor(codeArrived, 10);
        }
        tour.waitFor([&] { return !tour.visible("获取验证码"); }, 10);
        if (!code || code->empty()) {
            tour.screen("login-no-code");
            tour.fail("login", tour.why("the server handed out no SMS code"));
            return;
        }
        tour.step("the server's code is " + *code);
        tour.driver.typeText(tour.driver.findByText("短信验证码"), *code);
        tour.wait(3);  // the "code sent" toast fades out first
        tour.step("ticking the agreement box");
        tour.driver.tapAccessibilityLabel("同意协议");
        tour.screen("login-filled");
        tour.step("tapping login");
        tour.driver.tapText("登录");
        tour.waitFor([&] { return !tour.visible("获取验证码") && !tour.visible("登录"); }, 15);
        tour.driver.settle(5);
    }

    if (!tour.visible("首页")) {
        tour.screen("last");
        tour.fail("login", tour.why("the tab bar did not show after the login"));
        return;
    }
    tour.step("the tab bar");
    tour.screen("tab-bar");
}

}  // namespace

int main(int argc, char** argv) {
    std::string out;
    std::string phone = "13912345678";
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (arg == "--phone" && i + 1 < argc) {
            phone = argv[++i];
        } else if (arg == "--only" && i + 1 < argc) {
            std::stringstream names(argv[++i]);
            for (std::string name; std::getline(names, name, ',');)
                if (!name.empty()) only.push_back(name);
        } else {
            usage();
        }
    }
    if (out.empty()) usage();
    if (std::error_code ec; !std::filesystem::is_directory(out, ec)) {
        std::cerr << "korvane-tour: --out " << out << ": no such folder; make it first\n";
        return 2;
    }
    if (const auto problems = KVLaunchSettingProblems(); !problems.empty()) {
        for (const auto& line : problems) std::cerr << "korvane-tour: " << line << "\n";
        return 2;
    }
    if (const auto problem = Tour::pictureScaleProblem(); !problem.empty()) {
        std::cerr << "korvane-tour: " << problem << "\n";
        return 2;
    }
    // The tour is the app's process: it holds the container like the app does.
    if (std::string refusal; !KVAppContainer::claimForProcess(&refusal)) {
        std::cerr << "korvane-tour: " << refusal << "\n";
        return 1;
    }

    // The app's clock is driven by the tour, so the start-up video and the
    // code countdown take no real time; requests still go over the network.
    // KV_TOUR_CLOCK (seconds since 1970) starts the phone's clock at one
    // fixed instant, so the screens come out the same on every run (the
    // reference pictures' tests set it, with the server's clock stopped there:
    // KV_LOCAL_SERVER_CLOCK).
    double start = static_cast<double>(std::time(nullptr));
    const char* pinned = std::getenv("KV_TOUR_CLOCK");
    if (pinned && *pinned) {
        char* end = nullptr;
        const long long seconds = std::strtoll(pinned, &end, 10);
        if (*end || seconds <= 0) {
            std::cerr << "korvane-tour: KV_TOUR_CLOCK=" << pinned << ": must be whole seconds since 1970\n";
            return 2;
        }
        start = static_cast<double>(seconds);
    }
    KVTestDriver::prepareEnvironment(start);
    // The driver's own profile is the tests'; the tour shows the device asked for.
    if (const char* device = std::getenv("KV_DEVICE"); device && *device) KVDeviceProfile::resetCurrent();
    Tour tour;
    tour.out = out;

    tour.step("launching the app");
    // What the app prints with NSLog goes to its log file, as a phone keeps
    // it off the screen; the terminal shows the roads. Lines from before the
    // log is open (the launch modules') are held and written once it is.
    struct EarlyLines {
        std::mutex mutex;
        std::vector<std::string> lines;
    };
    auto early = std::make_shared<EarlyLines>();
    KVSetLogSink([early](const std::string& message) {
        std::lock_guard lock(early->mutex);
        early->lines.push_back(message);
    });
    auto app = UIApplication::launch(AppDelegate::class_()->name());
    if (!app) {
        KVSetLogSink(nullptr);
        std::lock_guard lock(early->mutex);
        for (const auto& line : early->lines) std::cerr << line << "\n";
        std::cerr << "tour: the app did not launch\n";
        return 1;
    }
    tour.driver.runUntilIdle();
    // A layout whose constraints contradict each other is drawn wrong
    // somewhere: such lines are warnings in the log file (the main job lists
    // those) and are counted, with the road they came from, in the summary.
    struct BrokenLayouts {
        std::mutex mutex;
        std::vector<std::string> roads;
        size_t count = 0;
        std::string first;
    };
    auto broken = std::make_shared<BrokenLayouts>();
    const auto toLogFile = [broken, &tour](const std::string& message) {
        if (message.find(kKVUnsatisfiableConstraintsMessage) == std::string::npos) {
            JQLogWrite(KVLogFlagInfo, "NSLog", "NSLog", 0, "%s", message.c_str());
            return;
        }
        JQLogWrite(KVLogFlagWarning, "NSLog", "NSLog", 0, "%s", message.c_str());
        std::lock_guard lock(broken->mutex);
        if (broken->count++ == 0) broken->first = message;
        const std::string road = tour.road.empty() ? "launch" : tour.road;
        if (std::find(broken->roads.begin(), broken->roads.end(), road) == broken->roads.end())
            broken->roads.push_back(road);
    };
    KVSetLogSink(toLogFile);
    {
        std::lock_guard lock(early->mutex);
        for (const auto& line : early->lines) toLogFile(line);
        early->lines.clear();
    }
    tour.step("started at " + brandTime() + "; the app's log file keeps the same time");
    tour.wait(1);  // the start-up video a second in: its own decoded frames on screen
    tour.screen("start-up");

    // The launch, the start-up screen and the login are one road: every
    // other road starts from the tab bar it ends on.
    tour.walk("login", [&] { login(tour, phone); });

    auto steps = KVTourSteps();
    std::stable_sort(steps.begin(), steps.end(),
                     [](const KVTourStep& a, const KVTourStep& b) { return a.order < b.order; });
    for (const auto& step : steps) {
        if (!only.empty() && std::none_of(only.begin(), only.end(), [&](const std::string& name) {
                return std::string(step.name).find(name) != std::string::npos;
            }))
            continue;
        tour.walk(step.name, [&] {
            if (!tour.needs("login")) return;
            step.run(tour);
            if (!tour.visible("首页")) tour.backToTabBar();
        });
    }

    {
        std::lock_guard lock(broken->mutex);
        if (broken->count) {
            std::string roads;
            for (const auto& r : broken->roads) roads += (roads.empty() ? "" : ", ") + r;
            tour.summary.push_back("warning: " + std::to_string(broken->count) +
                                   " layouts broke a constraint (roads: " + roads + "); the first: " + broken->first);
        }
    }
    for (const auto& line : tour.summary) std::cout << "tour: " << line << std::endl;
    tour.step("leaving the app");
    app->terminate();
    tour.driver.runUntilIdle();
    const bool allReached = tour.printRoads();
    // A phone app never runs its static destructors; the screens that the
    // app's singletons still hold are left as they are.
    std::cout.flush();
    std::_Exit(allReached ? 0 : 1);
}

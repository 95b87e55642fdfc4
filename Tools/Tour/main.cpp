// korvane-tour: launches the app in this process, in the app container of
// KV_CONTAINER, against the servers of KV_SERVER_URLS, and walks through the
// first screens as a person would: the start-up screen, the privacy
// agreement on a first launch, the SMS-code login with the code the local
// server hands out, the tab bar, and the store tab's page in the web view.
// Each step is printed and each screen written as a PNG into the folder
// given with --out.
//
//   korvane-tour --out DIR [--phone 11-DIGITS]
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "App/AppDelegate.h"
#include "Dispatch/Dispatch.h"
#include "JQPlatform/JQLifecycleSecurity.h"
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
    std::cerr << "usage: korvane-tour --out DIR [--phone 11-DIGITS]\n";
    std::exit(2);
}

struct Tour {
    std::string out;
    int shot = 0;
    KVTestDriver driver;

    void step(const std::string& text) { std::cout << "tour: " << text << std::endl; }

    void screen(const std::string& name) {
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "%02d-", ++shot);
        std::string path = out + "/" + prefix + name + ".png";
        if (driver.renderScreenToPNG(path)) {
            std::cout << "tour:   screen " << path << std::endl;
        } else {
            std::cout << "tour:   (no screen to draw for " << name << ")" << std::endl;
        }
    }

    bool visible(const std::string& text) { return driver.findByText(text) != nullptr; }

    // Lets the app work for `seconds` of its clock, answering what comes due.
    void wait(double seconds) {
        double step = 0.1;
        for (double t = 0; t < seconds; t += step) {
            driver.advance(step);
        }
        driver.runUntilIdle();
    }

    template <class Predicate>
    bool waitFor(Predicate&& done, double seconds) {
        for (double t = 0; t < seconds; t += 0.1) {
            if (done()) return true;
            driver.advance(0.1);
            driver.runUntilIdle();
        }
        return done();
    }
};

// The HTTP base URL of the API host from the file the local server wrote.
std::optional<std::string> apiHTTPBase() {
    const char* file = std::getenv("KV_SERVER_URLS");
    if (!file || !*file) return std::nullopt;
    std::ifstream in(file);
    auto urls = nlohmann::json::parse(in, nullptr, false);
    if (!urls.is_object() || !urls.contains("api")) return std::nullopt;
    return urls["api"].value("http", std::string());
}

// The SMS code the local server handed out last for the mobile.
std::optional<std::string> smsCode(Tour& tour, const std::string& mobile) {
    auto base = apiHTTPBase();
    if (!base || base->empty()) return std::nullopt;
    std::optional<std::string> code;
    bool done = false;
    auto url = NSURL::URLWithString(*base + "/xhr/local/account/sms?mobile=" + mobile);
    auto task = NSURLSession::sharedSession()->dataTaskWithURL(
        url, [&](const std::optional<NSData>& data, const std::shared_ptr<NSURLResponse>&, const NSErrorPtr& error) {
            done = true;
            if (error || !data) return;
            auto body = nlohmann::json::parse(data->begin(), data->end(), nullptr, false);
            if (body.is_object() && body.contains("data") && body["data"].is_object()) {
                code = body["data"].value("code", std::string());
            }
        });
    task->resume();
    tour.waitFor([&] { return done; }, 10);
    return code;
}

// The web view on screen, if any.
std::shared_ptr<WKWebView> shownWebView(Tour& tour) { return tour.driver.findFirst<WKWebView>(); }

// The store tab: the brand's H5 page in the real web engine. The screen's
// picture shows the app's views; the page itself is drawn by the engine, so
// it is written from the web view's own snapshot beside it.
void storeTab(Tour& tour) {
    if (!tour.visible("发现")) return;
    tour.step("the store tab: the brand's page in the web view");
    tour.driver.tapText("发现");
    tour.driver.runUntilIdle();
    auto webView = shownWebView(tour);
    const bool loaded = webView && KVTestDriver::runUntil([&] { return webView->URL() && !webView->isLoading(); }, 20);
    tour.screen("store-tab");
    if (!loaded) {
        tour.step("the page did not finish loading");
        return;
    }
    tour.step("page \"" + webView->title() + "\" at " + webView->URL()->absoluteString());
    std::shared_ptr<UIImage> snapshot;
    bool done = false;
    webView->takeSnapshotWithConfiguration(nullptr, [&](const std::shared_ptr<UIImage>& image, const NSErrorPtr&) {
        snapshot = image;
        done = true;
    });
    KVTestDriver::runUntil([&] { return done; }, 10);
    const auto png = snapshot ? UIImagePNGRepresentation(snapshot) : std::nullopt;
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%02d-", ++tour.shot);
    const std::string path = tour.out + "/" + prefix + "store-page.png";
    if (png && std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()),
                                                          static_cast<std::streamsize>(png->size()))) {
        std::cout << "tour:   page " << path << std::endl;
    } else {
        std::cout << "tour:   (the page could not be drawn)" << std::endl;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string out;
    std::string phone = "13912345678";
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (arg == "--phone" && i + 1 < argc) {
            phone = argv[++i];
        } else {
            usage();
        }
    }
    if (out.empty()) usage();

    // The app's clock is driven by the tour, so the start-up video and the
    // code countdown take no real time; requests still go over the network.
    KVTestDriver::prepareEnvironment(static_cast<double>(std::time(nullptr)));
    Tour tour{out, 0, KVTestDriver()};

    tour.step("launching the app");
    auto app = UIApplication::launch(AppDelegate::class_()->name());
    if (!app) {
        std::cerr << "tour: the app did not launch\n";
        return 1;
    }
    tour.driver.runUntilIdle();
    tour.screen("start-up");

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
        tour.waitFor([&] { return !tour.visible("获取验证码"); }, 10);
        auto code = smsCode(tour, phone);
        if (!code || code->empty()) {
            std::cerr << "tour: the server handed out no code\n";
            app->terminate();
            return 1;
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

    if (tour.visible("首页")) {
        tour.step("the tab bar");
        tour.screen("tab-bar");
        storeTab(tour);
    } else {
        tour.step("the tab bar did not show; the screen is:");
        std::cout << tour.driver.dumpViewTree() << std::endl;
        tour.screen("last");
    }

    bool onTabBar = tour.visible("首页");
    tour.step("leaving the app");
    app->terminate();
    tour.driver.runUntilIdle();
    // A phone app never runs its static destructors; the screens that the
    // app's singletons still hold are left as they are.
    std::cout.flush();
    std::_Exit(onTabBar ? 0 : 1);
}

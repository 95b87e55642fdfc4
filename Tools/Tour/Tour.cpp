/*
 * Steers the running app through `driver` and records what it shows: numbered PNG files of the
 * whole screen or of one web page, progress lines on standard output, and a list of failures. Both
 * kinds of picture take their number from `shot`, so they form one sequence. Web pages are waited
 * for with KVTestDriver::runUntil, while waits on the app advance the driver in steps of 0.1
 * seconds. Requests to a server go through the app's own URL session and leave their error text in
 * lastServerError. The free functions find the web page on top, open the bridge page and run
 * scripts in it.
 */
#include "Tour.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "Foundation/NSURL.h"
#include "JQRouter/JQRouter.h"
#include "JQFoundation/NSString+JQURL.h"
#include "QVNetworking/QVNetConfig.h"
#include "LWRouter/LWContainerViewController.h"
#include "Net/NSMutableURLRequest.h"
#include "Net/NSURLSession.h"
#include "UIKit/UIApplication.h"
#include "UIKit/KVViewRenderer.h"
#include "UIKit/UIImage.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UITabBarController.h"
#include "UIKit/UIWindow.h"
#include "QVWebViewController/QVWebViewController.h"
#include "WebKit/WKWebView.h"

// The list is built on the first call, so even a static initialiser in another source file can add
// to it, whatever the order of initialisation.
std::vector<KVTourStep>& KVTourSteps() {
    static std::vector<KVTourStep> steps;
    return steps;
}

void Tour::step(const std::string& text) { std::cout << "tour: " << text << std::endl; }

// Records and prints the failure, then returns normally; a caller that cannot go on has to leave
// by itself.
void Tour::fail(const std::string& road, const std::string& why) {
    failures.push_back(road + ": " + why);
    step("FAILED " + failures.back());
}

namespace {

// Real seconds a page gets to finish its load and its paint before a picture:
// the engine runs in its own processes, which a loaded machine slows far
// more than the app's own work.
constexpr double kPageWait = 60;

// The engine paints a page offscreen; the screen shows the paint a web view
// last kept. Before a picture, each page on screen is let finish its load
// and painted afresh, so the picture shows the page as it stands now.
void paintPages(KVTestDriver& driver) {
    // The test hands back the cast pointer, so null means no match and the static cast below is
    // sound. Pages without a URL or out of sight are skipped. A wait that runs out is not
    // reported: the picture is then taken with the paint there is.
    for (const auto& page : driver.findAll([](const UIView& v) { return dynamic_cast<const WKWebView*>(&v); })) {
        auto web = std::static_pointer_cast<WKWebView>(page);
        if (!web->URL() || !driver.isVisible(*web)) continue;
        KVTestDriver::runUntil([&] { return !web->isLoading(); }, kPageWait);
        bool painted = false;
        web->kvRepaint([&painted] { painted = true; });
        KVTestDriver::runUntil([&] { return painted; }, kPageWait);
    }
}

}  // namespace

// Empty means no problem, which includes an unset or empty variable. The whole text is compared,
// so "2.0" is refused, and pictureScale can hand what passes to atof without further checks.
std::string Tour::pictureScaleProblem() {
    const char* text = std::getenv("KV_TOUR_SCALE");
    if (!text || !*text) return "";
    const std::string value = text;
    if (value == "1" || value == "2" || value == "3") return "";
    return "KV_TOUR_SCALE=" + value + ": the pictures' pixels a point must be 1, 2 or 3";
}

double Tour::pictureScale() {
    const char* text = std::getenv("KV_TOUR_SCALE");
    if (!text || !*text || !pictureScaleProblem().empty()) return 0;  // the screen's
    return std::atof(text);
}

void Tour::screen(const std::string& name) {
    paintPages(driver);
    char prefix[8];
    // The number is padded to two digits, so shot 7 gives "07-". It is used up even when nothing
    // can be drawn, which leaves a gap in the files.
    std::snprintf(prefix, sizeof prefix, "%02d-", ++shot);
    const std::string path = out + "/" + prefix + name + ".png";
    if (KVRenderScreenToPNG(path, pictureScale())) {
        std::cout << "tour:   screen " << path << std::endl;
    } else {
        std::cout << "tour:   (no screen to draw for " << name << ")" << std::endl;
    }
}

void Tour::webSnapshot(const std::shared_ptr<WKWebView>& webView, const std::string& name) {
    if (!webView) return;
    // The page as it shows once its load has finished and it has painted.
    KVTestDriver::runUntil([&] { return !webView->isLoading(); }, kPageWait);
    bool done = false;
    webView->kvRepaint([&done] { done = true; });
    KVTestDriver::runUntil([&] { return done; }, kPageWait);
    auto snapshot = webView->kvLastPaint();
    // The engine paints at the screen's scale; pictures drawn at another
    // scale get the page at theirs.
    if (const double scale = pictureScale(); snapshot && scale > 0 && scale != snapshot->scale()) {
        // size is in points, so points times scale gives the pixels: a page of 375 x 667 points at
        // scale 2 becomes 750 x 1334. Passing the same scale to the new image keeps its size in
        // points.
        const CGSize size = snapshot->size();
        snapshot = UIImage::imageWithCGImage(
            KVImageCreateScaled(snapshot->CGImage(), static_cast<size_t>(std::lround(size.width * scale)),
                                static_cast<size_t>(std::lround(size.height * scale))),
            scale);
    }
    const auto png = snapshot ? UIImagePNGRepresentation(snapshot) : std::nullopt;
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%02d-", ++shot);
    const std::string path = out + "/" + prefix + name + ".png";
    if (png && std::ofstream(path, std::ios::binary)
                   .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()))) {
        std::cout << "tour:   page " << path << std::endl;
    } else {
        std::cout << "tour:   (the page could not be drawn)" << std::endl;
    }
}

bool Tour::visible(const std::string& text) { return driver.findByText(text) != nullptr; }

void Tour::wait(double seconds) {
    const double slice = 0.1;
    // Adding 0.1 is inexact, so the time passed can be one slice longer than asked: ten slices sum
    // to just under 1, and wait(1) advances eleven times.
    for (double t = 0; t < seconds; t += slice) driver.advance(slice);
    driver.runUntilIdle();
}

bool Tour::waitFor(const std::function<bool()>& done, double seconds) {
    // Testing before advancing means a condition that already holds costs no time. The test after
    // the loop sees what the last slice brought about.
    for (double t = 0; t < seconds; t += 0.1) {
        if (done()) return true;
        driver.advance(0.1);
        driver.runUntilIdle();
    }
    return done();
}

void Tour::backToTabBar(const std::string& tab) {
    auto window = driver.window();
    auto root = window ? window->rootViewController() : nullptr;
    if (!root) return;
    // Presented screens first, the top-most one at a time.
    for (int guard = 0; guard < 10; ++guard) {
        // With A presenting B and B presenting C, C is dismissed through B, then B through A, and
        // the walk starts again from the root each time. The limit of ten ends the loop when a
        // screen does not go away.
        auto top = root;
        while (top->presentedViewController()) top = top->presentedViewController();
        if (top == root) break;
        top->presentingViewController() ? top->presentingViewController()->dismissViewControllerAnimated(false)
                                        : top->dismissViewControllerAnimated(false);
        driver.settle(2);
    }
    if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(root)) {
        // The stacks of all tabs are popped, not just the selected one's, so no tab is left on a
        // deeper screen.
        for (const auto& child : tabs->viewControllers()) {
            if (auto nav = std::dynamic_pointer_cast<UINavigationController>(child)) {
                if (nav->viewControllers().size() > 1) nav->popToRootViewControllerAnimated(false);
            }
        }
    } else if (auto nav = std::dynamic_pointer_cast<UINavigationController>(root)) {
        if (nav->viewControllers().size() > 1) nav->popToRootViewControllerAnimated(false);
    }
    driver.settle(2);
    if (!tab.empty() && visible(tab)) {
        driver.tapText(tab);
        driver.settle(2);
    }
}

std::optional<std::string> Tour::serverBase(const std::string& host) {
    const char* file = std::getenv("KV_SERVER_URLS");
    if (!file || !*file) return std::nullopt;
    std::ifstream in(file);
    auto urls = nlohmann::json::parse(in, nullptr, false);
    // parse is told not to throw, so a missing or broken file gives a value that is not an object.
    // contains has to come before urls[host], which would otherwise add the missing key.
    if (!urls.is_object() || !urls.contains(host) || !urls[host].is_object()) return std::nullopt;
    auto base = urls[host].value("http", std::string());
    if (base.empty()) return std::nullopt;
    return base;
}

std::optional<nlohmann::json> Tour::server(const std::string& method, const std::string& path,
                                           const nlohmann::json& body, const std::string& host) {
    auto base = serverBase(host);
    if (!base) {
        lastServerError = "no \"" + host + "\" host in KV_SERVER_URLS";
        return std::nullopt;
    }
    NSMutableURLRequest request(NSURL::URLWithString(*base + path));
    request.setHTTPMethod(method);
    if (!body.is_null()) {
        const std::string text = body.dump();
        request.setHTTPBody(NSData(text.begin(), text.end()));
        request.setValue(std::string("application/json"), "Content-Type");
    }
    // Shared with the completion: an answer after the wait gave up lands here, not in a gone frame.
    struct Call {
        std::optional<nlohmann::json> answer;
        std::string error;
        bool done = false;
    };
    auto call = std::make_shared<Call>();
    // The HTTP status is not looked at: an error response with a JSON body counts as an answer.
    auto task = NSURLSession::sharedSession()->dataTaskWithRequest(
        request, [call](const std::optional<NSData>& data, const std::shared_ptr<NSURLResponse>&, const NSErrorPtr& error) {
            call->done = true;
            if (error || !data) {
                call->error = error ? error->localizedDescription() : "no body";
                return;
            }
            auto parsed = nlohmann::json::parse(data->begin(), data->end(), nullptr, false);
            // is_discarded marks text that could not be parsed; a literal null is valid JSON and
            // is returned as an answer.
            if (!parsed.is_discarded()) call->answer = std::move(parsed);
            else call->error = "the answer is not JSON";
        });
    task->resume();
    if (!waitFor([&] { return call->done; }, 10)) call->error = "no answer within 10 s";
    lastServerError = call->answer ? "" : method + " " + path + ": " + call->error;
    return call->answer;
}

std::shared_ptr<QVWebViewController> KVTourTopPageScreen() {
    auto top = JQRouter::instance()->topVisibleViewController();
    // The router may report a container rather than the screen inside it; the screen is then the
    // top of the container's own navigation stack. Any other kind of screen, or none, gives null.
    if (auto container = std::dynamic_pointer_cast<LWContainerViewController>(top)) {
        top = container->rootNavigationController() ? container->rootNavigationController()->topViewController() : nullptr;
    }
    return std::dynamic_pointer_cast<QVWebViewController>(top);
}

// page must not be null. A script error and a wait of 10 seconds without a result both give JSON
// null, the same as a script that returns null, so callers compare with a definite value.
nlohmann::json KVTourEvaluate(const std::shared_ptr<WKWebView>& page, const std::string& script) {
    bool done = false;
    nlohmann::json value;
    page->evaluateJavaScript(script, [&](const nlohmann::json& result, const NSErrorPtr& error) {
        value = error ? nlohmann::json() : result;
        done = true;
    });
    KVTestDriver::runUntil([&] { return done; }, 10);
    return value;
}

std::string KVTourBridgeCallsPageURL() { return QVNetConfig::hosts().h5 + "/h5/bridge/calls.html"; }

std::shared_ptr<WKWebView> KVTourOpenBridgeCallsPage() {
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://webview?url=" + urlEncode(KVTourBridgeCallsPageURL()));
    std::shared_ptr<WKWebView> page;
    // Loaded once the page's own script is there to call the bridge; the
    // engine's events are run in real time meanwhile, as a page needs.
    const bool loaded = KVTestDriver::runUntil(
        [&] {
            // Looked up afresh on every pass, because the pushed screen may not be on top yet.
            // page can thus be set although loading never finished, which is why the return below
            // tests loaded.
            auto screen = KVTourTopPageScreen();
            page = screen ? screen->webView() : nullptr;
            return page && page->URL() && !page->isLoading() &&
                   KVTourEvaluate(page, "typeof bridgeCall") == nlohmann::json("function");
        },
        20);
    return loaded ? page : nullptr;
}

void KVTourShowAnsweredPictures(const std::shared_ptr<WKWebView>& page, const std::string& resultKey,
                                const std::string& width) {
    // dump turns the key into a quoted, escaped string literal for the script, while width goes
    // into the style text as it is and must be a plain CSS length such as 80px. The box becomes
    // the body's first child, so the pictures show at the top of the page.
    KVTourEvaluate(page, "(function () {"
                         "  var box = document.createElement('div');"
                         "  box.style.cssText = 'display:flex;gap:8px;padding:8px;background:#fff';"
                         "  window.bridgeResults[" + nlohmann::json(resultKey).dump() + "].imageData.forEach(function (text) {"
                         "    var img = document.createElement('img');"
                         "    img.src = 'data:image/jpeg;base64,' + text;"
                         "    img.style.cssText = 'width:" + width + ";border-radius:6px';"
                         "    box.appendChild(img);"
                         "  });"
                         "  document.body.insertBefore(box, document.body.firstChild);"
                         "  return true;"
                         "})()");
    // The engine decodes large pictures apart from painting them.
    KVTourEvaluate(page, "window.kvTourDecoded = false;"
                         "Promise.all(Array.from(document.images).map(function (i) { return i.decode(); }))"
                         ".then(function () { window.kvTourDecoded = true; }); true");
    // The promise settles later, so its outcome is polled through a flag on window. If one picture
    // cannot be decoded, the flag stays false and the full 20 seconds pass.
    KVTestDriver::runUntil([&] { return KVTourEvaluate(page, "window.kvTourDecoded === true") == nlohmann::json(true); },
                           20);
}

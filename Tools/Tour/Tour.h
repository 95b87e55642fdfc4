// The tour's shared pieces: the driver around the launched app, the helpers
// every step uses, and the list of steps. A step is a function that starts on
// the tab bar, walks one road of the app as a person would, and leaves the app
// on the tab bar again; steps register themselves with KV_TOUR_STEP and run in
// the order of their numbers once the member is logged in.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "UIKit/KVTestDriver.h"

class WKWebView;
class QVWebViewController;

struct Tour {
    std::string out;
    int shot = 0;
    KVTestDriver driver;
    // Lines printed once the tour ends (what arrived where, totals).
    std::vector<std::string> summary;

    void step(const std::string& text);
    // A road that did not reach its end: printed at once and again at the
    // end, and the tour then exits non-zero.
    std::vector<std::string> failures;
    void fail(const std::string& road, const std::string& why);

    // How each road walked so far ended, in the order they ran; the tour's
    // last lines name every one.
    struct Road {
        enum class End { Reached, Failed, Skipped };
        std::string name;
        End end = End::Reached;
        std::string why;  // the first failure's reason, or the road it waited for
    };
    std::vector<Road> roads;
    // The road running now (the tour sets it around each step).
    std::string road;
    // Runs `run` as the road `name` and records how it ended.
    void walk(const std::string& name, const std::function<void()>& run);
    // For a road that builds on `needed`: when that road failed or was
    // skipped, the running road is recorded as skipped and the answer is false.
    bool needs(const std::string& needed);
    // Why the app's calls are not answered when the phone's network is off
    // (KV_REACHABILITY), else why the tour's last call failed, else `otherwise`.
    std::string why(const std::string& otherwise) const;
    // The error of the last failed server() call ("" after an answer).
    std::string lastServerError;
    // The summary lines of every road; true when each one reached its end.
    bool printRoads();
    // Writes the screen as DIR/NN-name.png.
    void screen(const std::string& name);
    // Writes a web view's own pixels (the engine draws the page) beside the screens.
    void webSnapshot(const std::shared_ptr<WKWebView>& webView, const std::string& name);
    // Pixels a point of the pictures: KV_TOUR_SCALE (1 to 3), else the
    // screen's. The reference pictures of the tests are drawn at 1.
    static double pictureScale();
    // Why KV_TOUR_SCALE cannot be used, or "" when it can.
    static std::string pictureScaleProblem();
    bool visible(const std::string& text);
    // Lets the app work for `seconds` of its clock, answering what comes due.
    void wait(double seconds);
    bool waitFor(const std::function<bool()>& done, double seconds);
    // Dismisses what is presented, pops every navigation stack to its root and
    // selects the tab titled `tab` (the home tab when empty).
    void backToTabBar(const std::string& tab = "首页");

    // Calls the local server over HTTP: `method` "GET" or "POST", `path` on
    // the host named `host` in the server's URL file ("api", "h5", "cdn", ...).
    // Returns the parsed JSON body, or nothing when the call failed.
    std::optional<nlohmann::json> server(const std::string& method, const std::string& path,
                                         const nlohmann::json& body = nullptr,
                                         const std::string& host = "api");
    // The base URL (http) of a host in the server's URL file.
    std::optional<std::string> serverBase(const std::string& host = "api");
};

// The web page screen on top, inside the router's container when it is in one.
std::shared_ptr<QVWebViewController> KVTourTopPageScreen();
// A script's value in a page (null when it failed), the engine's events run
// until it answers.
nlohmann::json KVTourEvaluate(const std::shared_ptr<WKWebView>& page, const std::string& script);
// Opens the H5 host's bridge test page (its calls and their answers) through
// the router and returns its web view once the page's script can call the
// bridge; null when it did not load within 20 s.
std::shared_ptr<WKWebView> KVTourOpenBridgeCallsPage();
std::string KVTourBridgeCallsPageURL();
// Puts the pictures a bridge call answered (the JPEGs of
// `window.bridgeResults[resultKey].imageData`) in a row at the top of the
// page, each `width` wide, and waits until the engine has decoded them, so
// that the screen's next repaint shows them.
void KVTourShowAnsweredPictures(const std::shared_ptr<WKWebView>& page, const std::string& resultKey,
                                const std::string& width);

using KVTourStepFunction = void (*)(Tour&);

struct KVTourStep {
    int order;
    const char* name;
    KVTourStepFunction run;
};

std::vector<KVTourStep>& KVTourSteps();

struct KVTourStepRegistration {
    KVTourStepRegistration(int order, const char* name, KVTourStepFunction run) {
        KVTourSteps().push_back({order, name, run});
    }
};

// Numbers leave room between the roads: 100 store tab, 200 identity and
// stores, 300 reservation, 400 paying, 500 orders, 600 cart, 900 statistics.
#define KV_TOUR_STEP(order, name, function) \
    static const KVTourStepRegistration kvTourStep_##function{order, name, function}

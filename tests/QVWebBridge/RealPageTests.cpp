// Real pages from the local server in the web page screen, calling the
// bridge through the app's page scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "CoreLocation/KVLocationSimulator.h"
#include "Dispatch/KVClock.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSPathUtilities.h"
#include "JQRouter/JQRouter.h"
#include "LWRouter/LWContainerViewController.h"
#include "LWRouter/LWNavigationController.h"
#include "LocalServer/KVBrandBridgePages.h"
#include "NRPC/JQNativeBridgeJS.h"
#include "QVStorage/KVCache.h"
#include "QVTabBar/QVTabBarController.h"
#include "QVUser/QVUserInfoModel.h"
#include "QVUser/QVUserManager.h"
#include "QVWebBridge/QVWebBridgeInstaller.h"
#include "QVWebViewController/QVWebViewController.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIWindow.h"
#include "support/AppServerEnvironment.h"
#include "support/BridgePageFixture.h"
#include "support/MemberSession.h"
#include "support/PageMarker.h"
#include "support/TestSupport.h"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

class RealPageBridgeTest : public kvtest::BridgePageFixture {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        kvtest::resetMemberState(env());
        fs::remove_all(fs::path(NSHomeDirectory()) / "Documents" / "QVWebLocal");
        openRouter();
    }
    void TearDown() override {
        KVLocationSimulator::reset();
        closePageWindow(5);
    }

    static kvtest::BridgePagesEnvironment& env() { return kvtest::BridgePagesEnvironment::shared("kv-bridge-pages"); }

    // Opens the page in the web page screen through the router and waits
    // until it has finished loading.
    void open(const std::string& url) {
        if (!nav_) showRoot(std::make_shared<UIViewController>());
        screen_ = kvtest::openBridgePage(nav_, driver_, url);
        ASSERT_TRUE(screen_);
    }

    json evaluate(const std::string& script) { return kvtest::evaluateInPage(screen_, script); }

    // What the page recorded under key, waiting up to `seconds` for it;
    // null when nothing came. The test clock moves on meanwhile, so answers
    // timed on it (a fix, a location time-out) arrive.
    json result(const std::string& key, double seconds = 10) { return kvtest::bridgeResult(screen_, key, seconds); }

    // What the page has recorded under key by now, for a test that shows no
    // reply came: a script's round trip first (what the page sent before it
    // has reached the app), the loop run until idle (a reply the app was
    // still making has been sent), then one look. Null when nothing is there.
    json resultNow(const std::string& key) {
        EXPECT_TRUE(kvtest::settlePage(*screen_->webView()));
        const json value = evaluate("JSON.stringify(window.bridgeResults && window.bridgeResults['" + key + "'])");
        return value.is_string() ? json::parse(value.get<std::string>()) : json();
    }

    json call(const std::string& key, const std::string& handler, const json& data, const std::string& kind = "plain") {
        evaluate("bridgeCall('" + key + "', '" + handler + "', " + data.dump() + ", '" + kind + "')");
        return result(key);
    }

    static std::string urlEncode(const std::string& text) { return kvtest::encodeLinkValue(text); }

    // The member's own tap on the page, at the middle of the element the
    // expression names (its part in the window); false when it is not there.
    bool tapInPage(const std::string& element) {
        const json middle = evaluate("(function () { var e = " + element +
                                     "; if (!e) { return null; } var r = e.getBoundingClientRect();"
                                     " return JSON.stringify([r.left + r.width / 2, r.top + r.height / 2]); })()");
        if (!middle.is_string()) return false;
        const json at = json::parse(middle.get<std::string>());
        const CGPoint point =
            screen_->webView()->convertPointToView(CGPointMake(at[0].get<double>(), at[1].get<double>()), nullptr);
        return driver_.tap(point);
    }
    // The member taps a link to url that the page puts across its top.
    bool tapAppLink(const std::string& url) {
        return evaluate("placeLink('" + url + "')") == true && tapInPage("document.getElementById('placed')");
    }

    static fs::path storeFile() { return fs::path(NSHomeDirectory()) / "Documents" / "QVWebLocal" / "QVWebInfo"; }
};

}  // namespace

TEST_F(RealPageBridgeTest, ABrandPageCallsModulesAndGetsReplies) {
    kvtest::logInMember({.userId = "8812", .token = "tok-8812", .verifyStatus = 1});
    ASSERT_TRUE(KVLocationSimulator::configure("30.5728,104.0668,四川省,成都市,锦江区"));

    open(KVBrandBridgePages::pageURL(env().server(), "calls.html"));
    EXPECT_EQ(result("status"), (json{{"qv_code", 200}, {"qv_msg", ""}, {"verifyStatus", 1}})) << "called on load";
    EXPECT_EQ(result("stored"), (json{{"qv_code", 200}}));
    EXPECT_EQ(call("get", "getStorage", {{"key", "page"}}), (json{{"qv_code", 200}, {"qv_msg", ""}, {"value", "loaded"}}));
    EXPECT_EQ(json::parse(kvtest::readFile(storeFile())), (json{{"page", "loaded"}}));

    // Text that would break out of the reply's script string unless escaped.
    const std::string tricky = "it's \\ \"q\"\n\xE2\x80\xA8</script>";
    EXPECT_EQ(call("set2", "setStorage", {{"key", "t"}, {"value", tricky}}), (json{{"qv_code", 200}}));
    EXPECT_EQ(call("get2", "getStorage", {{"key", "t"}}), (json{{"qv_code", 200}, {"qv_msg", ""}, {"value", tricky}}));

    json nrpc = call("nrpc", "getVerifyStatus", nullptr, "nrpc");
    EXPECT_EQ(nrpc, (json{{"code", 200},
                          {"data", {{"qv_code", 200}, {"qv_msg", ""}, {"verifyStatus", 1}}},
                          {"_header", {{"protocol", "call"}}}}));
    EXPECT_EQ(call("supported", "getLocation", nullptr, "support"), true);
    EXPECT_EQ(call("unsupported", "noSuchHandler", nullptr, "support"), false);

    json location = call("where", "getLocation", nullptr);
    EXPECT_EQ(location["qv_code"], 200);
    EXPECT_NEAR(location["lat"].get<double>(), 30.5728, 1e-6);
    EXPECT_EQ(location["city"], "成都市");
}

TEST_F(RealPageBridgeTest, LocationWithARefusedPermissionOrNoFix) {
    ASSERT_TRUE(KVLocationSimulator::configure("denied"));
    open(KVBrandBridgePages::pageURL(env().server(), "calls.html"));
    EXPECT_EQ(call("denied", "getLocation", nullptr), (json{{"qv_code", 500}, {"qv_msg", "获取定位失败"}}));
    ASSERT_TRUE(KVLocationSimulator::configure("nofix"));
    evaluate("bridgeCall('nofix', 'getLocation', null, 'plain')");
    EXPECT_EQ(result("nofix", 40), (json{{"qv_code", 500}, {"qv_msg", "获取定位失败"}}));
}

TEST_F(RealPageBridgeTest, MalformedMessagesAndUnhandledPlainCallsFromAPageGetNoReply) {
    open(KVBrandBridgePages::pageURL(env().server(), "calls.html"));
    struct Case {
        const char* key;
        json message;
        json reply;  // null: none
    };
    const std::vector<Case> cases = {
        {"unknown", {{"handlerName", "noSuchHandler"}}, nullptr},
        {"notText", {{"handlerName", 42}}, nullptr},
        {"nrpcText", {{"handlerName", "jqNRPCMessage"}, {"data", "getVerifyStatus"}}, nullptr},
        {"nrpcUnknown", {{"handlerName", "jqNRPCMessage"}, {"data", {{"handlerName", "nope"}}}},
         {{"code", 404}, {"message", "method not support"}}},
    };
    for (const auto& c : cases) {
        evaluate("bridgeRaw('" + std::string(c.key) + "', " + c.message.dump() + ")");
        if (c.reply.is_null()) EXPECT_EQ(resultNow(c.key), nullptr) << c.key;
        else EXPECT_EQ(result(c.key), c.reply) << c.key;
    }
    // A message the page's script cannot even post as an object: the page
    // keeps working and its next call is answered.
    evaluate("document.dispatchEvent(new CustomEvent('jqbridge:post', {detail: 'not json {'}))");
    EXPECT_EQ(call("after", "getVerifyStatus", nullptr)["qv_code"], 200);
}

TEST_F(RealPageBridgeTest, AForeignPageAndAForeignFrameGetNoBridge) {
    // The CDN host serves the same page but is no page origin of the app.
    open(KVBrandBridgePages::pageURL(env().server(), "calls.html", KVServerHost::CDN));
    EXPECT_EQ(resultNow("status"), nullptr) << "no reply to a foreign page";
    EXPECT_FALSE(fs::exists(storeFile())) << "its setStorage did not run";

    const std::string frame = KVBrandBridgePages::pageURL(env().server(), "calls.html", KVServerHost::CDN);
    open(KVBrandBridgePages::pageURL(env().server(), "frame.html") + "?frame=" + urlEncode(frame));
    // The frame's latest message to the page, once it holds `field`.
    const auto frameReport = [&](const std::string& field) {
        json report;
        const bool came = KVTestDriver::runUntil(
            [&] {
                report = evaluate("window.frameReport && window.frameReport." + field +
                                  " !== undefined ? JSON.stringify(window.frameReport) : null");
                return report.is_string();
            },
            20);
        return came ? json::parse(report.get<std::string>()) : json();
    };
    ASSERT_EQ(frameReport("called")["called"], true) << "the frame has made its calls";
    // What the frame sent has reached the app, and a reply the app made has
    // been sent, before the page asks the frame what it got.
    ASSERT_TRUE(kvtest::settlePage(*screen_->webView()));
    evaluate("document.querySelector('iframe').contentWindow.postMessage('report', '*'); 0");
    const json report = frameReport("answered");
    ASSERT_TRUE(report.is_object()) << "the frame reported";
    EXPECT_EQ(report["answered"], false) << "the foreign frame got no reply";
    EXPECT_FALSE(fs::exists(storeFile())) << "nor did its call run";
    EXPECT_EQ(call("main", "getVerifyStatus", nullptr)["qv_code"], 200) << "the brand page itself still has its bridge";
}

TEST_F(RealPageBridgeTest, AnAliasLinkInAPageSelectsItsTab) {
    auto tab = QVTabBarController::create();
    showRoot(tab);
    open(KVBrandBridgePages::pageURL(env().server(), "calls.html"));
    ASSERT_EQ(nav_->viewControllers().size(), 2u);
    ASSERT_TRUE(tapAppLink("zuderezado://qvwebmy"));
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return tab->selectedIndex() == 4u; }, 20));
    driver_.settle();
    EXPECT_EQ(nav_->viewControllers().size(), 1u) << "the tab switch closes the page";
}

TEST_F(RealPageBridgeTest, AWebViewGivenANewBridgeIsAnsweredByIt) {
    open(KVBrandBridgePages::pageURL(env().server(), "calls.html"));
    ASSERT_EQ(result("status")["qv_code"], 200);
    // A web view handed to a new owner gets a new bridge; the earlier
    // bridge's token script stays in its configuration.
    auto content = screen_->webView()->configuration()->userContentController();
    content->removeScriptMessageHandlerForName(kJQScriptHandlerName, JQJSMessageBridge::contentWorld());
    auto second = std::dynamic_pointer_cast<JQNativeBridgeJS>(QVWebBridgeInstaller::installBridge(*screen_));
    ASSERT_TRUE(second);
    ASSERT_NE(second.get(), screen_->bridge().get());
    screen_->webView()->reload();
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return evaluate("window.bridgeResults ? 1 : 0") == 1; }, 20));
    EXPECT_EQ(result("status"), (json{{"qv_code", 200}, {"qv_msg", ""}, {"verifyStatus", 0}}))
        << "the reloaded page speaks to the new bridge";
}

namespace {

// Keeps the log lines written meanwhile.
class LogLines {
public:
    LogLines()
        : previous_(KVSetLogSink([this](const std::string& line) {
              std::lock_guard lock(mutex_);
              lines_.push_back(line);
          })) {}
    ~LogLines() { KVSetLogSink(previous_); }
    size_t count(const std::string& part) const {
        std::lock_guard lock(mutex_);
        return std::count_if(lines_.begin(), lines_.end(),
                             [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    KVLogSink previous_;
};

const char* const kAppLinkRefused = "app link was refused";

// Waits until an app link has been decided since the log held `before`
// refusals: refused (a new log line) or opened (the mine tab selected).
bool decided(const LogLines& log, size_t before, const QVTabBarController& tab) {
    const bool came =
        KVTestDriver::runUntil([&] { return log.count(kAppLinkRefused) > before || tab.selectedIndex() == 4u; }, 20);
    KVTestDriver().settle();
    return came;
}

}  // namespace

TEST_F(RealPageBridgeTest, NoPageScriptLearnsTheSecretWhateverItChangesInItsWorld) {
    struct Case {
        KVServerHost host;
        bool answered;
        const char* record;
    } cases[] = {
        {KVServerHost::CDN, false, "a foreign page in the main frame, trapping its own globals and prototypes"},
        {KVServerHost::H5, true, "the brand's page, trapping the same"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        open(KVBrandBridgePages::pageURL(env().server(), "traps.html", c.host));
        auto bridge = std::dynamic_pointer_cast<JQNativeBridgeJS>(screen_->bridge());
        ASSERT_TRUE(bridge);
        if (c.answered) {
            EXPECT_EQ(result("status")["qv_code"], 200) << "the traps do not stop the page's calls";
        } else {
            // Everything the bridge would say to the page was on its way before
            // the load ended; this answer comes after it.
            evaluate("lookEverywhere()");
            EXPECT_EQ(evaluate("window.bridgeResults.status === undefined"), true) << "a foreign page gets no answer";
            EXPECT_FALSE(fs::exists(storeFile())) << "nor does its setStorage run";
        }
        evaluate("lookEverywhere()");
        const json seen = json::parse(evaluate("JSON.stringify(window.seen)").get<std::string>());
        ASSERT_TRUE(seen.is_array());
        EXPECT_GT(seen.size(), 0u) << "the traps saw the page's traffic";
        for (const auto& text : seen) {
            ASSERT_EQ(text.dump().find(bridge->frameToken()), std::string::npos) << text.dump();
        }
        JQRouter::instance()->popViewControllerAnimated(false);
        driver_.settle();
    }
}

TEST_F(RealPageBridgeTest, OnlyTheMembersLinkInABrandPagesMainFrameOpensAppScreens) {
    auto tab = QVTabBarController::create();
    showRoot(tab);
    LogLines log;
    auto refusedAfter = [&](size_t before) {
        return KVTestDriver::runUntil([&] { return log.count(kAppLinkRefused) > before; }, 20);
    };

    // The brand's page, but its own timer rather than the member.
    open(KVBrandBridgePages::pageURL(env().server(), "calls.html"));
    size_t before = log.count(kAppLinkRefused);
    evaluate("goLater('zuderezado://qvwebmy')");
    ASSERT_TRUE(refusedAfter(before));
    JQRouter::instance()->popViewControllerAnimated(false);
    driver_.settle();

    // A foreign frame in the brand's page sends itself to an app screen and
    // posts a message that claims to be the brand's main frame.
    const std::string intruder = KVBrandBridgePages::pageURL(env().server(), "intruder.html", KVServerHost::CDN);
    before = log.count(kAppLinkRefused);
    open(KVBrandBridgePages::pageURL(env().server(), "frame.html") + "?frame=" + urlEncode(intruder));
    ASSERT_TRUE(refusedAfter(before));
    EXPECT_EQ(json::parse(kvtest::readFile(storeFile())).count("forged"), 0u) << "the frame's forged call ran nothing";
    JQRouter::instance()->popViewControllerAnimated(false);
    driver_.settle();

    // A foreign page in the main frame, even with the member's tap.
    open(KVBrandBridgePages::pageURL(env().server(), "calls.html", KVServerHost::CDN));
    before = log.count(kAppLinkRefused);
    ASSERT_TRUE(tapAppLink("zuderezado://qvwebmy"));
    ASSERT_TRUE(refusedAfter(before));
    EXPECT_NE(tab->selectedIndex(), 4u);
    EXPECT_EQ(evaluate("JSON.stringify(window.bridgeResults)"), "{}") << "a foreign page is answered nothing";
    JQRouter::instance()->popViewControllerAnimated(false);
    driver_.settle();

    // The member's link in the brand's main frame.
    open(KVBrandBridgePages::pageURL(env().server(), "calls.html"));
    before = log.count(kAppLinkRefused);
    ASSERT_TRUE(tapAppLink("zuderezado://qvwebmy"));
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return tab->selectedIndex() == 4u; }, 20));
    EXPECT_EQ(log.count(kAppLinkRefused), before);
}

TEST_F(RealPageBridgeTest, ALinkThePagesCodeClicksInsideTheAppsOwnScriptsOpensNothing) {
    auto tab = QVTabBarController::create();
    showRoot(tab);
    LogLines log;
    // The engine counts each of these scripts of the app as a user gesture;
    // the page's code run inside them clicks its app link.
    struct Case {
        const char* mode;
        const char* record;
    } cases[] = {
        {"callback", "the bridge's answer to getVerifyStatus"},
        {"style", "a MutationObserver fired by the screen's post-load style script"},
        {"appear", "the statistics appearance script of the screen shown again"},
        {"load", "the page's own load handler"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        const size_t before = log.count(kAppLinkRefused);
        open(KVBrandBridgePages::pageURL(env().server(), "links.html") + "?mode=" + c.mode);
        if (std::string(c.mode) == "appear") {
            // Shown again once the page is there: the screen runs the page's
            // appearance hook.
            nav_->pushViewController(std::make_shared<UIViewController>(), false);
            driver_.settle();
            nav_->popViewControllerAnimated(false);
            driver_.settle();
        }
        ASSERT_TRUE(decided(log, before, *tab));
        EXPECT_NE(tab->selectedIndex(), 4u) << "no app screen opened";
        if (tab->selectedIndex() == 4u) {
            tab->setSelectedIndex(0);
            driver_.settle();
            continue;
        }
        EXPECT_GE(evaluate("window.pageClicks"), 1) << "the page's code did click its link";
        EXPECT_EQ(nav_->viewControllers().size(), 2u) << "the page stays";
        JQRouter::instance()->popViewControllerAnimated(false);
        driver_.settle();
    }

    // The member's own tap on the same link opens its screen.
    open(KVBrandBridgePages::pageURL(env().server(), "links.html"));
    ASSERT_TRUE(tapInPage("document.getElementById('app')"));
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return tab->selectedIndex() == 4u; }, 20));
}

TEST_F(RealPageBridgeTest, AClicksLinkReportServesThatClickOnlyAndAForeignFrameGetsNone) {
    auto tab = QVTabBarController::create();
    showRoot(tab);
    LogLines log;
    const std::string frame = urlEncode(KVBrandBridgePages::pageURL(env().server(), "toplink.html", KVServerHost::CDN));
    const std::string frameLink = "document.querySelector('iframe')";
    const auto frameShown = [&] {
        return KVTestDriver::runUntil([&] { return evaluate("window.frameLoaded === true") == true; }, 20);
    };

    // 1. The brand page's code clicks its app link by itself, and is refused;
    // then the member taps a link of the foreign frame in the page that leads
    // the top window to the same address.
    {
        size_t before = log.count(kAppLinkRefused);
        open(KVBrandBridgePages::pageURL(env().server(), "links.html") + "?mode=load&frame=" + frame);
        ASSERT_TRUE(KVTestDriver::runUntil([&] { return log.count(kAppLinkRefused) > before; }, 20));
        ASSERT_TRUE(frameShown());
        before = log.count(kAppLinkRefused);
        ASSERT_TRUE(tapInPage(frameLink));
        ASSERT_TRUE(decided(log, before, *tab));
        EXPECT_NE(tab->selectedIndex(), 4u) << "the foreign frame's link is refused";
        if (tab->selectedIndex() == 4u) {
            tab->setSelectedIndex(0);
        } else {
            JQRouter::instance()->popViewControllerAnimated(false);
        }
        driver_.settle();
    }

    // 2. The member taps the brand page's app link, but the page stops the
    // click after the bridge saw it: nothing navigates. The frame's link to
    // the same address, tapped next, finds no report of that click.
    {
        open(KVBrandBridgePages::pageURL(env().server(), "links.html") + "?prevent=1&frame=" + frame);
        ASSERT_TRUE(frameShown());
        const size_t before = log.count(kAppLinkRefused);
        ASSERT_TRUE(tapInPage("document.getElementById('app')"));
        ASSERT_TRUE(KVTestDriver::runUntil([&] { return evaluate("window.afterClick === true") == true; }, 20));
        ASSERT_TRUE(kvtest::settlePage(*screen_->webView()));
        EXPECT_EQ(log.count(kAppLinkRefused), before) << "the stopped click asked nothing";
        ASSERT_TRUE(tapInPage(frameLink));
        ASSERT_TRUE(decided(log, before, *tab));
        EXPECT_NE(tab->selectedIndex(), 4u) << "the foreign frame's link is refused";
    }
}

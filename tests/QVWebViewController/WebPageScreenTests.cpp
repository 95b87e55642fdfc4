// The web page screen on real pages of the local server: opened through the
// router, the session cookie, white pages, failures and the progress bar.
#include <algorithm>
#include <filesystem>
#include <mutex>

#include "Foundation/NSLog.h"
#include "JQUI/Base/UIViewController+JQNavigationBar.h"
#include "Kits/Bugly/Bugly.h"
#include "LWUI/WebProgress/LWWebViewProgressView.h"
#include "LocalServer/KVBrandPagesServer.h"
#include "Net/KVReachability.h"
#include "OVStatistics/OVStatistics.h"
#include "UIKit/CALayer.h"
#include "UIKit/UIAlertController.h"
#include "UIKit/UIButton.h"
#include "UIKit/UITextField.h"
#include "WebKit/WKWebsiteDataStore.h"
#include "QVTabBar/QVGameWebViewController.h"
#include "QVTabBar/QVStoreViewController.h"
#include "QVWebResource/QVWebResourceManager.h"
#include "QVWebViewController/QVWebHelper.h"
#include "WebScreenSupport.h"
#include "certs/KVTestCertificates.h"

namespace {

using webtest::WebScreenTest;

// Drives the routed web screen against pages of the local server and checks loading, cookies,
// script alerts, white pages, failures and refused addresses. Two clocks are at work: waitFor runs
// the loop in real time for the web engine and the server, while the driver advances a test clock
// for timers and animations. Outcomes are read from the server's request log, from scripts
// evaluated in the page, from the recorded reports and from the state of the retry view.
// Reachability, the reports, the statistics delegate and the log sink are shared, so tests that
// depend on them set, reset or restore them.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Domains come back in the order of the reports. The domain text holds both the kind of trouble
// and the page's address, so tests search it for parts.
std::vector<std::string> reportDomains() {
    std::vector<std::string> domains;
    for (const auto& report : Bugly::recordedReports()) domains.push_back(report.domain);
    return domains;
}

// Reports of pages that failed to load.
int failureReports() {
    int count = 0;
    // A match adds one, as true converts to 1; reports of white pages carry another text and are
    // left out.
    for (const auto& domain : reportDomains()) count += contains(domain, "检测到网页请求失败");
    return count;
}

class WebPageScreenTest : public WebScreenTest {
protected:
    void SetUp() override {
        WebScreenTest::SetUp();
        // The reachability object is shared, and the load failure test ends with it set to
        // NotReachable, so it is put back to Wi-Fi before each test.
        KVReachability::sharedReachability()->setStatus(KVReachabilityStatus::ReachableViaWiFi);
    }
    // Counts what the server has logged for the path, so a test that needs a fresh count must
    // clear the log or compare with an earlier number.
    size_t requestsTo(const std::string& path) const { return env().server().requests(KVServerHost::H5, path).size(); }
};

TEST_F(WebPageScreenTest, TheRoutedScreenLoadsItsPageShowsTheTitleAndMarksTheUserAgent) {
    auto screen = open(h5(KVBrandWeb::kBrandPagePath));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitFor([&] { return screen->isLoadSuccess(); }));
    EXPECT_EQ(screen->navigationItem()->title(), KVBrandWeb::kBrandPageTitle);
    EXPECT_TRUE(screen->emptyV()->isHidden());

    // What the page sees of the app: the environment object.
    EXPECT_EQ(evaluate(*screen->webView(), "window.JQMessageBridge.appInfo.env.fullScreen"), false);
    EXPECT_EQ(evaluate(*screen->webView(), "window.JQMessageBridge.appInfo.env.version"), "3.2.1");
    EXPECT_EQ(evaluate(*screen->webView(), "window.JQMessageBridge.appInfo.supportFunc.documentStart"), 1);

    // The mark is set once the first load has started; the page's requests
    // from then on carry it, once.
    const size_t before = requestsTo(KVBrandWeb::kBrandPagePath);
    // A reload gives the page a new window object. This property vanishes with the old one, which
    // is how the loop below tells the two documents apart.
    evaluate(*screen->webView(), "window.kvBeforeReload = true");
    screen->webReload();
    ASSERT_TRUE(waitFor([&] { return requestsTo(KVBrandWeb::kBrandPagePath) > before; }));
    // The reloaded document runs its start scripts, the cookie script among
    // them; it must have done so before the next test writes its member's
    // cookie, or its empty token could land in the store after it.
    bool reloaded = false;
    // The request reaching the server does not mean the new document is there yet, so early rounds
    // may still be answered by the old one. Each round waits for its script's answer, and the
    // limit of 2000 keeps a stuck page from hanging the test.
    for (int round = 0; round < 2000 && !reloaded; ++round) {
        reloaded = evaluate(*screen->webView(), "window.kvBeforeReload === undefined && document.readyState === 'complete'") == true;
    }
    ASSERT_TRUE(reloaded);
    const auto requests = env().server().requests(KVServerHost::H5, KVBrandWeb::kBrandPagePath);
    // The last request belongs to the reload; the first may have left before the mark was set.
    const std::string agent = requests.back().header("User-Agent");
    EXPECT_TRUE(contains(agent, " zuderezado/3.2.1 device-id/")) << agent;
    // The first and the last occurrence are at the same place, so the mark appears once.
    EXPECT_EQ(agent.find(" zuderezado/"), agent.rfind(" zuderezado/")) << agent;
}

// What the base code and the statistics engine ask a web page by name: its
// address, for the page address the base controller reports and for the
// navigation helpers' "kUrlH5"; and "statisticsViewLaunch", which a web page
// answers with nothing, so no automatic "view_webview" is recorded for it.
TEST_F(WebPageScreenTest, ThePageAnswersItsAddressAndItsPageViewByName) {
    const std::string address = h5(KVBrandWeb::kBrandPagePath);
    auto screen = open(address);
    ASSERT_TRUE(screen);
    // The address comes back as it was given, although open() encodes it for the router.
    EXPECT_EQ(screen->schemeUrl(), "zuderezado://webview?url=" + address);
    // Here the scheme address has lost its query, and the page's own address stands under a key of
    // its own.
    EXPECT_EQ(currentPageSchemeUrl(*screen),
              (nlohmann::json{{"kUrlSchemeUrl", "zuderezado://webview"}, {"kUrlH5", address}}));
    EXPECT_EQ(objc::send<std::string()>(screen.get(), "url"), address);
    // The instances are made by the runtime, without router or address, so the selectors must be
    // answered even by a page that was never opened.
    for (objc::Class* cls :
         {QVWebViewController::class_(), QVStoreViewController::class_(), QVGameWebViewController::class_()}) {
        const id page = cls->createInstance();
        ASSERT_TRUE(page) << cls->name();
        EXPECT_TRUE(page->respondsToSelector("url")) << cls->name();
        ASSERT_TRUE(page->respondsToSelector("statisticsViewLaunch")) << cls->name();
        objc::send<void()>(page.get(), "statisticsViewLaunch");
    }
}

TEST_F(WebPageScreenTest, ScriptPanelsArePlatformAlertsAndThePageGetsTheAnswers) {
    KVBrandPages::install(env().server());
    auto screen = open(KVBrandPages::pageURL(env().server(), "panels.html"));
    ASSERT_TRUE(screen);
    // Presented alerts fade in on the test clock while the page waits in real time.
    const auto presented = [&]() -> std::shared_ptr<UIAlertController> {
        for (int i = 0; i < 300; ++i) {
            waitFor([&] { return std::dynamic_pointer_cast<UIAlertController>(nav->presentedViewController()) != nullptr; },
                    0.1);
            if (auto alert = std::dynamic_pointer_cast<UIAlertController>(nav->presentedViewController())) {
                // Lets the fade finish, so that the caller taps an alert that is fully in place.
                driver.settle();
                return alert;
            }
            driver.advance(0.1);
        }
        return nullptr;
    };
    // Finds the button by its visible title; false means that no such button exists or that the
    // tap failed.
    const auto tap = [&](const std::shared_ptr<UIAlertController>& alert, const std::string& title) {
        for (const auto& button : alert->kvActionButtons())
            if (button->titleForState(UIControlStateNormal) == title) return driver.tap(button);
        return false;
    };
    auto alert = presented();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->preferredStyle(), UIAlertControllerStyle::Alert);
    EXPECT_EQ(alert->message().value_or(""), "Hello from the page");
    ASSERT_EQ(alert->actions().size(), 1u);
    ASSERT_TRUE(tap(alert, "确定"));
    // Lets the answered alert go away first. presented() takes whichever alert is up and could
    // otherwise return the same one again.
    driver.settle(1);

    alert = presented();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message().value_or(""), "Go on?");
    ASSERT_TRUE(tap(alert, "确定"));
    driver.settle(1);

    alert = presented();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message().value_or(""), "Your name?");
    ASSERT_EQ(alert->textFields().size(), 1u);
    // The default text that the page passes to its prompt is shown as the placeholder.
    EXPECT_EQ(alert->textFields()[0]->placeholder(), "Korvane");
    // The tap gives the field the focus, which the typed text needs in order to land there.
    ASSERT_TRUE(driver.tap(alert->textFields()[0]));
    ASSERT_TRUE(driver.typeText("Ann"));
    ASSERT_TRUE(tap(alert, "确定"));
    driver.settle(1);
    // The page writes its answers into its title: "true" from the confirmation and "Ann" from the
    // prompt. The wait is needed because the script goes on only after the last alert has been
    // answered.
    EXPECT_TRUE(waitFor([&] { return evaluate(*screen->webView(), "document.title") == "answers:true:Ann"; }))
        << evaluate(*screen->webView(), "document.title").dump();
}

namespace {
// The statistics host as the app's wiring answers it: the top page's record.
class TopPageHost : public OVStatisticsDelegate {
public:
    // The test sets this before each appearance; null stands for no known page.
    OVSPageSchemePtr top;
    OVSPageSchemePtr ovsTopvcScheme() override { return top; }
    // Both upload calls report success at once and send nothing.
    void ovsUploadData(const nlohmann::json&, OVSUploadCompletion complete) override { complete(true); }
    void ovsUploadRealtimeData(const nlohmann::json&, const std::string&, OVSUploadCompletion complete) override {
        complete(true);
    }
};
}  // namespace

TEST_F(WebPageScreenTest, ThePageLearnsWhetherTheStatisticsEngineCountsItsAppearanceAsAReturn) {
    auto host = std::make_shared<TopPageHost>();
    // Set before the screen opens, so that the engine asks this host from the first appearance on.
    OVStatistics::sharedInstance()->setDelegate(host);
    auto screen = open(h5(KVBrandWeb::kBrandPagePath));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitFor([&] { return screen->isLoadSuccess(); }));
    // Defines the function that the screen calls in the page, and keeps its argument where the
    // test can read it.
    evaluate(*screen->webView(), "window.onWebViewStatisticsDidAppear = function (n) { window.kvReturn = n; }");
    struct Case {
        std::optional<std::string> isReturn;
        int seen;
    };
    // A return flag of "1" must reach the page as 1; "0" and a missing flag both arrive as 0.
    for (const auto& c : {Case{"1", 1}, Case{"0", 0}, Case{std::nullopt, 0}}) {
        host->top = OVSPageScheme::create("zuderezado://webview?url=x", nullptr);
        host->top->setIs_return(c.isReturn);
        // No case expects -1, so any other value proves that the call for this appearance has
        // arrived. Without the reset, the 0 of the second case would pass for the answer of the
        // third.
        evaluate(*screen->webView(), "window.kvReturn = -1");
        screen->viewDidAppear(false);
        ASSERT_TRUE(waitFor([&] { return evaluate(*screen->webView(), "window.kvReturn") != -1; }));
        EXPECT_EQ(evaluate(*screen->webView(), "window.kvReturn"), c.seen) << c.isReturn.value_or("(none)");
    }
    // No page known at all.
    host->top = nullptr;
    evaluate(*screen->webView(), "window.kvReturn = -1");
    screen->viewDidAppear(false);
    ASSERT_TRUE(waitFor([&] { return evaluate(*screen->webView(), "window.kvReturn") != -1; }));
    EXPECT_EQ(evaluate(*screen->webView(), "window.kvReturn"), 0);
    // The engine is shared, so the host is taken off again before the next test.
    OVStatistics::sharedInstance()->setDelegate(nullptr);
}

TEST_F(WebPageScreenTest, TheSessionTokenGoesToBrandPagesOnly) {
    // The login comes before the screen opens, so that the very first request can already carry
    // the token.
    logIn("sess-1");
    auto brand = open(h5(KVBrandWeb::kBrandPagePath));
    ASSERT_TRUE(brand);
    ASSERT_TRUE(waitFor([&] { return brand->isLoadSuccess(); }));
    const auto sent = cookiesSentTo(KVBrandWeb::kBrandPagePath);
    ASSERT_FALSE(sent.empty());
    // Checks the first request, not a later one: the token must be there before any script of the
    // page could have set it.
    EXPECT_TRUE(contains(sent.front(), "QV-Token-Wap=sess-1")) << sent.front() << " (" << sent.size() << " requests)";
    EXPECT_TRUE(contains(evaluate(*brand->webView(), "document.cookie").get<std::string>(), "QV-Token-Wap=sess-1"));

    // The same server under another name is a foreign page: no header, no
    // cookie in its store, nothing set by the cookie script.
    env().server().clearRequests();
    const std::string foreign = "http://localhost:" + std::to_string(env().server().port(KVServerHost::H5, false)) +
                                KVBrandWeb::kBrandPagePath;
    auto other = open(foreign);
    ASSERT_TRUE(other);
    ASSERT_TRUE(waitFor([&] { return other->isLoadSuccess(); }));
    const auto foreignSent = cookiesSentTo(KVBrandWeb::kBrandPagePath);
    // Exactly one request, so looking at the first header covers all that this page sent.
    ASSERT_EQ(foreignSent.size(), 1u);
    EXPECT_FALSE(contains(foreignSent.front(), "sess-1"));
    EXPECT_FALSE(contains(evaluate(*other->webView(), "document.cookie").get<std::string>(), "sess-1"));
}

TEST_F(WebPageScreenTest, TheCookieScriptEscapesItsValuesAndRunsOnBrandPagesOnly) {
    // A value with quotes and a backslash stays one string in the script.
    const std::string value = "a'b\"c\\d</script>";
    const std::string script = QVWebHelper::cookieScript("QV-Token-Wap=" + value + ";");
    struct Case {
        std::string address;
        bool brand;
    };
    const Case cases[] = {
        {h5(KVBrandWeb::kBrandPagePath), true},
        {"http://localhost:" + std::to_string(env().server().port(KVServerHost::H5, false)) + KVBrandWeb::kBrandPagePath, false},
    };
    QVWebSettings::trustBrandCertificates();  // as a screen does before its first page
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        auto webView = JQBaseWebView::webView();
        webView->setFrame(CGRectMake(0, 0, 375, 600));
        webView->loadRequest(NSURLRequest(NSURL::URLWithString(c.address)));
        // The address is checked too, since a view that has not begun its load is not loading
        // either.
        ASSERT_TRUE(waitFor([&] { return webView->URL() && !webView->isLoading(); }));
        // An error while the script runs comes back as its text. A quote that escaped its string
        // would break the whole wrapper, so "ran" would not come back then either.
        EXPECT_EQ(evaluate(*webView, "(function(){try{" + script + "return 'ran';}catch(e){return String(e);}})()"), "ran");
        const std::string cookies = evaluate(*webView, "document.cookie").get<std::string>();
        // The same script runs without error on both pages, yet the cookie appears on the brand
        // page alone, so the script itself judges where it runs.
        EXPECT_EQ(contains(cookies, "QV-Token-Wap=a'b"), c.brand) << cookies;
    }
}

TEST_F(WebPageScreenTest, AWhitePageIsReloadedOnceThenAnsweredWithTheRetryView) {
    auto screen = open(h5(KVBrandWeb::kBlankPagePath) + "?ticket=private-1");
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitFor([&] { return screen->isLoadSuccess() && !screen->webView()->isLoading(); }));
    // The test clock has not moved yet, so the white check is still pending and nothing has been
    // reloaded.
    ASSERT_EQ(requestsTo(KVBrandWeb::kBlankPagePath), 1u);

    driver.advance(2.1);  // the check after the first finish: reload silently
    ASSERT_TRUE(waitFor([&] { return requestsTo(KVBrandWeb::kBlankPagePath) == 2 && !screen->webView()->isLoading(); }));
    // The first white result is handled quietly: one reload is counted, and there is neither a
    // retry view nor a report.
    EXPECT_EQ(screen->reloadCount(), 1);
    EXPECT_TRUE(screen->emptyV()->isHidden());
    EXPECT_TRUE(reportDomains().empty());

    // White again: report and offer the retry. The check is scheduled when the
    // screen hears the reload's finish, which can come after the view stops
    // loading, so the clock moves on until the check has run.
    ASSERT_TRUE(waitFor([&] {
        driver.advance(0.5);
        return !screen->emptyV()->isHidden();
    }));
    const auto domains = reportDomains();
    // One report for two white results, as the first led to the silent reload.
    ASSERT_EQ(domains.size(), 1u);
    EXPECT_TRUE(contains(domains[0], "检测到白屏显示点击重试"));
    EXPECT_TRUE(contains(domains[0], KVBrandWeb::kBlankPagePath));
    EXPECT_FALSE(contains(domains[0], "private-1")) << "the address is reported without its query";

    // "点击重试" loads the page again and hides the retry view.
    screen->emptyV()->refreshBtn()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // Checked right after the button's event, with no waiting: the view goes away at once and not
    // when the page arrives.
    EXPECT_TRUE(screen->emptyV()->isHidden());
    EXPECT_TRUE(waitFor([&] { return requestsTo(KVBrandWeb::kBlankPagePath) == 3; }));
}

TEST_F(WebPageScreenTest, AWhiteCheckMadeForAnEarlierPageDoesNothing) {
    auto screen = open(h5(KVBrandWeb::kBlankPagePath));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitFor([&] { return screen->isLoadSuccess() && !screen->webView()->isLoading(); }));
    // Before its check runs, the screen moves on to a page with content.
    screen->loadRequest(NSURLRequest(NSURL::URLWithString(h5(KVBrandWeb::kBrandPagePath))));
    ASSERT_TRUE(waitFor([&] { return requestsTo(KVBrandWeb::kBrandPagePath) == 1 && !screen->webView()->isLoading(); }));
    // Moves past the moment when the check for the blank page is due.
    driver.advance(2.1);
    driver.runUntilIdle();
    // A snapshot the check asked for has answered once one asked after it
    // has (the engine answers them in order); what it found is then handled.
    bool snapped = false;
    screen->webView()->takeSnapshotWithConfiguration(
        nullptr, [&](const std::shared_ptr<UIImage>&, const NSErrorPtr&) { snapped = true; });
    ASSERT_TRUE(waitFor([&] { return snapped; }));
    settlePage(*screen->webView());
    // Had the old check acted on the new page, the count would be 1 or the server would have seen
    // another request for the blank page.
    EXPECT_EQ(screen->reloadCount(), 0);
    EXPECT_EQ(requestsTo(KVBrandWeb::kBlankPagePath), 1u);
    EXPECT_TRUE(reportDomains().empty());
}

TEST_F(WebPageScreenTest, LoadFailuresShowTheRetryViewAndReport) {
    struct Case {
        std::string name;
        std::function<std::string()> address;
        bool offline;
    };
    // The addresses are functions, so the ports are looked up when a case runs and not when the
    // table is built.
    const Case cases[] = {
        {"TLS refused", [] { return "https://localhost:" + std::to_string(env().server().port(KVServerHost::H5)) + KVBrandWeb::kBrandPagePath; }, false},
        {"connection refused while offline", [] { return "https://127.0.0.1:" + std::to_string(kvtest::closedLoopbackPort()) + "/x"; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the reports of the case before, so that exactly one is expected each time.
        Bugly::resetForTesting();
        // Must be set before the screen opens, since the retry view words its message by the
        // network state.
        KVReachability::sharedReachability()->setStatus(c.offline ? KVReachabilityStatus::NotReachable
                                                                   : KVReachabilityStatus::ReachableViaWiFi);
        auto screen = open(c.address());
        ASSERT_TRUE(screen);
        ASSERT_TRUE(waitFor([&] { return !screen->emptyV()->isHidden(); }));
        EXPECT_FALSE(screen->isLoadSuccess());
        const auto domains = reportDomains();
        ASSERT_EQ(domains.size(), 1u);
        EXPECT_TRUE(contains(domains[0], "检测到网页请求失败"));
        // The hint about a missing signal belongs to the offline case; a failure with the network
        // up must not show it.
        EXPECT_EQ(static_cast<bool>(driver.findByText("未检测到网络信号")), c.offline);
        // Takes the failed screen off, so that the next case starts from the root and the text
        // search cannot find the old view.
        JQRouter::instance()->popViewControllerAnimated(false);
        driver.settle();
    }
}

TEST_F(WebPageScreenTest, ErrorStatusPagesFinishAndStrayPagesNeverFinishQuietly) {
    // The server answers these two paths with an error status, which is still a complete answer,
    // unlike a connection that fails.
    env().server().setFault(KVServerHost::H5, "GET", KVBrandWeb::kStorePagePath, KVServerFault{.httpStatus = 404});
    env().server().setFault(KVServerHost::H5, "GET", KVBrandWeb::kGamePagePath, KVServerFault{.httpStatus = 500});
    for (const char* path : {KVBrandWeb::kStorePagePath, KVBrandWeb::kGamePagePath}) {
        SCOPED_TRACE(path);
        auto screen = open(h5(path));
        ASSERT_TRUE(screen);
        EXPECT_TRUE(waitFor([&] { return screen->isLoadSuccess(); })) << "an error page is a page";
        EXPECT_TRUE(screen->emptyV()->isHidden());
    }
    // (Error pages may still be white, and be reported as such.)
    EXPECT_EQ(failureReports(), 0);

    // A page that never answers: the loading view stays, nothing is reported,
    // and stopping it is not a failure.
    env().server().setFault(KVServerHost::H5, "GET", KVBrandWeb::kBrandPagePath, KVServerFault{.delayMs = 60000});
    auto slow = open(h5(KVBrandWeb::kBrandPagePath));
    ASSERT_TRUE(slow);
    ASSERT_TRUE(waitFor([&] { return slow->webView()->isLoading(); }));
    settlePage(*slow->webView());
    EXPECT_FALSE(slow->isLoadSuccess());
    EXPECT_TRUE(slow->emptyV()->isHidden());
    // Stopping ends the load without a page, which must not be taken for a failed one: no retry
    // view and no report.
    slow->stopLoading();
    settlePage(*slow->webView());
    EXPECT_TRUE(slow->emptyV()->isHidden());
    EXPECT_EQ(failureReports(), 0);
}

TEST_F(WebPageScreenTest, AnAddressThatIsNotAUrlLoadsNothing) {
    // Neither an address without a scheme nor one that does not parse.
    for (const std::string address : {"not a url at all", "https://[broken"}) {
        SCOPED_TRACE(address);
        auto screen = open(address);
        ASSERT_TRUE(screen);
        // The address is turned down before a request exists, so there is nothing to hand to the
        // web view.
        EXPECT_FALSE(screen->request());
        // Nothing queued or timed is left that could still start a load (the
        // view's engine was never asked for anything).
        driver.settle();
        EXPECT_FALSE(screen->webView()->isLoading());
        EXPECT_FALSE(screen->webView()->URL());
    }
    EXPECT_TRUE(reportDomains().empty());
}

TEST_F(WebPageScreenTest, TheProgressBarFollowsTheLoad) {
    auto screen = open(h5(KVBrandWeb::kBlankPagePath));
    ASSERT_TRUE(screen);
    // A bar of the test's own, tied to the screen's web view, so its value can be read directly.
    auto bar = std::make_shared<LWWebViewProgressView>(CGRectMake(0, 0, 375, 2));
    bar->useWkWebView(screen->webView());
    std::vector<float> seen;
    // Samples the bar at each announced change of the load estimate. The observer refers to local
    // variables, so it is removed before the test ends.
    auto recorder = screen->webView()->addObserverForKeyPath("estimatedProgress", [&](NSObject&, const objc::KeyValueChange&) {
        seen.push_back(bar->progress());
    });
    screen->webReload();
    // The result is not checked here; the assertions that follow tell apart a view that announced
    // nothing and a bar that stopped short of full.
    waitFor([&] { return !seen.empty() && seen.back() >= 1.0f; });
    ASSERT_FALSE(seen.empty()) << "the web view announces its progress";
    ASSERT_GE(seen.back(), 1.0f);
    EXPECT_GT(seen.size(), 1u) << "the bar moved with the load, not only at its end";
    // Passes when the samples never fall, as in 0.1, 0.5, 1.0, or when the first one was below
    // full.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()) || seen.front() < 1.0f);
    // The bar leaves by an animation on the test clock, so its reset shows after the clock has
    // moved.
    driver.advance(0.6);
    driver.runUntilIdle();
    EXPECT_FLOAT_EQ(bar->progress(), 0.0f) << "finished: slid out and reset";
    EXPECT_FLOAT_EQ(bar->progressBarView()->layer()->opacity(), 0.0f);
    screen->webView()->removeObserver(recorder);
}

}  // namespace

TEST_F(WebPageScreenTest, OnlyWebPagesAndTheAppsOfflineCopiesAreLoaded) {
    namespace fs = std::filesystem;
    // The one folder from which the screen may open local files; the test puts an allowed page
    // inside it and a private one beside it.
    const fs::path resources = QVWebResourceManager::localWebResourcePath();
    fs::create_directories(resources);
    kvtest::writeFile(resources / "offline.html",
                      "<html><head><title>Offline copy</title></head><body style=\"background:#2a6f97\">offline</body></html>");
    const fs::path outside = resources.parent_path() / "private.html";
    kvtest::writeFile(outside, "<html><head><title>Private</title></head><body>private</body></html>");
    std::error_code ignored;
    // A link left by an earlier run would make create_symlink throw. The error code keeps the
    // removal itself from throwing.
    fs::remove(resources / "link.html", ignored);
    fs::create_symlink(outside, resources / "link.html");

    // Log lines may come from other threads, so the list is written and read under this lock.
    std::mutex mutex;
    std::vector<std::string> lines;
    // Replaces the shared log sink and keeps the former one, to be put back after the cases.
    KVLogSink previous = KVSetLogSink([&](const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    });
    auto refusals = [&] {
        std::lock_guard lock(mutex);
        return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return contains(l, "refused to load"); });
    };
    struct Case {
        std::string address;
        const char* record;
    };
    // Comparing the start of the path would not be enough. With a folder /r/web,
    // "/r/web/../private.html" begins with the folder's name but leads to /r/private.html, and the
    // link looks like a file inside until it is followed. The scheme must be recognised in
    // capitals as well.
    const Case refused[] = {
        {"file://" + outside.string(), "a local file outside the offline resources"},
        {"file://" + (resources / ".." / "private.html").string(), "a path that climbs out of them"},
        {"file://" + (resources / "link.html").string(), "a link inside them that points out"},
        {"FILE://" + outside.string(), "the scheme in capitals"},
        {"javascript:document.title%3D1", "a script"},
        {"data:text/html,hello", "an inline document"},
        {"ftp://127.0.0.1/x", "another protocol"},
        {"about:blank", "an engine page"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.record);
        // Counted afresh for each case, so that exactly one new log line is asked of each refused
        // address.
        const auto before = refusals();
        auto screen = open(c.address);
        ASSERT_TRUE(screen);
        EXPECT_FALSE(screen->request());
        ASSERT_TRUE(waitFor([&] { return !screen->emptyV()->isHidden(); })) << "the failure view says the page did not load";
        EXPECT_EQ(refusals(), before + 1);
        EXPECT_FALSE(screen->webView()->URL()) << "nothing was handed to the engine";
        // Compares addresses of elements to pick the first case, so one picture is drawn and not
        // one for each.
        if (&c == &refused[0]) driver.renderToPNG((kvtest::pictureDir("QVWebViewController") / "refused-address.png").string());
        JQRouter::instance()->popViewControllerAnimated(false);
        driver.settle();
    }
    // The sink refers to local variables of this test, so the former one must be back before they
    // go out of scope.
    KVSetLogSink(previous);

    // The counterpart to the refused cases: a real file inside the folder loads, so local files
    // are not refused as a whole.
    auto offline = open(NSURL::fileURLWithPath((resources / "offline.html").string())->absoluteString());
    ASSERT_TRUE(offline);
    ASSERT_TRUE(waitFor([&] { return offline->isLoadSuccess(); })) << "an offline copy still opens";
    EXPECT_EQ(offline->webView()->title(), "Offline copy");
    EXPECT_TRUE(offline->emptyV()->isHidden());
}

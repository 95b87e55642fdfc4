// Pages load over HTTPS from the local server, and the navigation delegate
// hears each step of it, successes and failures alike.
#include "WebKitTestSupport.h"

#include <algorithm>
#include <any>

#include "WebKit/KVWebEngineLoader.h"

using namespace kvtest;

namespace {

// Checks page loads from request to finish or failure: event order, HTTP errors, certificates,
// policy answers, stopping, history, observed properties and the main loop at rest. The fixture
// adds nothing to WebViewTest except a suite name. Most cases use load and then read the shared
// recorder; those that expect no end, or need the navigation object, start the request themselves
// and wait for their own condition. What may still change after the finish callback gets a further
// short wait.
class WebViewLoadingTest : public WebViewTest {};

}  // namespace

// The engine's libraries are mapped when a web view first needs them: a
// program that links the web view pays nothing for the engine until then
// (sanitized builds, which link the engine, have it from the start). No
// fixture: the one of the other cases trusts certificates through the TLS
// library, which is the engine's too.
TEST(WebEngineLoading, TheFirstWebViewLoadsTheEngine) {
    KVTestDriver::prepareEnvironment();
    // Before the first view, the engine is loaded exactly when it is linked in. Where it is not
    // linked, this holds only while no web view has been made in the process, so a case that makes
    // one must not run earlier.
    EXPECT_EQ(kv::webkit::engineLoaded(), kv::webkit::engineLinked());
    auto view = std::make_shared<WKWebView>(CGRectMake(0, 0, 320, 480), std::make_shared<WKWebViewConfiguration>());
    auto navigation = std::make_shared<RecordingNavigationDelegate>();
    view->setNavigationDelegate(navigation);
    // The page comes from a string with no base URL, so the case needs no server and no trusted
    // certificate.
    view->loadHTMLString("<html><head><title>Loaded</title></head></html>", nullptr);
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return navigation->ended(); }, 20));
    EXPECT_TRUE(kv::webkit::engineLoaded());
    EXPECT_EQ(view->title(), "Loaded");
}

TEST_F(WebViewLoadingTest, APageFromTheServerFinishesWithItsTitle) {
    auto view = makeWebView();
    EXPECT_EQ(view->URL(), nullptr);
    // Calls loadRequest directly because load() does not hand back the navigation object, which is
    // compared with the recorded ones below.
    auto navigation = view->loadRequest(NSURLRequest(NSURL::URLWithString(page("title.html"))));
    ASSERT_NE(navigation, nullptr);
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return navigation_->ended(); }, 20));

    // The whole list is compared, so an extra redirect or a second start would fail here.
    EXPECT_EQ(navigation_->events, (std::vector<std::string>{"start", "commit", "finish"}));
    ASSERT_EQ(navigation_->titlesAtFinish.size(), 1u);
    EXPECT_EQ(navigation_->titlesAtFinish[0], "Korvane Pages");
    // The recorder adds a navigation at start and at finish; both have to be the very object that
    // loadRequest returned.
    for (const auto& n : navigation_->navigations) EXPECT_EQ(n, navigation) << "one navigation from start to finish";
    EXPECT_EQ(view->URL()->absoluteString(), page("title.html"));
    EXPECT_FALSE(view->isLoading());
    EXPECT_DOUBLE_EQ(view->estimatedProgress(), 1.0);
    EXPECT_TRUE(view->hasOnlySecureContent());
    EXPECT_EQ(KVBrandPages::visits(server(), "title.html"), 1);
    // One main-frame page asks the action policy once; a redirect or a subframe would add to the
    // count.
    ASSERT_EQ(navigation_->actions.size(), 1u);
    EXPECT_EQ(navigation_->actions[0]->request().URL()->absoluteString(), page("title.html"));
    ASSERT_NE(navigation_->actions[0]->targetFrame(), nullptr);
    EXPECT_TRUE(navigation_->actions[0]->targetFrame()->isMainFrame());
}

TEST_F(WebViewLoadingTest, HTTPErrorPagesFinishAndTheResponseCarriesTheirStatus) {
    auto view = makeWebView();
    for (const auto& [name, status, title] : std::vector<std::tuple<std::string, long, std::string>>{
             {"missing.html", 404, "Not Found"}, {"error.html", 500, "Server Error"}}) {
        ASSERT_TRUE(load(view, page(name))) << name;
        // A 404 or 500 is still a delivered page, so the navigation finishes; the status has to be
        // read from the response.
        EXPECT_EQ(navigation_->events, (std::vector<std::string>{"start", "commit", "finish"})) << name;
        EXPECT_EQ(view->title(), title);
        ASSERT_EQ(navigation_->responses.size(), 1u) << name;
        // The delegate gets the general response type, and the cast gives null for anything that
        // is not HTTP.
        auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(navigation_->responses[0]->response());
        ASSERT_NE(http, nullptr);
        EXPECT_EQ(http->statusCode(), status);
        EXPECT_TRUE(navigation_->responses[0]->isForMainFrame());
        // The header is looked up in lower case, and a missing one becomes an empty string that
        // fails the comparison.
        EXPECT_EQ(http->valueForHTTPHeaderField("content-type").value_or(""), "text/html;charset=UTF-8");
    }
}

TEST_F(WebViewLoadingTest, ARefusedConnectionFailsProvisionally) {
    auto view = makeWebView();
    // Nothing listens on this port, so the connection is refused before any certificate could
    // matter.
    const std::string url = "https://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/h5/pages/title.html";
    ASSERT_TRUE(load(view, url));
    // The failure comes before a commit, so it is reported as provisional, and nothing follows it.
    EXPECT_EQ(navigation_->events,
              (std::vector<std::string>{"start", "failProvisional NSURLErrorDomain " + std::to_string(NSURLErrorCannotConnectToHost)}));
    EXPECT_EQ(std::any_cast<std::string>(navigation_->errors[0]->userInfo.at(NSURLErrorFailingURLStringErrorKey)), url);
}

TEST_F(WebViewLoadingTest, AServerWithAnotherCertificateIsRefused) {
    KVLocalServer::Options options;
    // This server presents a certificate that is not in the trust list from SetUp, although its
    // host is.
    options.certificatePath = KVTestOtherCertificatePEM;
    options.privateKeyPath = KVTestOtherPrivateKey;
    KVLocalServer other(options);
    ASSERT_TRUE(other.start());
    KVBrandPages::install(other);
    auto view = makeWebView();
    ASSERT_TRUE(load(view, KVBrandPages::pageURL(other, "title.html")));
    ASSERT_EQ(navigation_->errors.size(), 1u);
    EXPECT_EQ(navigation_->events.front(), "start");
    EXPECT_EQ(navigation_->errors[0]->domain, NSURLErrorDomain);
    EXPECT_EQ(navigation_->errors[0]->code, NSURLErrorServerCertificateUntrusted);
    // The refusal happens in the TLS handshake, before an HTTP request is sent, so the page's
    // counter stays at zero.
    EXPECT_EQ(KVBrandPages::visits(other, "title.html"), 0) << "no request reaches an untrusted server";

    // Without the app's trust the local server's own certificate is refused too.
    WKWebsiteDataStore::kvSetTrustedCertificates({}, {});
    auto separate = std::make_shared<WKWebViewConfiguration>();
    // The second view gets a non-persistent store of its own, so it does not share the first
    // view's session data.
    separate->setWebsiteDataStore(WKWebsiteDataStore::nonPersistentDataStore());
    auto untrusting = makeWebView(separate);
    ASSERT_TRUE(load(untrusting, page("title.html")));
    // load() emptied the recorder, so this single error belongs to the second view.
    ASSERT_EQ(navigation_->errors.size(), 1u);
    EXPECT_EQ(navigation_->errors[0]->code, NSURLErrorServerCertificateUntrusted);
}

TEST_F(WebViewLoadingTest, PolicyAnswersStopLoads) {
    auto view = makeWebView();
    // A cancelled action: nothing is asked of the server and nothing starts.
    navigation_->actionPolicy = [](const WKNavigationAction& action) {
        return action.request().URL()->absoluteString().find("title") != std::string::npos ? WKNavigationActionPolicy::Cancel
                                                                                          : WKNavigationActionPolicy::Allow;
    };
    // load() would not do here: a cancelled action brings neither a finish nor a failure, so
    // ended() would stay false for the full 20 seconds.
    navigation_->reset();
    view->loadRequest(NSURLRequest(NSURL::URLWithString(page("title.html"))));
    KVTestDriver::runUntil([&] { return !navigation_->actions.empty(); }, 20);
    // The policy question has been answered by now; settling gives a start event or a request time
    // to appear if the cancel did not hold.
    settlePage(view);
    EXPECT_EQ(navigation_->actions.size(), 1u);
    EXPECT_TRUE(navigation_->events.empty()) << ::testing::PrintToString(navigation_->events);
    EXPECT_EQ(KVBrandPages::visits(server(), "title.html"), 0);

    // A cancelled response: the request went out, the page never shows.
    navigation_->actionPolicy = nullptr;
    // The action policy was emptied just before, which means Allow again, so this load gets as far
    // as the response question.
    navigation_->responsePolicy = [](const WKNavigationResponse&) { return WKNavigationResponsePolicy::Cancel; };
    ASSERT_TRUE(load(view, page("blank.html")));
    // The response is refused after the start but before the commit, hence a provisional failure.
    EXPECT_EQ(navigation_->events, (std::vector<std::string>{"start", "failProvisional WebKitErrorDomain 102"}));
    EXPECT_EQ(KVBrandPages::visits(server(), "blank.html"), 1);
}

TEST_F(WebViewLoadingTest, AnEndlessPageLoadsUntilStopped) {
    auto view = makeWebView();
    navigation_->reset();
    view->loadRequest(NSURLRequest(NSURL::URLWithString(page("endless.html"))));
    // Waits for the commit instead of the end, because this page does not finish on its own.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return !navigation_->events.empty() && navigation_->events.back() == "commit"; }, 20))
        << ::testing::PrintToString(navigation_->events);
    settlePage(view);
    EXPECT_TRUE(view->isLoading());
    EXPECT_LT(view->estimatedProgress(), 1.0);
    EXPECT_FALSE(navigation_->ended());

    view->stopLoading();
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return navigation_->ended(); }, 20));
    // The page had been committed, so the stop is reported as "fail" and not as "failProvisional".
    EXPECT_EQ(navigation_->events.back(), "fail NSURLErrorDomain " + std::to_string(NSURLErrorCancelled));
    // The loading state may drop a little after the callback, so it is waited for and not read at
    // once.
    EXPECT_TRUE(KVTestDriver::runUntil([&] { return !view->isLoading(); }, 5));
}

TEST_F(WebViewLoadingTest, HistoryGoesBackAndForward) {
    auto view = makeWebView();
    EXPECT_FALSE(view->canGoBack());
    // With no history there is nowhere to go, and goBack returns null instead of a navigation.
    EXPECT_EQ(view->goBack(), nullptr);
    ASSERT_TRUE(load(view, page("title.html")));
    ASSERT_TRUE(load(view, page("blank.html")));
    EXPECT_TRUE(view->canGoBack());
    EXPECT_FALSE(view->canGoForward());
    // Fetched once and read again after going back, so the list has to follow the view and not be
    // a snapshot.
    auto list = view->backForwardList();
    ASSERT_NE(list->backItem(), nullptr);
    EXPECT_EQ(list->backItem()->URL()->absoluteString(), page("title.html"));
    EXPECT_EQ(list->backItem()->title(), "Korvane Pages");
    EXPECT_EQ(list->currentItem()->URL()->absoluteString(), page("blank.html"));
    // Two loads leave one entry behind the current page; the empty state before the first load
    // does not count.
    EXPECT_EQ(list->backList().size(), 1u);

    // goBack does not go through load(), so the finish of blank.html has to be cleared by hand
    // before the wait.
    navigation_->reset();
    ASSERT_NE(view->goBack(), nullptr);
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return navigation_->ended(); }, 20));
    EXPECT_EQ(view->URL()->absoluteString(), page("title.html"));
    EXPECT_TRUE(view->canGoForward());
    EXPECT_EQ(list->forwardItem()->URL()->absoluteString(), page("blank.html"));
    ASSERT_FALSE(navigation_->actions.empty());
    EXPECT_EQ(navigation_->actions[0]->navigationType(), WKNavigationType::BackForward);
}

TEST_F(WebViewLoadingTest, ObserversHearEachStateChangeWithItsOldAndNewValue) {
    auto view = makeWebView();
    struct Change {
        std::string key;
        // The values are held as any because their type depends on the key: double for
        // estimatedProgress, string for title, bool for loading, and a shared NSURL pointer for
        // URL.
        std::any oldValue, newValue;
    };
    std::vector<Change> changes;
    std::vector<NSObject::ObservationToken> tokens;
    for (const char* key : {"estimatedProgress", "title", "loading", "URL", "canGoBack", "canGoForward"}) {
        // The observers write into a local vector, while the fixture keeps the view alive beyond
        // this test. That is why the tokens are kept and removed at the end.
        tokens.push_back(view->addObserverForKeyPath(key, [&changes](NSObject&, const objc::KeyValueChange& change) {
            changes.push_back({change.keyPath, change.oldValue, change.newValue});
        }));
    }
    // Filters the changes recorded so far for one key, in order of arrival. It builds a new copy
    // on each call, so a wait that calls it sees later changes.
    auto of = [&](const std::string& key) {
        std::vector<Change> picked;
        for (const auto& c : changes) {
            if (c.key == key) picked.push_back(c);
        }
        return picked;
    };

    ASSERT_TRUE(load(view, page("title.html")));
    // Whatever the engine still tells after the finish.
    KVTestDriver::runUntil([&] { return !of("loading").empty() && !std::any_cast<bool>(of("loading").back().newValue); }, 5);
    const auto progress = of("estimatedProgress");
    ASSERT_GE(progress.size(), 2u) << "progress moves during the load, not only at its end";
    for (const auto& c : progress) {
        EXPECT_NE(std::any_cast<double>(c.oldValue), std::any_cast<double>(c.newValue)) << "only real changes";
    }
    EXPECT_DOUBLE_EQ(std::any_cast<double>(progress.back().newValue), 1.0);
    const auto titles = of("title");
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(std::any_cast<std::string>(titles.back().newValue), "Korvane Pages");
    const auto urls = of("URL");
    // One load changes the URL once, from null straight to the page's address.
    ASSERT_EQ(urls.size(), 1u);
    // The any holds a null pointer of the NSURL type; an empty any would make the cast throw.
    EXPECT_EQ(std::any_cast<std::shared_ptr<NSURL>>(urls[0].oldValue), nullptr);
    EXPECT_EQ(std::any_cast<std::shared_ptr<NSURL>>(urls[0].newValue)->absoluteString(), page("title.html"));
    const auto loading = of("loading");
    // Exactly two changes are expected, to true and then to false, so a flicker in between would
    // fail.
    ASSERT_EQ(loading.size(), 2u);
    EXPECT_TRUE(std::any_cast<bool>(loading[0].newValue));
    EXPECT_FALSE(std::any_cast<bool>(loading[1].newValue));
    EXPECT_TRUE(of("canGoBack").empty()) << "one page has no history";

    // A second page makes history; going back offers forward.
    ASSERT_TRUE(load(view, page("blank.html")));
    // The history flag may change after the finish has been reported, so it gets a wait of its
    // own.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return !of("canGoBack").empty(); }, 5));
    EXPECT_TRUE(std::any_cast<bool>(of("canGoBack").back().newValue));
    navigation_->reset();
    view->goBack();
    // Both conditions are needed, as the end of the navigation and the forward flag may come in
    // either order.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return navigation_->ended() && !of("canGoForward").empty(); }, 20));
    EXPECT_FALSE(std::any_cast<bool>(of("canGoForward").back().oldValue));
    EXPECT_TRUE(std::any_cast<bool>(of("canGoForward").back().newValue));
    EXPECT_EQ(std::any_cast<std::shared_ptr<NSURL>>(of("URL").back().newValue)->absoluteString(), page("title.html"));

    for (auto token : tokens) view->removeObserver(token);
    // Cleared after the removal, so anything found below could only come from an observer that is
    // still attached.
    changes.clear();
    ASSERT_TRUE(load(view, page("blank.html")));
    EXPECT_TRUE(changes.empty()) << "removed observers hear nothing";
}

namespace {

// Counts how often the main loop sleeps in the engine's event loop.
class CountingEventSource : public RunLoopEventSource {
public:
    // Wraps the engine's event source and hands each call on, so the engine keeps working while
    // the sleeps are measured.
    explicit CountingEventSource(std::shared_ptr<RunLoopEventSource> inner) : inner_(std::move(inner)) {}
    bool dispatchPending() override { return inner_->dispatchPending(); }
    void wait(double seconds) override {
        // Counted before the inner wait, and longest takes the length asked for, so an early
        // wake-up does not shorten the figure.
        ++waits;
        longest = std::max(longest, seconds);
        inner_->wait(seconds);
    }
    void wake() override { inner_->wake(); }
    int waits = 0;
    double longest = 0;  // the longest sleep the loop asked for

private:
    std::shared_ptr<RunLoopEventSource> inner_;
};

}  // namespace

TEST_F(WebViewLoadingTest, AnIdleMainLoopSleepsUntilATimerOrTheEngineHasWork) {
    auto view = makeWebView();
    ASSERT_TRUE(load(view, page("title.html")));
    // Sleeping is what is measured here, so the clock has to be the real one; the switch comes
    // after the page has loaded.
    KVClock::useRealClock();
    auto engine = RunLoop::main().eventSource();
    ASSERT_TRUE(engine) << "the engine drives its events through the main loop";
    // The page's own work after its load is not part of the idle second.
    RunLoop::main().runFor(0.3);
    auto counting = std::make_shared<CountingEventSource>(engine);
    RunLoop::main().setEventSource(counting);
    // Minus one stands for a timer that never fired, which then fails the lower bound below.
    double firedAfter = -1;
    const double start = KVClock::monotonicNow();
    // The delay is in nanoseconds: 400,000,000 is 0.4 s. The loop runs for a full second, so the
    // block fires while the locals it refers to still exist.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 400'000'000), dispatch_get_main_queue(),
                   [&] { firedAfter = KVClock::monotonicNow() - start; });
    RunLoop::main().runFor(1.0);
    // The engine's own source goes back in, since the main loop outlives this test and the counter
    // is meant for this one second.
    RunLoop::main().setEventSource(engine);
    // Allows 10 ms less than the 0.4 s asked for, and up to 0.2 s more.
    EXPECT_GE(firedAfter, 0.39) << "timers still fire, on time";
    EXPECT_LT(firedAfter, 0.6);
    // An idle loop asks to sleep until its timer is due (0.4 s away), then
    // until the end, instead of in slices of 50 ms (20 waits in the second).
    // The engine's own events may still wake it early on a loaded machine,
    // so the count is bounded loosely and the length of the sleep decides.
    EXPECT_GT(counting->longest, 0.3);
    EXPECT_LT(counting->waits, 20);
}

// What a page shares with the app: cookies and the user agent on its
// requests, its pixels, pages the app serves itself, and its script panels.
#include <algorithm>

#include "WebKitTestSupport.h"

#include "Net/NSURLResponse.h"
#include "UIKit/KVViewRenderer.h"
#include "UIKit/UIScreen.h"
#include "WebKit/WKURLSchemeTask.h"

using namespace kvtest;

namespace {

class WebViewPageTest : public WebViewTest {
protected:
    // Reads what the server received, not what the view reports. The newest request for the page
    // wins, so after two loads of title.html the second one's header is returned. A page never
    // asked for gives "<no request>", which fails a comparison with a readable text and keeps
    // back() off an empty list.
    std::string lastHeader(const std::string& page, const std::string& name) {
        auto requests = server().requests(KVServerHost::H5, "/h5/pages/" + page);
        return requests.empty() ? "<no request>" : requests.back().header(name);
    }
};

// The path "/" makes the cookie match every page of its host. Deleting goes by name, domain and
// path, so a test may pass an empty value here to name a cookie it wants removed.
NSHTTPCookie cookie(const std::string& name, const std::string& value, const std::string& domain) {
    return *NSHTTPCookie::cookieWithProperties(
        {{NSHTTPCookieName, name}, {NSHTTPCookieValue, value}, {NSHTTPCookieDomain, domain}, {NSHTTPCookiePath, "/"}});
}

// Turns a call with a completion into a blocking step: the call gets a function that sets a flag,
// and the run loop turns until the flag is set or 10 seconds pass. The ASSERT leaves only this
// function, so after a timeout the calling test is marked failed but goes on.
void waitFor(const std::function<void(std::function<void()>)>& call) {
    bool done = false;
    call([&] { done = true; });
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return done; }, 10));
}

// EXPECT is used because ASSERT needs a function returning void. If the store doesn't answer in
// time the failure is recorded and the list comes back empty.
std::vector<NSHTTPCookie> allCookies(const std::shared_ptr<WKHTTPCookieStore>& store) {
    std::vector<NSHTTPCookie> result;
    bool done = false;
    store->getAllCookies([&](const std::vector<NSHTTPCookie>& cookies) {
        result = cookies;
        done = true;
    });
    EXPECT_TRUE(KVTestDriver::runUntil([&] { return done; }, 10));
    return result;
}

}  // namespace

TEST_F(WebViewPageTest, StoreCookiesGoOnlyToTheirHost) {
    auto configuration = std::make_shared<WKWebViewConfiguration>();
    configuration->setWebsiteDataStore(WKWebsiteDataStore::nonPersistentDataStore());
    auto store = configuration->websiteDataStore()->httpCookieStore();
    // Written out without waitFor, because the flag has to be looked at between the call and the
    // first turn of the run loop.
    bool answered = false;
    store->setCookie(cookie("QV-Token-Wap", "token-1", "127.0.0.1"), [&] { answered = true; });
    EXPECT_FALSE(answered) << "the store answers later, never inside the call";
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return answered; }, 10));
    waitFor([&](std::function<void()> done) { store->setCookie(cookie("elsewhere", "x", "localhost"), done); });

    // Both cookies are confirmed as stored before the first load, so that load's request already
    // has to choose between them.
    auto view = makeWebView(configuration);
    ASSERT_TRUE(load(view, page("title.html")));
    EXPECT_EQ(lastHeader("title.html", "Cookie"), "QV-Token-Wap=token-1");
    // The same server under another name gets only that name's cookie.
    const std::string other = "https://localhost:" + std::to_string(server().port(KVServerHost::H5)) + "/h5/pages/blank.html";
    ASSERT_TRUE(load(view, other));
    // load is also true for a navigation that ended in failure, as the custom scheme test below
    // relies on, so the finish is checked separately.
    ASSERT_EQ(navigation_->events.back(), "finish");
    EXPECT_EQ(lastHeader("blank.html", "Cookie"), "elsewhere=x");

    // Cookies the page sets are in the store; deleted ones are gone from
    // the store and from the next request.
    ASSERT_TRUE(load(view, page("title.html")));
    evaluate(view, "document.cookie = 'fromPage=1; path=/'");
    // The page's cookie reaches the store from the engine's network side a
    // moment after the script ran: ask until it is there (or 10 s passed).
    std::set<std::string> names;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        names.clear();
        // Joining name and domain makes a cookie kept under the wrong host show up as a
        // difference, and the set makes the store's order irrelevant.
        for (const auto& c : allCookies(store)) names.insert(c.name() + "@" + c.domain());
        if (names.count("fromPage@127.0.0.1") || std::chrono::steady_clock::now() > deadline) break;
        // The condition is never true, so this just turns the run loop for 0.05 seconds between
        // two questions to the store.
        KVTestDriver::runUntil([] { return false; }, 0.05);
    }
    // The loop above also ends quietly at its deadline; this comparison is what reports a cookie
    // that didn't arrive.
    EXPECT_EQ(names, (std::set<std::string>{"QV-Token-Wap@127.0.0.1", "elsewhere@localhost", "fromPage@127.0.0.1"}));
    waitFor([&](std::function<void()> done) { store->deleteCookie(cookie("QV-Token-Wap", "", "127.0.0.1"), done); });
    ASSERT_TRUE(load(view, page("title.html")));
    // The exact match shows two things at once: the deleted token is gone, and the localhost
    // cookie still isn't sent to 127.0.0.1.
    EXPECT_EQ(lastHeader("title.html", "Cookie"), "fromPage=1");

    // Another store shares nothing with this one.
    auto separate = std::make_shared<WKWebViewConfiguration>();
    separate->setWebsiteDataStore(WKWebsiteDataStore::nonPersistentDataStore());
    // The first store still holds two cookies at this point, elsewhere and fromPage, so an empty
    // answer means the two stores are really apart.
    EXPECT_TRUE(allCookies(separate->websiteDataStore()->httpCookieStore()).empty());
}

TEST_F(WebViewPageTest, TheUserAgentReachesTheServerAndThePage) {
    auto configuration = std::make_shared<WKWebViewConfiguration>();
    configuration->setApplicationNameForUserAgent("KorvaneApp");
    auto view = makeWebView(configuration);
    ASSERT_TRUE(load(view, page("title.html")));
    // Kept as the baseline for the end of the test, so that no engine version has to be written
    // into an expected string.
    const std::string standard = lastHeader("title.html", "User-Agent");
    EXPECT_NE(standard.find("Mozilla/5.0"), std::string::npos) << standard;
    EXPECT_NE(standard.find("KorvaneApp"), std::string::npos) << standard;

    view->setCustomUserAgent("KorvaneTest/1.0 zuderezado/3.2.1");
    ASSERT_TRUE(load(view, page("title.html")));
    // Equality, not a search: the custom string replaces the whole header, including the
    // application name set on the configuration.
    EXPECT_EQ(lastHeader("title.html", "User-Agent"), "KorvaneTest/1.0 zuderezado/3.2.1");
    EXPECT_EQ(evaluate(view, "navigator.userAgent").value, "KorvaneTest/1.0 zuderezado/3.2.1");

    // Clearing the custom agent has to bring back the baseline exactly, with the application name
    // in it.
    view->setCustomUserAgent(std::nullopt);
    ASSERT_TRUE(load(view, page("title.html")));
    EXPECT_EQ(lastHeader("title.html", "User-Agent"), standard);
}

// Cookies can come from two sources here, the request's own Cookie field and the store, and the
// server has to see both in one header.
TEST_F(WebViewPageTest, ARequestsHeaderFieldsReachTheServerBesideTheStoresCookies) {
    auto configuration = std::make_shared<WKWebViewConfiguration>();
    configuration->setWebsiteDataStore(WKWebsiteDataStore::nonPersistentDataStore());
    waitFor([&](std::function<void()> done) {
        configuration->websiteDataStore()->httpCookieStore()->setCookie(cookie("stored", "1", "127.0.0.1"), done);
    });
    auto view = makeWebView(configuration);
    NSMutableURLRequest request(NSURL::URLWithString(page("title.html")));
    request.setValue("QV-Token-Wap=t-1;QV-Device-ID-Wap=d-1", "Cookie");
    request.setValue("korvane", "X-Korvane-Test");
    // The view is driven by loadRequest directly, so the recorded events are cleared by hand;
    // otherwise ended() could speak of an earlier navigation.
    navigation_->reset();
    view->loadRequest(request);
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return navigation_->ended(); }, 20));
    ASSERT_EQ(navigation_->events.back(), "finish");
    EXPECT_EQ(lastHeader("title.html", "X-Korvane-Test"), "korvane");
    const std::string sent = lastHeader("title.html", "Cookie");
    // Each pair is searched for separately, because neither the order in which the two sources are
    // merged nor the spacing after the semicolons matters.
    EXPECT_NE(sent.find("QV-Token-Wap=t-1"), std::string::npos) << sent;
    EXPECT_NE(sent.find("QV-Device-ID-Wap=d-1"), std::string::npos) << sent;
    EXPECT_NE(sent.find("stored=1"), std::string::npos) << sent;
    // Taken from a request to an https page, the cookies stay https-only in the store.
    bool found = false;
    for (const auto& kept : allCookies(configuration->websiteDataStore()->httpCookieStore())) {
        if (kept.name() != "QV-Token-Wap") continue;
        found = true;
        EXPECT_TRUE(kept.isSecure());
    }
    // Without this check a store that never received the cookie would pass, since the loop would
    // have compared nothing.
    EXPECT_TRUE(found);
}

TEST_F(WebViewPageTest, ALoadWaitingOnItsCookiesIsReplacedByAnyLaterNavigationCall) {
    // Each case: the pages loaded first, the call made while the load of
    // red.html still waits for its cookies to be stored, and the page the
    // view should end on.
    struct Case {
        const char* call;
        std::vector<std::string> before;
        std::string endsOn;
    };
    // For goBack two pages are loaded first: blank.html is then current and title.html is one step
    // behind it. In the other two cases title.html is the current page and has to stay so.
    for (const auto& c : std::vector<Case>{{"stopLoading", {"title.html"}, "title.html"},
                                           {"reload", {"title.html"}, "title.html"},
                                           {"goBack", {"title.html", "blank.html"}, "title.html"}}) {
        SCOPED_TRACE(c.call);
        // Each case needs a fresh store. A "pending" cookie left from the case before would end
        // the wait for it at once, before this case's load had its turn.
        auto configuration = std::make_shared<WKWebViewConfiguration>();
        configuration->setWebsiteDataStore(WKWebsiteDataStore::nonPersistentDataStore());
        auto view = makeWebView(configuration);
        for (const auto& name : c.before) ASSERT_TRUE(load(view, page(name)));

        NSMutableURLRequest request(NSURL::URLWithString(page("red.html")));
        request.setValue(std::string("pending=1"), "Cookie");
        // The same server counts visits through all cases, so the number is compared with its
        // value just before the call and not with zero.
        const int visited = KVBrandPages::visits(server(), "red.html");
        navigation_->reset();
        // A navigation is returned at once, although the request itself is still waiting for its
        // cookie.
        ASSERT_NE(view->loadRequest(request), nullptr);
        // As a std::string the comparisons below look at the text; two const char pointers would
        // be compared by address.
        const std::string call = c.call;
        if (call == "stopLoading") {
            view->stopLoading();
        } else {
            ASSERT_NE(call == "reload" ? view->reload() : view->goBack(), nullptr);
            // Only reload and goBack start a navigation of their own that has to end; stopLoading
            // leaves nothing to wait for.
            ASSERT_TRUE(KVTestDriver::runUntil([&] { return navigation_->ended(); }, 20));
        }
        // Once the store holds the cookie the waiting load has had its turn.
        ASSERT_TRUE(KVTestDriver::runUntil(
            [&] {
                // Every pass asks the store anew, and allCookies turns the run loop itself while
                // it waits for the answer.
                for (const auto& kept : allCookies(configuration->websiteDataStore()->httpCookieStore())) {
                    if (kept.name() == "pending") return true;
                }
                return false;
            },
            10));
        // A load the waiting callback had started reached the engine before
        // the marker, and its navigation question comes back before the
        // marker's answer; such a load is followed until its request is counted.
        settlePage(view);
        const bool redAsked = std::any_of(navigation_->actions.begin(), navigation_->actions.end(), [&](const auto& action) {
            // An action's request may have no URL, so it is tested before its text is read.
            return action->request().URL() && action->request().URL()->absoluteString() == page("red.html");
        });
        if (redAsked) {
            // The result is ignored on purpose, as the comparison below decides. The wait only
            // gives a request already on its way time to be counted; without it a late one would
            // go unnoticed.
            KVTestDriver::runUntil([&] { return KVBrandPages::visits(server(), "red.html") != visited; }, 20);
        }
        EXPECT_EQ(KVBrandPages::visits(server(), "red.html"), visited) << "the replaced load still went out";
        ASSERT_NE(view->URL(), nullptr);
        EXPECT_EQ(view->URL()->absoluteString(), page(c.endsOn));
    }
}

TEST_F(WebViewPageTest, ASnapshotHasThePagesPixels) {
    auto view = makeWebView();
    // Waits for the answer and returns the image, treating any error as a failure. That is why the
    // view with no size at the end doesn't use it.
    auto snapshot = [&](const std::shared_ptr<WKSnapshotConfiguration>& configuration) {
        std::shared_ptr<UIImage> image;
        NSErrorPtr error;
        bool done = false;
        view->takeSnapshotWithConfiguration(configuration, [&](const std::shared_ptr<UIImage>& i, const NSErrorPtr& e) {
            image = i;
            error = e;
            done = true;
        });
        EXPECT_TRUE(KVTestDriver::runUntil([&] { return done; }, 20));
        EXPECT_EQ(error, nullptr);
        return image;
    };
    // The page is drawn at the screen's scale, as sharp as the phone shows it.
    const int scale = static_cast<int>(UIScreen::mainScreen()->scale());
    // At scale 1 points and pixels are the same number, and the size checks below couldn't tell
    // one from the other.
    ASSERT_GT(scale, 1) << "the test profile should be a high-density screen";
    ASSERT_TRUE(load(view, page("red.html")));
    // With no configuration the whole view is taken: 320 by 480 points, which at scale 3 is 960 by
    // 1440 pixels.
    auto red = snapshot(nullptr);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->pixelWidth(), 320 * scale);
    EXPECT_EQ(red->pixelHeight(), 480 * scale);
    EXPECT_EQ(red->scale(), scale);
    EXPECT_EQ(red->size().width, 320);
    // The last column and row. At scale 3 they are 959 and 1439, so checking both corners and the
    // middle catches a picture drawn too small or shifted.
    const size_t right = 320 * scale - 1, bottom = 480 * scale - 1;
    for (auto [x, y] : std::vector<std::pair<size_t, size_t>>{{0, 0}, {right / 2, bottom / 2}, {right, bottom}}) {
        const KVRGBA p = red->CGImage()->pixelAt(x, y);
        EXPECT_EQ(std::make_tuple(int(p.r), int(p.g), int(p.b), int(p.a)), std::make_tuple(255, 0, 0, 255)) << x << "," << y;
    }

    ASSERT_TRUE(load(view, page("blank.html")));
    auto config = std::make_shared<WKSnapshotConfiguration>();
    config->setRect(CGRectMake(10, 20, 100, 50));
    // The rect is 100 points wide and the picture 50, a factor of one half, so the height of 50
    // becomes 25. At scale 3 that is 150 by 75 pixels.
    config->setSnapshotWidth(50);
    auto white = snapshot(config);
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white->size().width, 50) << "the snapshot width is in points";
    EXPECT_EQ(white->size().height, 25);
    EXPECT_EQ(white->pixelWidth(), 50 * scale);
    // pixelAt counts pixels, not points. The picture is at least 100 by 50 pixels for any scale
    // above 1, so this place is inside it.
    const KVRGBA p = white->CGImage()->pixelAt(25, 12);
    EXPECT_EQ(std::make_tuple(int(p.r), int(p.g), int(p.b)), std::make_tuple(255, 255, 255));

    // A view with no size draws nothing and says so.
    auto empty = std::make_shared<WKWebView>();
    bool done = false;
    NSErrorPtr error;
    empty->takeSnapshotWithConfiguration(nullptr, [&](const std::shared_ptr<UIImage>& i, const NSErrorPtr& e) {
        EXPECT_EQ(i, nullptr);
        error = e;
        done = true;
    });
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return done; }, 10));
    EXPECT_NE(error, nullptr);
}

// The engine draws offscreen: a screen picture shows the page through the
// paint the view keeps, where the view stands, and follows each new page.
TEST_F(WebViewPageTest, TheScreenShowsThePageAsLastPainted) {
    // The green holder is larger than the web view and shows wherever the view doesn't draw. The
    // view covers x from 40 to 360 and y from 60 to 540.
    auto holder = std::make_shared<UIView>(CGRectMake(0, 0, 400, 600));
    holder->setBackgroundColor(UIColor::greenColor());
    auto view = makeWebView();
    view->setFrame(CGRectMake(40, 60, 320, 480));
    holder->addSubview(view);
    // Each call draws the whole holder again, so it sees the view's newest paint. At scale 1 a
    // point is one pixel.
    auto pixel = [&](CGFloat x, CGFloat y) {
        const KVRGBA p = KVRenderViewToContext(holder, 1)->pixelAtPoint(CGPointMake(x, y));
        return std::make_tuple(int(p.r), int(p.g), int(p.b));
    };
    EXPECT_EQ(view->kvLastPaint(), nullptr);
    EXPECT_EQ(pixel(200, 300), std::make_tuple(0, 255, 0)) << "nothing painted yet: what is behind shows";

    ASSERT_TRUE(load(view, page("red.html")));
    // The end of a load and the paint that follows it are separate events, so the pixels are read
    // only once a paint has been counted.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return view->kvPaintCount() > 0; }, 20));
    // One point inside the view's corners and one in its middle: 41 is 40 + 1, and 359 is 40 + 320
    // - 1.
    for (const auto& [x, y] : std::vector<std::pair<CGFloat, CGFloat>>{{41, 61}, {200, 300}, {359, 539}})
        EXPECT_EQ(pixel(x, y), std::make_tuple(255, 0, 0)) << x << "," << y;
    // This point would turn red if the page were drawn at the holder's origin and not at the
    // view's frame.
    EXPECT_EQ(pixel(20, 30), std::make_tuple(0, 255, 0));
    EXPECT_EQ(pixel(380, 580), std::make_tuple(0, 255, 0));

    // Taken before the next load, so that the wait below can't be satisfied by the red page's
    // paint.
    const uint64_t painted = view->kvPaintCount();
    ASSERT_TRUE(load(view, page("blank.html")));
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return view->kvPaintCount() > painted; }, 20));
    EXPECT_EQ(pixel(200, 300), std::make_tuple(255, 255, 255));

    // Asked for, a paint comes with its answer.
    bool repainted = false;
    view->kvRepaint([&] { repainted = true; });
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return repainted; }, 20));
    // The blank page added at least one paint and the request at least one more. Starting from 3,
    // the count has to reach 5 or higher.
    EXPECT_GT(view->kvPaintCount(), painted + 1);
    EXPECT_TRUE(KVRenderViewToPNG(holder, (pictureDir("WebKit") / "last-paint.png").string(), 1));
}

namespace {

// Serves "kvapp://" pages from a table; a page named "hold" is kept
// unanswered until the test answers it or the view stops it.
class PageSchemeHandler : public WKURLSchemeHandler {
public:
    std::map<std::string, std::string> pages;
    std::vector<std::string> started;
    // The tasks are kept as shared pointers so that a test can answer a held one later and check
    // that the stopped one is the same object.
    std::vector<std::shared_ptr<WKURLSchemeTask>> held, stopped;

    void webViewStartURLSchemeTask(WKWebView*, const std::shared_ptr<WKURLSchemeTask>& task) override {
        const auto url = task->request().URL();
        started.push_back(url->absoluteString());
        const std::string name = url->host() + url->path();
        if (name == "pages/hold") {
            held.push_back(task);
            return;
        }
        auto it = pages.find(name);
        if (it == pages.end()) {
            // The failure comes before any response, so the view sees it as a provisional one,
            // with no commit.
            task->didFailWithError(KVURLError(NSURLErrorResourceUnavailable, url));
            return;
        }
        // The order matters: the response first, with the length in bytes, then the data, then the
        // finish.
        task->didReceiveResponse(std::make_shared<NSURLResponse>(url, "text/html", it->second.size(), "utf-8"));
        task->didReceiveData(NSData(it->second.begin(), it->second.end()));
        task->didFinish();
        task->didFinish();  // a second end is ignored
    }
    void webViewStopURLSchemeTask(WKWebView*, const std::shared_ptr<WKURLSchemeTask>& task) override {
        stopped.push_back(task);
    }
};

}  // namespace

TEST_F(WebViewPageTest, ACustomSchemeHandlerServesPages) {
    auto handler = std::make_shared<PageSchemeHandler>();
    // The script adds the scheme to the title, which shows both that scripts run in such a page
    // and that it keeps its own address.
    handler->pages["pages/index"] = "<html><head><title>App Page</title></head><body>"
                                    "<script>document.title += ' ' + location.protocol;</script></body></html>";
    auto configuration = std::make_shared<WKWebViewConfiguration>();
    EXPECT_FALSE(configuration->setURLSchemeHandler(handler, "https")) << "the engine's own schemes stay its own";
    ASSERT_TRUE(configuration->setURLSchemeHandler(handler, "kvapp"));
    auto view = makeWebView(configuration);

    ASSERT_TRUE(load(view, "kvapp://pages/index"));
    // The handler finishes each page twice, and the exact list shows that only one finish comes
    // through.
    EXPECT_EQ(navigation_->events, (std::vector<std::string>{"start", "commit", "finish"}));
    EXPECT_EQ(view->title(), "App Page kvapp:");
    EXPECT_EQ(handler->started, (std::vector<std::string>{"kvapp://pages/index"}));

    ASSERT_TRUE(load(view, "kvapp://pages/none"));
    EXPECT_EQ(navigation_->events.front(), "start");
    // rfind with position 0 tests for a prefix, since the recorded event may carry more text after
    // its name.
    EXPECT_EQ(navigation_->events.back().rfind("failProvisional", 0), 0u) << navigation_->events.back();

    // A load the handler holds: stopping the view stops the task, and an
    // answer after that goes nowhere.
    navigation_->reset();
    // load would wait for an end that the handler holds back, so the request is made directly and
    // the test waits for the task instead.
    view->loadRequest(NSURLRequest(NSURL::URLWithString("kvapp://pages/hold")));
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return !handler->held.empty(); }, 10));
    EXPECT_TRUE(view->isLoading());
    view->stopLoading();
    // Checked without turning the run loop: the handler has to hear of the stop inside stopLoading
    // itself.
    ASSERT_EQ(handler->stopped.size(), 1u);
    EXPECT_EQ(handler->stopped[0], handler->held[0]);
    EXPECT_FALSE(handler->held[0]->kvIsActive());
    handler->held[0]->didFinish();
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return navigation_->ended(); }, 10));
    EXPECT_NE(navigation_->events.back(), "finish");
}

namespace {

class RecordingUIDelegate : public WKUIDelegate {
public:
    std::vector<std::string> panels;
    // Read when the confirm panel is shown and copied into the later answer, so changing it
    // afterwards doesn't affect a panel already waiting.
    bool confirmAnswer = true;
    void webViewRunJavaScriptAlertPanelWithMessage(WKWebView*, const std::string& message,
                                                   const std::shared_ptr<WKFrameInfo>& frame,
                                                   std::function<void()> completion) override {
        panels.push_back("alert " + message + " from " + frame->securityOrigin()->host());
        completion();
    }
    void webViewRunJavaScriptConfirmPanelWithMessage(WKWebView*, const std::string& message,
                                                     const std::shared_ptr<WKFrameInfo>&,
                                                     std::function<void(bool)> completion) override {
        panels.push_back("confirm " + message);
        // Answered later, from the run loop, as a panel the user taps would be.
        dispatch_async(dispatch_get_main_queue(), [completion, answer = confirmAnswer] { completion(answer); });
    }
    void webViewRunJavaScriptTextInputPanelWithPrompt(WKWebView*, const std::string& prompt, const std::string& defaultText,
                                                      const std::shared_ptr<WKFrameInfo>&,
                                                      std::function<void(const std::optional<std::string>&)> completion) override {
        panels.push_back("prompt " + prompt + " [" + defaultText + "]");
        // Differs from any default text the tests pass, so a script that gets "typed" got the
        // delegate's answer.
        completion("typed");
    }
};

}  // namespace

TEST_F(WebViewPageTest, ScriptPanelsReachTheUIDelegate) {
    auto ui = std::make_shared<RecordingUIDelegate>();
    auto view = makeWebView();
    view->setUIDelegate(ui);
    ASSERT_TRUE(load(view, page("alert.html")));
    // The page writes the confirm answer into its title. That answer comes later from the run
    // loop, so the title is waited for.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return view->title() == "confirmed:true"; }, 10)) << view->title();
    EXPECT_EQ(ui->panels, (std::vector<std::string>{"alert Hello from the page from 127.0.0.1", "confirm Go on?"}));
    EXPECT_EQ(evaluate(view, "prompt('Name?', 'Li')").value, "typed");
    EXPECT_EQ(ui->panels.back(), "prompt Name? [Li]");

    // Without a UI delegate the page's panels answer as dismissed at once.
    auto quiet = makeWebView();
    ASSERT_TRUE(load(quiet, page("alert.html")));
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return quiet->title() == "confirmed:false"; }, 10)) << quiet->title();
    // A dismissed prompt gives the script null, which arrives here as a JSON null.
    EXPECT_EQ(evaluate(quiet, "prompt('Name?')").value, nullptr);
}

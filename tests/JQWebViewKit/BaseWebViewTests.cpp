// The kit's web view on real pages of the local server: the reuse page
// out of the history, the cookie header and writer, and POST through the
// post scheme.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Dispatch/RunLoop.h"
#include "JQWebViewKit/JQBaseWebView.h"
#include "JQWebViewKit/JQWKCustomProtocol.h"
#include "LocalServer/KVBrandWebServer.h"
#include "LocalServer/KVLocalServer.h"
#include "Net/NSMutableURLRequest.h"
#include "Net/NSURLSessionConfiguration.h"
#include "UIKit/KVTestDriver.h"
#include "WebKit/WKBackForwardListItem.h"
#include "WebKit/WKHTTPCookieStore.h"
#include "WebKit/WKWebsiteDataStore.h"
#include "certs/KVTestCertificates.h"
#include "support/TestSupport.h"

namespace {

// Drives a real JQBaseWebView against one local server that the whole suite shares, while each
// test gets its own view, its own counting protocol and freshly installed pages. A test starts a
// load, turns the main run loop until the view or the server shows the expected state, then
// compares the page's title or content with the requests the server recorded. Requests on the post
// and kwebkit schemes go to the registered protocol, whose session must accept the test
// certificate before a rebuilt POST can reach the server. SetUp and TearDown register and
// unregister that protocol as a pair.
class BaseWebViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new KVLocalServer();
        ASSERT_TRUE(server->start());
        const std::string der = kvtest::readFile(KVTestServerCertificateDER);
        WKWebsiteDataStore::kvSetTrustedCertificates({"127.0.0.1"}, {NSData(der.begin(), der.end())});
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        // Reset comes before install, so the pages are put on a cleared server. The tests compare
        // absolute request counts, such as none or exactly one, and would fail on requests left by
        // an earlier test.
        server->reset();
        KVBrandWeb::install(*server);
        // Rebuilt POST requests trust the brand's certificate, as the web view does.
        auto configuration = NSURLSessionConfiguration::defaultSessionConfiguration();
        const std::string der = kvtest::readFile(KVTestServerCertificateDER);
        configuration->setPinnedCertificates(std::vector<NSData>{NSData(der.begin(), der.end())});
        // The session is in place before the protocol is registered, so no scheme task can reach
        // it without the pinned certificate.
        protocol->setSession(NSURLSession::sessionWithConfiguration(configuration));
        JQBaseWebView::jq_registerProtocolWithHTTP(false, {"post", "kwebkit"}, protocol);
        webView = JQBaseWebView::webView();
        webView->setFrame(CGRectMake(0, 0, 375, 600));
    }
    // Takes the same schemes and the same protocol object as the registration in SetUp; otherwise
    // the next test's view would meet this test's protocol.
    void TearDown() override { JQBaseWebView::jq_unregisterProtocolWithHTTP(false, {"post", "kwebkit"}, protocol); }

    std::string h5(const std::string& path) const { return server->baseURL(KVServerHost::H5) + path; }
    // Runs the main run loop while it waits, so callbacks delivered there can make the condition
    // true. It returns false when the time is up, and the caller has to assert on the result.
    static bool waitFor(const std::function<bool()>& condition, double seconds = 20) {
        return RunLoop::main().runUntil(condition, seconds);
    }
    // Both parts are needed: the URL check keeps the previous page, already idle, from passing as
    // the new one, and the loading flag waits for the end. Loading the address already on show
    // could pass at once, so the tests move to a different URL each time.
    bool loaded(const std::string& url) {
        return waitFor([&] { return webView->URL() && webView->URL()->absoluteString() == url && !webView->isLoading(); });
    }

    // The kit's protocol, counting the scheme tasks it is handed.
    class CountingProtocol : public JQWKCustomProtocol {
    public:
        // Counts before handing the task on, so a task that the kit then refuses is counted too.
        // The link test relies on this to know that its link arrived.
        void webViewStartURLSchemeTask(WKWebView* view, const std::shared_ptr<WKURLSchemeTask>& task) override {
            ++started;
            JQWKCustomProtocol::webViewStartURLSchemeTask(view, task);
        }
        size_t started = 0;
    };

    // Owned by the suite: made in SetUpTestSuite, deleted in TearDownTestSuite, and valid for the
    // tests in between.
    static inline KVLocalServer* server = nullptr;
    std::shared_ptr<CountingProtocol> protocol = std::make_shared<CountingProtocol>();
    std::shared_ptr<JQBaseWebView> webView;
};

// Goes through reuse page, brand page, store page. On the brand page the entry behind is the reuse
// page, so the kit answers no; on the store page it is the brand page, so the kit answers yes.
TEST_F(BaseWebViewTest, TheReusePageIsNeverAStepBack) {
    webView->jq_loadRequestURLString(kJQReuseWebViewURL);
    ASSERT_TRUE(loaded(kJQReuseWebViewURL));
    EXPECT_TRUE(waitFor([&] { return webView->title() == "RUZidIvi-Reuse"; })) << webView->title();
    EXPECT_TRUE(server->requests().empty()) << "served without the network";

    webView->jq_loadRequestURLString(h5(KVBrandWeb::kBrandPagePath));
    ASSERT_TRUE(loaded(h5(KVBrandWeb::kBrandPagePath)));
    // The qualified call skips the kit's own answer and asks the base class, which proves that the
    // entry exists and that the kit hides it.
    EXPECT_TRUE(webView->WKWebView::canGoBack()) << "the engine has the reuse page in its list";
    EXPECT_FALSE(webView->canGoBack());

    webView->jq_loadRequestURLString(h5(KVBrandWeb::kStorePagePath));
    ASSERT_TRUE(loaded(h5(KVBrandWeb::kStorePagePath)));
    EXPECT_TRUE(webView->canGoBack()) << "an ordinary page before is a step back";
}

TEST_F(BaseWebViewTest, WrittenCookiesGoWithTheNextPageOnce) {
    int calls = 0;
    // With an empty list the completion runs before writeCookie returns, so the count is checked
    // without turning the run loop.
    writeCookie(*webView, {}, [&] { ++calls; });
    EXPECT_EQ(calls, 1) << "nothing to write: at once";

    std::vector<NSHTTPCookie> cookies;
    for (const char* name : {"c1", "c2", "c3"}) {
        cookies.push_back(*NSHTTPCookie::cookieWithProperties(
            {{NSHTTPCookieName, std::string(name)}, {NSHTTPCookieValue, std::string("v")},
             {NSHTTPCookieDomain, std::string("127.0.0.1")}, {NSHTTPCookiePath, std::string("/")}}));
    }
    // Cleared because the empty write above already counted one. With three cookies, a completion
    // for each would give 3 instead of 1.
    calls = 0;
    writeCookie(*webView, cookies, [&] { ++calls; });
    ASSERT_TRUE(waitFor([&] { return calls > 0; }));
    // A later question to the store is answered after every cookie it was
    // given: a second call would have come before this answer.
    bool answered = false;
    webView->configuration()->websiteDataStore()->httpCookieStore()->getAllCookies(
        [&](const std::vector<NSHTTPCookie>&) { answered = true; });
    ASSERT_TRUE(waitFor([&] { return answered; }));
    // Lets callbacks still queued on the main loop run before the count is checked, so a late
    // second call would show.
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, 1) << "once, when the store confirmed the last cookie";
    webView->jq_loadRequestURLString(h5(KVBrandWeb::kStorePagePath));
    ASSERT_TRUE(loaded(h5(KVBrandWeb::kStorePagePath)));
    // Takes the latest request for the page. Each pair is searched for on its own, so the order of
    // cookies in the header does not matter.
    const std::string header = server->requests(KVServerHost::H5, KVBrandWeb::kStorePagePath).back().header("Cookie");
    for (const char* name : {"c1=v", "c2=v", "c3=v"}) EXPECT_NE(header.find(name), std::string::npos) << header;
}

// The rewritten request travels as a post-scheme load, the protocol rebuilds it, and the server
// must see the method and body unchanged. The title turning into "order=42" shows that the answer
// also came back into the view.
TEST_F(BaseWebViewTest, APostRequestReachesTheServerThroughThePostScheme) {
    NSMutableURLRequest post{NSURL::URLWithString(h5(KVBrandWeb::kPostPagePath))};
    post.setHTTPMethod("POST");
    const std::string body = "order=42";
    post.setHTTPBody(NSData(body.begin(), body.end()));
    webView->jq_loadRequest(JQWKCustomProtocol::postSchemeRequest(post));
    ASSERT_TRUE(waitFor([&] { return server->requests(KVServerHost::H5, KVBrandWeb::kPostPagePath).size() == 1; }));
    ASSERT_TRUE(waitFor([&] { return webView->title() == "order=42"; }));
    const auto received = server->requests(KVServerHost::H5, KVBrandWeb::kPostPagePath).front();
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.body, body);
}

// Holds the rule that knowing a rewritten address is not enough to send its POST: the request must
// have been loaded by this very view, and each load sends it once.
TEST_F(BaseWebViewTest, APageLinkToAPostAddressNeverSendsAPostTheViewDidNotLoad) {
    NSMutableURLRequest post{NSURL::URLWithString(h5(KVBrandWeb::kPostPagePath))};
    post.setHTTPMethod("POST");
    const std::string body = "order=42";
    post.setHTTPBody(NSData(body.begin(), body.end()));
    post.setValue("member=secret", "Cookie");
    const NSURLRequest rewritten = JQWKCustomProtocol::postSchemeRequest(post);
    const std::string address = rewritten.URL()->absoluteString();
    const auto posts = [&] { return server->requests(KVServerHost::H5, KVBrandWeb::kPostPagePath).size(); };
    // A link's load ends in a failure: its address names no web scheme.
    const auto followLink = [&] {
        // Read before the script runs, so the wait ends on this link's task and not on one from an
        // earlier step. A failed ASSERT inside the lambda leaves only the lambda, not the test.
        const size_t before = protocol->started;
        // The address goes into a single-quoted script string as it is, so it must not contain a
        // quote.
        webView->evaluateJavaScript("location.href = '" + address + "'", nullptr);
        ASSERT_TRUE(waitFor([&] { return protocol->started > before; }));
        ASSERT_TRUE(waitFor([&] { return !webView->isLoading(); }));
    };

    // The link needs an ordinary page to be followed from.
    webView->jq_loadRequestURLString(h5(KVBrandWeb::kStorePagePath));
    ASSERT_TRUE(loaded(h5(KVBrandWeb::kStorePagePath)));
    // Rewritten, never loaded; then loaded by another view that is let go
    // before its load starts.
    auto other = JQBaseWebView::webView();
    other->jq_loadRequest(JQWKCustomProtocol::postSchemeRequest(post));
    other.reset();
    followLink();
    EXPECT_EQ(posts(), 0u) << "the link was sent as the rewritten POST";

    // Loaded by this view: sent once, with its body and cookie; a later link
    // to the same address is not that POST again.
    webView->jq_loadRequest(rewritten);
    // The title equals the body once the POST's answer is shown, so the count of 1 is read after
    // the load has done its work.
    ASSERT_TRUE(waitFor([&] { return webView->title() == body; }));
    ASSERT_EQ(posts(), 1u);
    const auto received = server->requests(KVServerHost::H5, KVBrandWeb::kPostPagePath).front();
    EXPECT_EQ(received.body, body);
    EXPECT_NE(received.header("Cookie").find("member=secret"), std::string::npos);
    followLink();
    // The second link started a task, as followLink waited for it, yet the count stays at 1.
    EXPECT_EQ(posts(), 1u);
}

TEST_F(BaseWebViewTest, ThePayResultPageShowsTheOrderAndItsStateFromItsAddress) {
    struct Case {
        std::string query, orderId, state;
    };
    // In the second case %3Cb%3E7%26x decodes to <b>7&x, which must appear as those characters.
    // The third has no isSuc at all and counts as unpaid.
    const Case cases[] = {
        {"isSuc=1&orderId=1024&payResultQueryTimeout=30&orderType=1", "1024", KVBrandWeb::kPaidStateText},
        // Anything but "1" is not paid; markup in the id stays text.
        {"isSuc=0&orderId=%3Cb%3E7%26x&payResultQueryTimeout=&orderType=", "<b>7&x", KVBrandWeb::kUnpaidStateText},
        {"orderId=9", "9", KVBrandWeb::kUnpaidStateText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const std::string url = h5(KVBrandWeb::kPayResultPagePath) + "?appConfig=1_1_1&" + c.query;
        webView->jq_loadRequestURLString(url);
        // Each case has its own query, so the page of the case before cannot satisfy this wait.
        ASSERT_TRUE(loaded(url));
        EXPECT_TRUE(waitFor([&] { return webView->title() == KVBrandWeb::kPayResultPageTitle; })) << webView->title();
        nlohmann::json shown;
        bool answered = false;
        webView->evaluateJavaScript(
            "[document.getElementById('orderId').textContent, document.getElementById('payState').textContent,"
            " document.querySelectorAll('b').length]",
            [&](const nlohmann::json& result, const NSErrorPtr&) {
                shown = result;
                answered = true;
            });
        ASSERT_TRUE(waitFor([&] { return answered; }));
        // The last element counts the b elements in the page; 0 proves that the decoded <b> did
        // not become markup.
        EXPECT_EQ(shown, (nlohmann::json{c.orderId, c.state, 0}));
    }
}

}  // namespace

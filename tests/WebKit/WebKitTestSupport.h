// What the web view tests share: the local server with its H5 pages (its
// certificate trusted for the loopback hosts, as the app pins it), and
// delegates that write down what the view told them.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "LocalServer/KVBrandPagesServer.h"
#include "LocalServer/KVLocalServer.h"
#include "Net/NSHTTPURLResponse.h"
#include "Net/NSMutableURLRequest.h"
#include "Net/NSURLError.h"
#include "UIKit/KVTestDriver.h"
#include "WebKit/WKNavigationAction.h"
#include "WebKit/WKNavigationResponse.h"
#include "WebKit/WKScriptMessage.h"
#include "WebKit/WKWebView.h"
#include "certs/KVTestCertificates.h"
#include "support/PageMarker.h"
#include "support/TestSupport.h"

namespace kvtest {

// Gives web view tests a local HTTPS server, recorders for navigation and script callbacks, and
// helpers that turn asynchronous calls into waits. WebViewTest starts the server, installs the
// pages and trusts the certificate read by fileBytes. Views from makeWebView share one recorder,
// navigation_, which load empties before it starts a page and then polls through ended(). Because
// of that sharing, two loads running at once would mix their events.
inline NSData fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The buffer iterators copy raw bytes without skipping whitespace, which certificate data
    // needs. A file that cannot be opened yields empty data.
    return NSData(std::istreambuf_iterator<char>(in), {});
}

// Every callback as one line: "start", "redirect", "commit", "finish",
// "failProvisional <domain> <code>", "fail <domain> <code>", "terminate".
class RecordingNavigationDelegate : public WKNavigationDelegate {
public:
    std::vector<std::string> events;
    std::vector<NSErrorPtr> errors;
    // Read inside the finish callback, so it shows the title known at that moment and not one that
    // arrives later.
    std::vector<std::string> titlesAtFinish;
    std::vector<std::shared_ptr<WKNavigationAction>> actions;
    std::vector<std::shared_ptr<WKNavigationResponse>> responses;
    // Filled at start, finish and failure but not at redirect or commit, so its indexes do not
    // line up with those of events.
    std::vector<std::shared_ptr<WKNavigation>> navigations;
    // Answers for the policy questions (allow by default).
    std::function<WKNavigationActionPolicy(const WKNavigationAction&)> actionPolicy;
    std::function<WKNavigationResponsePolicy(const WKNavigationResponse&)> responsePolicy;

    // The "fail" prefix also covers "failProvisional". A "terminate" does not count as an end, so
    // a wait on this runs to its limit if the content process dies.
    bool ended() const {
        for (const auto& e : events) {
            if (e == "finish" || e.rfind("fail", 0) == 0) return true;
        }
        return false;
    }
    // Clears the records but keeps actionPolicy and responsePolicy, so a policy stays in force
    // over later loads until a test replaces it.
    void reset() {
        events.clear();
        errors.clear();
        titlesAtFinish.clear();
        actions.clear();
        responses.clear();
        navigations.clear();
    }

    void webViewDecidePolicyForNavigationAction(WKWebView*, const std::shared_ptr<WKNavigationAction>& action,
                                                std::function<void(WKNavigationActionPolicy)> decide) override {
        actions.push_back(action);
        // The answer is given within the callback, so the engine is never left waiting; an unset
        // policy means Allow.
        decide(actionPolicy ? actionPolicy(*action) : WKNavigationActionPolicy::Allow);
    }
    void webViewDecidePolicyForNavigationResponse(WKWebView*, const std::shared_ptr<WKNavigationResponse>& response,
                                                  std::function<void(WKNavigationResponsePolicy)> decide) override {
        responses.push_back(response);
        decide(responsePolicy ? responsePolicy(*response) : WKNavigationResponsePolicy::Allow);
    }
    void webViewDidStartProvisionalNavigation(WKWebView*, const std::shared_ptr<WKNavigation>& navigation) override {
        events.push_back("start");
        navigations.push_back(navigation);
    }
    void webViewDidReceiveServerRedirectForProvisionalNavigation(WKWebView*, const std::shared_ptr<WKNavigation>&) override {
        events.push_back("redirect");
    }
    void webViewDidFailProvisionalNavigation(WKWebView*, const std::shared_ptr<WKNavigation>& navigation,
                                             const NSErrorPtr& error) override {
        events.push_back("failProvisional " + error->domain + " " + std::to_string(error->code));
        errors.push_back(error);
        navigations.push_back(navigation);
    }
    void webViewDidCommitNavigation(WKWebView*, const std::shared_ptr<WKNavigation>&) override {
        events.push_back("commit");
    }
    void webViewDidFinishNavigation(WKWebView* webView, const std::shared_ptr<WKNavigation>& navigation) override {
        events.push_back("finish");
        // The title has to be read here, since the recorder keeps no reference to the view.
        titlesAtFinish.push_back(webView->title());
        navigations.push_back(navigation);
    }
    void webViewDidFailNavigation(WKWebView*, const std::shared_ptr<WKNavigation>& navigation,
                                  const NSErrorPtr& error) override {
        events.push_back("fail " + error->domain + " " + std::to_string(error->code));
        errors.push_back(error);
        navigations.push_back(navigation);
    }
    void webViewWebContentProcessDidTerminate(WKWebView*) override { events.push_back("terminate"); }
};

class RecordingMessageHandler : public WKScriptMessageHandler {
public:
    std::vector<std::shared_ptr<WKScriptMessage>> messages;
    std::function<void(const std::shared_ptr<WKScriptMessage>&)> onMessage;
    void userContentControllerDidReceiveScriptMessage(WKUserContentController*,
                                                      const std::shared_ptr<WKScriptMessage>& message) override {
        messages.push_back(message);
        // The message is stored first, so a hook that looks at messages finds the current one at
        // the back.
        if (onMessage) onMessage(message);
    }
};

// Outcome of one evaluated script. done is separate because a finished script can have a null
// value and no error, which would look the same as one that never answered.
struct ScriptResult {
    bool done = false;
    nlohmann::json value;
    NSErrorPtr error;
};

class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().adoptCurrentThreadAsMain();
        server_ = std::make_unique<KVLocalServer>();
        // A fatal failure here skips the test body but not TearDown, which can still call stop
        // because server_ has already been created.
        ASSERT_TRUE(server_->start());
        KVBrandPages::install(*server_);
        // Set for each test, because the trust is changed through a static call and a test may
        // have emptied it.
        WKWebsiteDataStore::kvSetTrustedCertificates({"127.0.0.1", "localhost"},
                                                     {fileBytes(KVTestServerCertificateDER)});
    }
    void TearDown() override {
        // Views go first, then the loop runs the work that their release queued, and the server
        // stops last, while no view of the fixture is left to use it.
        views_.clear();
        RunLoop::main().runUntilIdle();
        server_->stop();
    }

    KVLocalServer& server() { return *server_; }
    std::string page(const std::string& name) const { return KVBrandPages::pageURL(*server_, name); }

    // A 320 x 480 view with the delegate, kept until the test ends.
    std::shared_ptr<WKWebView> makeWebView(const std::shared_ptr<WKWebViewConfiguration>& configuration = nullptr) {
        auto view = std::make_shared<WKWebView>(CGRectMake(0, 0, 320, 480), configuration);
        view->setNavigationDelegate(navigation_);
        // The fixture's reference keeps the view alive until TearDown, even after the test's own
        // pointer is gone.
        views_.push_back(view);
        return view;
    }

    // Loads the URL and waits until the navigation has finished or failed.
    bool load(const std::shared_ptr<WKWebView>& view, const std::string& url, double seconds = 20) {
        // Without the reset, the "finish" of an earlier load would satisfy ended() at once.
        navigation_->reset();
        view->loadRequest(NSURLRequest(NSURL::URLWithString(url)));
        // True means that the navigation ended, by failure as well as by success, so callers look
        // at events for the outcome. False means that the time ran out.
        return KVTestDriver::runUntil([&] { return navigation_->ended(); }, seconds);
    }

    ScriptResult evaluate(const std::shared_ptr<WKWebView>& view, const std::string& script) {
        // The callback shares ownership of the result, so an answer that comes after the wait has
        // given up still writes to valid memory.
        auto result = std::make_shared<ScriptResult>();
        view->evaluateJavaScript(script, [result](const nlohmann::json& value, const NSErrorPtr& error) {
            result->done = true;
            result->value = value;
            result->error = error;
        });
        // A timeout is recorded as a test failure but does not stop the test; the caller then gets
        // a result with done still false.
        EXPECT_TRUE(KVTestDriver::runUntil([&] { return result->done; }, 20)) << script;
        return *result;
    }

    // See kvtest::settlePage.
    void settlePage(const std::shared_ptr<WKWebView>& view) { EXPECT_TRUE(kvtest::settlePage(*view)); }

    std::shared_ptr<RecordingNavigationDelegate> navigation_ = std::make_shared<RecordingNavigationDelegate>();

private:
    std::unique_ptr<KVLocalServer> server_;
    std::vector<std::shared_ptr<WKWebView>> views_;
};

}  // namespace kvtest

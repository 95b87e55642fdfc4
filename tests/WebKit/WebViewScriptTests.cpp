// Scripts in pages: user scripts at document start and end, messages pages
// post to native handlers, and scripts native code runs in the page.
#include "WebKitTestSupport.h"

using namespace kvtest;

namespace {

class WebViewScriptTest : public WebViewTest {};

}  // namespace

// The page has one frame inside it, so a script meant for all frames runs twice and one meant for
// the main frame runs once. That tells the two settings apart.
TEST_F(WebViewScriptTest, UserScriptsRunAtTheirTimeInTheirFrames) {
    auto configuration = std::make_shared<WKWebViewConfiguration>();
    auto controller = configuration->userContentController();
    auto handler = std::make_shared<RecordingMessageHandler>();
    // The name becomes window.webkit.messageHandlers.seen in the page, which the script text below
    // uses, so the two have to stay the same.
    ASSERT_TRUE(controller->addScriptMessageHandler(handler, "seen"));
    // Each script reports where it ran and what it found there.
    const std::string report =
        "window.webkit.messageHandlers.seen.postMessage({script: '%s', state: document.readyState,"
        " top: window === window.top, hasBody: !!document.body});";
    // Puts the name in place of the template's single %s, so each message says which script sent
    // it.
    auto scriptNamed = [&](const std::string& name) {
        std::string s = report;
        s.replace(s.find("%s"), 2, name);
        return s;
    };
    // The last argument limits a script to the main frame. With false here and true for the next
    // two, 2 + 1 + 1 = 4 messages are expected.
    controller->addUserScript(std::make_shared<WKUserScript>(scriptNamed("start-all"),
                                                             WKUserScriptInjectionTime::AtDocumentStart, false));
    controller->addUserScript(std::make_shared<WKUserScript>(scriptNamed("start-main"),
                                                             WKUserScriptInjectionTime::AtDocumentStart, true));
    controller->addUserScript(std::make_shared<WKUserScript>(scriptNamed("end-main"),
                                                             WKUserScriptInjectionTime::AtDocumentEnd, true));
    auto view = makeWebView(configuration);
    // A page of the H5 host with one frame of the same host.
    const std::string html = "<html><head><title>Frames</title></head><body><iframe src=\"" + page("blank.html") +
                             "\"></iframe></body></html>";
    navigation_->reset();
    // The content comes from the string. The base URL gives the page its address and so the same
    // origin as the frame inside it.
    view->loadHTMLString(html, NSURL::URLWithString(page("frames.html")));
    // Messages and navigation events arrive independently, so both are waited for. Settling the
    // page afterwards gives a surplus message time to arrive and spoil the exact counts.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return navigation_->ended() && handler->messages.size() >= 4; }, 20));
    settlePage(view);

    std::map<std::string, std::vector<nlohmann::json>> byScript;
    // Grouped by script because the page's and the frame's messages may come in either order.
    for (const auto& m : handler->messages) byScript[m->body()["script"]].push_back(m->body());
    // Looking up a missing script adds an empty list, so its count reads 0. The ASSERTs then stop
    // the test before an element of an empty list is read.
    ASSERT_EQ(byScript["start-all"].size(), 2u) << "the page and its frame";
    ASSERT_EQ(byScript["start-main"].size(), 1u);
    ASSERT_EQ(byScript["end-main"].size(), 1u);
    EXPECT_EQ(byScript["start-main"][0]["state"], "loading");
    EXPECT_EQ(byScript["start-main"][0]["hasBody"], false) << "document start comes before the page's elements";
    EXPECT_EQ(byScript["start-main"][0]["top"], true);
    EXPECT_EQ(byScript["end-main"][0]["hasBody"], true);
    EXPECT_NE(byScript["end-main"][0]["state"], "loading");
    // One of the two ran in the top window and the other didn't, whichever arrived first.
    EXPECT_NE(byScript["start-all"][0]["top"], byScript["start-all"][1]["top"]);

    // Removed scripts are gone from the next load on.
    controller->removeAllUserScripts();
    // The handler stays registered, so an empty list after the next load means the scripts didn't
    // run, not that nobody listened.
    handler->messages.clear();
    ASSERT_TRUE(load(view, page("title.html")));
    settlePage(view);
    EXPECT_TRUE(handler->messages.empty());
}

TEST_F(WebViewScriptTest, APageMessageArrivesAsJSONWithThePageOrigin) {
    auto configuration = std::make_shared<WKWebViewConfiguration>();
    auto handler = std::make_shared<RecordingMessageHandler>();
    ASSERT_TRUE(configuration->userContentController()->addScriptMessageHandler(handler, "kvPage"));
    // The refused second call leaves the first registration working: the message below still
    // arrives under this name.
    EXPECT_FALSE(configuration->userContentController()->addScriptMessageHandler(handler, "kvPage"))
        << "a name is taken once";
    auto view = makeWebView(configuration);
    ASSERT_TRUE(load(view, page("message.html")));
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return !handler->messages.empty(); }, 10));

    const auto& message = handler->messages[0];
    EXPECT_EQ(message->name(), "kvPage");
    EXPECT_EQ(message->webView(), view);
    // The whole body is compared, so an extra or missing member fails as well. The cookie is empty
    // because nothing was stored for this host.
    EXPECT_EQ(message->body(), (nlohmann::json{{"type", "hello"}, {"title", "Message"}, {"href", page("message.html")},
                                               {"cookie", ""}}));
    ASSERT_NE(message->frameInfo(), nullptr);
    EXPECT_EQ(message->frameInfo()->securityOrigin()->protocol(), "https");
    EXPECT_EQ(message->frameInfo()->securityOrigin()->host(), "127.0.0.1");
    EXPECT_EQ(message->frameInfo()->securityOrigin()->port(), server().port(KVServerHost::H5));
    EXPECT_FALSE(message->frameInfo()->kvIsSenderFrameReported());

    // Values of every JSON kind keep their form; a removed handler hears nothing.
    handler->messages.clear();
    evaluate(view, "kvEcho({n: 1.5, s: '中文', list: [true, null, 3], nested: {empty: {}}})");
    evaluate(view, "kvEcho(undefined)");
    // Two calls, two messages; the checks below take them by position, in the order they were
    // posted.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return handler->messages.size() == 2; }, 10));
    EXPECT_EQ(handler->messages[0]->body()["value"],
              nlohmann::json::parse(R"({"n": 1.5, "s": "中文", "list": [true, null, 3], "nested": {"empty": {}}})"));
    // The key itself has to be missing. A null value would be a different answer, and contains
    // would be true for it.
    EXPECT_FALSE(handler->messages[1]->body().contains("value")) << "undefined members drop out as in JSON";

    configuration->userContentController()->removeScriptMessageHandlerForName("kvPage");
    handler->messages.clear();
    // With the handler gone the call may throw in the page. The catch keeps that out of the test,
    // which only asks whether a message arrives.
    evaluate(view, "try { kvEcho('after'); } catch (e) {}");
    settlePage(view);
    EXPECT_TRUE(handler->messages.empty());
}

// A script that yields undefined and one that fails both give a null value, so only the error
// tells them apart. Each case therefore states both.
TEST_F(WebViewScriptTest, EvaluatedScriptsAnswerWithJSONOrAnError) {
    auto view = makeWebView();
    ASSERT_TRUE(load(view, page("title.html")));
    struct Case {
        std::string script;
        nlohmann::json value;
        long errorCode;  // 0: no error
    };
    const std::vector<Case> cases = {
        {"document.title", "Korvane Pages", 0},
        {"1 + 2", 3, 0},
        {"({a: [1, 'b', false], c: null})", nlohmann::json::parse(R"({"a": [1, "b", false], "c": null})"), 0},
        {"undefined", nullptr, 0},
        {"throw new Error('boom')", nullptr, WKErrorJavaScriptExceptionOccurred},
        {"(function () {})", nullptr, WKErrorJavaScriptResultTypeIsUnsupported},
    };
    for (const auto& c : cases) {
        auto result = evaluate(view, c.script);
        EXPECT_EQ(result.value, c.value) << c.script;
        if (c.errorCode == 0) {
            // The text after the check is built only when it fails, so the error is not read while
            // it is null.
            EXPECT_EQ(result.error, nullptr) << c.script << ": " << result.error->localizedDescription();
        } else {
            // Stops the test on a missing error, as the lines below read through the pointer.
            ASSERT_NE(result.error, nullptr) << c.script;
            EXPECT_EQ(result.error->domain, WKErrorDomain);
            EXPECT_EQ(result.error->code, c.errorCode) << c.script;
        }
    }
    auto thrown = evaluate(view, "throw new Error('boom')");
    EXPECT_NE(thrown.error->localizedDescription().find("boom"), std::string::npos) << thrown.error->localizedDescription();

    // The answer never comes inside the call, and a view released before it
    // comes answers that it is gone.
    bool answered = false;
    NSErrorPtr error;
    // This view is made here so that the reset below drops the reference while its script is still
    // unanswered.
    auto shortLived = std::make_shared<WKWebView>(CGRectMake(0, 0, 100, 100));
    shortLived->evaluateJavaScript("1", [&](const nlohmann::json&, const NSErrorPtr& e) {
        answered = true;
        error = e;
    });
    EXPECT_FALSE(answered);
    shortLived.reset();
    // The callback writes to this test's locals, so the test stays until it has run.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return answered; }, 10));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, WKErrorWebViewInvalidated);
}

TEST_F(WebViewScriptTest, APageMessageAnsweredByAScriptReachesThePage) {
    auto configuration = std::make_shared<WKWebViewConfiguration>();
    auto handler = std::make_shared<RecordingMessageHandler>();
    configuration->userContentController()->addScriptMessageHandler(handler, "kvPage");
    auto view = makeWebView(configuration);
    // The handler holds the view weakly, so it doesn't keep it alive; a message that comes after
    // the view is gone gets no reply.
    std::weak_ptr<WKWebView> weak = view;
    // Each echo is answered by a script that stores the value in the page.
    handler->onMessage = [weak](const std::shared_ptr<WKScriptMessage>& message) {
        // message.html also posts a "hello" of its own when it loads, and that one has no value to
        // send back.
        if (message->body()["type"] != "echo") return;
        // dump writes the value as JSON, which reads as a literal in the script. The brackets
        // around it make concat add it as one element; a bare array would be spread out.
        if (auto v = weak.lock()) v->evaluateJavaScript("window.kvReplies = (window.kvReplies || []).concat([" +
                                                            message->body()["value"].dump() + "]);",
                                                        nullptr);
    };
    ASSERT_TRUE(load(view, page("message.html")));
    evaluate(view, "kvEcho('one'); kvEcho(2); kvEcho({three: 3});");
    nlohmann::json replies;
    ASSERT_TRUE(KVTestDriver::runUntil(
        [&] {
            // The replies are scripts of their own and may run after the posting script has
            // answered, so the page is asked again until all three are there. The last answer is
            // kept for the failure text.
            replies = evaluate(view, "window.kvReplies || []").value;
            return replies.size() == 3;
        },
        30))
        << replies.dump();
    EXPECT_EQ(replies, nlohmann::json::parse(R"(["one", 2, {"three": 3}])")) << "in posting order";
}

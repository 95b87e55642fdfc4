// Scripts given to a web view wait for the main run loop, then go to the
// installed script evaluator (or fail when there is none).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "WebKit/WKWebView.h"

namespace {

struct Completion {
    int calls = 0;
    nlohmann::json result;
    NSErrorPtr error;
    WKScriptCompletionHandler handler() {
        return [this](const nlohmann::json& r, const NSErrorPtr& e) {
            ++calls;
            result = r;
            error = e;
        };
    }
};

class WebViewScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().adoptCurrentThreadAsMain();
        KVClock::useManualClock(1700000000.0);
        WKWebView::kvSetScriptEvaluator(nullptr);
    }
    void TearDown() override {
        WKWebView::kvSetScriptEvaluator(nullptr);
        RunLoop::main().runUntilIdle();
        KVClock::useRealClock();
    }
    // An evaluator that answers each script with its length and notes what
    // it was given.
    void installCountingEvaluator() {
        WKWebView::kvSetScriptEvaluator([this](WKWebView& view, const std::string& script, WKScriptCompletionHandler done) {
            seen.push_back({&view, script});
            if (done) done(script.size(), nullptr);
        });
    }
    struct Seen {
        WKWebView* view;
        std::string script;
    };
    std::vector<Seen> seen;
};

}  // namespace

TEST_F(WebViewScriptTest, WithoutAnEngineTheCompletionGetsAnErrorOnTheNextTurnOfTheLoop) {
    auto webView = std::make_shared<WKWebView>(CGRectMake(0, 0, 375, 600));
    Completion completion;
    webView->evaluateJavaScript("document.title", completion.handler());
    EXPECT_EQ(completion.calls, 0) << "nothing runs before the loop turns";

    RunLoop::main().runUntilIdle();
    ASSERT_EQ(completion.calls, 1);
    EXPECT_TRUE(completion.result.is_null());
    ASSERT_NE(completion.error, nullptr);
    EXPECT_EQ(completion.error->domain, WKErrorDomain);
    EXPECT_EQ(completion.error->code, WKErrorUnknown);
    EXPECT_NE(completion.error->localizedDescription().find("script engine"), std::string::npos)
        << completion.error->localizedDescription();

    webView->evaluateJavaScript("1 + 1", nullptr);  // no completion, no engine: dropped quietly
    EXPECT_TRUE(RunLoop::main().runUntilIdle());
}

TEST_F(WebViewScriptTest, ScriptsReachTheEvaluatorInOrderAfterTheLoopTurns) {
    installCountingEvaluator();
    auto first = std::make_shared<WKWebView>();
    auto second = std::make_shared<WKWebView>();
    Completion a, b;
    first->evaluateJavaScript("window.a()", a.handler());
    second->evaluateJavaScript("b", b.handler());
    first->evaluateJavaScript("window.c()", nullptr);
    EXPECT_TRUE(seen.empty());

    RunLoop::main().runUntilIdle();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].view, first.get());
    EXPECT_EQ(seen[0].script, "window.a()");
    EXPECT_EQ(seen[1].view, second.get());
    EXPECT_EQ(seen[1].script, "b");
    EXPECT_EQ(seen[2].script, "window.c()");
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(a.result, 10);
    EXPECT_EQ(a.error, nullptr);
    EXPECT_EQ(b.result, 1);
}

TEST_F(WebViewScriptTest, TheEvaluatorInstalledWhenTheLoopRunsTheScriptGetsIt) {
    auto webView = std::make_shared<WKWebView>();
    Completion early;
    webView->evaluateJavaScript("queued before any engine", early.handler());
    installCountingEvaluator();
    RunLoop::main().runUntilIdle();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(early.error, nullptr);
    EXPECT_EQ(early.result, 24);

    Completion late;
    webView->evaluateJavaScript("x", late.handler());
    WKWebView::kvSetScriptEvaluator(nullptr);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(seen.size(), 1u) << "an uninstalled evaluator gets nothing more";
    ASSERT_NE(late.error, nullptr);
    EXPECT_EQ(late.error->code, WKErrorUnknown);
}

TEST_F(WebViewScriptTest, AViewReleasedBeforeTheLoopTurnsRunsNothing) {
    installCountingEvaluator();
    Completion completion;
    auto webView = std::make_shared<WKWebView>();
    webView->evaluateJavaScript("window.close()", completion.handler());
    webView.reset();

    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(seen.empty());
    ASSERT_EQ(completion.calls, 1);
    ASSERT_NE(completion.error, nullptr);
    EXPECT_EQ(completion.error->domain, WKErrorDomain);
    EXPECT_EQ(completion.error->code, WKErrorWebViewInvalidated);
}

TEST_F(WebViewScriptTest, AnEvaluatorMayAnswerLaterAndWithAnError) {
    WKScriptCompletionHandler pending;
    WKWebView::kvSetScriptEvaluator([&](WKWebView&, const std::string&, WKScriptCompletionHandler done) {
        pending = std::move(done);
    });
    auto webView = std::make_shared<WKWebView>();
    Completion completion;
    webView->evaluateJavaScript("throw 1", completion.handler());
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(completion.calls, 0);
    ASSERT_TRUE(pending);
    pending(nullptr, NSError::errorWithDomain(WKErrorDomain, WKErrorJavaScriptExceptionOccurred));
    ASSERT_EQ(completion.calls, 1);
    EXPECT_EQ(completion.error->code, WKErrorJavaScriptExceptionOccurred);
}

// Running a script in a web view without waiting: nil at once, the script
// reaches the engine only when the main run loop turns, its result is dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "JQFoundation/WKWebView+JQUtil.h"

namespace {

class WebViewScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().adoptCurrentThreadAsMain();
        KVClock::useManualClock(1700000000.0);
    }
    void TearDown() override {
        WKWebView::kvSetScriptEvaluator(nullptr);
        RunLoop::main().runUntilIdle();
        KVClock::useRealClock();
    }
};

}  // namespace

TEST_F(WebViewScriptTest, AnswersNilAtOnceAndTheScriptRunsLaterWithoutACompletion) {
    struct Call {
        WKWebView* view;
        std::string script;
        bool hadCompletion;
    };
    std::vector<Call> calls;
    WKWebView::kvSetScriptEvaluator([&](WKWebView& view, const std::string& script, WKScriptCompletionHandler done) {
        calls.push_back({&view, script, static_cast<bool>(done)});
    });
    auto webView = std::make_shared<WKWebView>(CGRectMake(0, 0, 375, 667));

    EXPECT_EQ(stringByEvaluatingJavaScriptFromString(*webView, "document.title"), std::nullopt);
    EXPECT_EQ(stringByEvaluatingJavaScriptFromString(*webView, "window.share('%s')"), std::nullopt);
    EXPECT_TRUE(calls.empty()) << "the caller does not wait for the script";

    RunLoop::main().runUntilIdle();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].view, webView.get());
    EXPECT_EQ(calls[0].script, "document.title");
    EXPECT_EQ(calls[1].script, "window.share('%s')");
    EXPECT_FALSE(calls[0].hadCompletion) << "nobody reads the result";
}

TEST_F(WebViewScriptTest, WithoutAnEngineNothingHappens) {
    auto webView = std::make_shared<WKWebView>();
    EXPECT_EQ(stringByEvaluatingJavaScriptFromString(*webView, "alert(1)"), std::nullopt);
    EXPECT_TRUE(RunLoop::main().runUntilIdle());
}

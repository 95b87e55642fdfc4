// Running a script in a web view without waiting: nil at once, the script
// runs in the page later, its result is dropped.
#include <gtest/gtest.h>

#include <string>

#include "Dispatch/Dispatch.h"
#include "JQFoundation/WKWebView+JQUtil.h"
#include "UIKit/KVTestDriver.h"
#include "support/PageMarker.h"

namespace {

class FinishRecorder : public WKNavigationDelegate {
public:
    bool finished = false;
    void webViewDidFinishNavigation(WKWebView*, const std::shared_ptr<WKNavigation>&) override { finished = true; }
};

}  // namespace

TEST(WebViewScriptTest, AnswersNilAtOnceAndTheScriptRunsInThePageLater) {
    RunLoop::main().adoptCurrentThreadAsMain();
    auto webView = std::make_shared<WKWebView>(CGRectMake(0, 0, 375, 667));
    auto recorder = std::make_shared<FinishRecorder>();
    webView->setNavigationDelegate(recorder);
    webView->loadHTMLString("<html><head><title>start</title></head><body></body></html>", nullptr);
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return recorder->finished; }, 20));

    EXPECT_EQ(stringByEvaluatingJavaScriptFromString(*webView, "document.title = 'first'"), std::nullopt);
    EXPECT_EQ(stringByEvaluatingJavaScriptFromString(*webView, "document.title += ' second'"), std::nullopt);
    EXPECT_EQ(webView->title(), "start") << "the caller does not wait for the script";
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return webView->title() == "first second"; }, 10))
        << webView->title() << ": the scripts run in order";

    // A script that fails has nobody to tell.
    EXPECT_EQ(stringByEvaluatingJavaScriptFromString(*webView, "throw new Error('x')"), std::nullopt);
    // Its answer has come back (and been dropped) once a later script's has.
    EXPECT_TRUE(kvtest::settlePage(*webView));
}

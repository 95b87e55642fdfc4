// Background tasks: time granted after leaving the foreground, expiry handlers
// called once when it runs out, and a return to the foreground stopping the
// countdown.
#include <limits>
#include <vector>

#include "UIKitTestSupport.h"
#include "UIKit/UIApplication.h"

using namespace uikit_test;

namespace {

class BackgroundTaskAppDelegate : public NSObject {
    OBJC_CLASS(BackgroundTaskAppDelegate, NSObject)
};

}  // namespace

OBJC_REGISTER(BackgroundTaskAppDelegate);

namespace {

class BackgroundTaskTest : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        app = UIApplication::launch("BackgroundTaskAppDelegate");
        ASSERT_NE(app, nullptr);
        driver.runUntilIdle();
    }
    void TearDown() override {
        app.reset();
        UIApplication::resetForTesting();
        UIKitTest::TearDown();
    }

    std::shared_ptr<UIApplication> app;
};

TEST_F(BackgroundTaskTest, OpenTasksExpireOnceWhenTheGrantedTimeRunsOut) {
    std::vector<std::string> expired;
    const auto first = app->beginBackgroundTaskWithExpirationHandler([&] { expired.push_back("first"); });
    UIBackgroundTaskIdentifier second = UIBackgroundTaskInvalid;
    // The second task's handler ends itself (as an app's handler does) and
    // ends the first one too, which then is not expired again.
    second = app->beginBackgroundTaskWithExpirationHandler([&] {
        expired.push_back("second");
        app->endBackgroundTask(second);
    });
    EXPECT_NE(first, UIBackgroundTaskInvalid);
    EXPECT_NE(first, second);
    EXPECT_EQ(app->backgroundTimeRemaining(), std::numeric_limits<double>::max());

    app->enterBackground();
    driver.advance(UIApplication::kvBackgroundTimeGranted - 1);
    EXPECT_TRUE(expired.empty());
    EXPECT_NEAR(app->backgroundTimeRemaining(), 1, 1e-6);
    EXPECT_EQ(app->kvOpenBackgroundTaskCount(), 2u);

    driver.advance(1);
    EXPECT_EQ(expired, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(app->kvOpenBackgroundTaskCount(), 0u);
    EXPECT_EQ(app->backgroundTimeRemaining(), 0);

    // Ending tasks that have ended, and the invalid task, changes nothing.
    app->endBackgroundTask(first);
    app->endBackgroundTask(UIBackgroundTaskInvalid);
    driver.advance(UIApplication::kvBackgroundTimeGranted);
    EXPECT_EQ(expired.size(), 2u);
}

TEST_F(BackgroundTaskTest, EndedTasksAndAReturnToTheForegroundExpireNothing) {
    int expired = 0;
    const auto ended = app->beginBackgroundTaskWithExpirationHandler([&] { ++expired; });
    app->endBackgroundTask(ended);
    app->enterBackground();
    driver.advance(UIApplication::kvBackgroundTimeGranted + 1);
    EXPECT_EQ(expired, 0);

    // Begun in the background: it gets what is left of this stay, then the
    // app comes back before the end and the countdown stops.
    app->enterForeground();
    app->enterBackground();
    driver.advance(100);
    const auto open = app->beginBackgroundTaskWithExpirationHandler([&] { ++expired; });
    EXPECT_NEAR(app->backgroundTimeRemaining(), UIApplication::kvBackgroundTimeGranted - 100, 1e-6);
    app->enterForeground();
    driver.advance(UIApplication::kvBackgroundTimeGranted * 2);
    EXPECT_EQ(expired, 0);
    EXPECT_EQ(app->kvOpenBackgroundTaskCount(), 1u);

    // Leaving again grants a full stay to the task still open.
    app->enterBackground();
    driver.advance(UIApplication::kvBackgroundTimeGranted - 1);
    EXPECT_EQ(expired, 0);
    driver.advance(1);
    EXPECT_EQ(expired, 1);
    app->endBackgroundTask(open);
}

}  // namespace

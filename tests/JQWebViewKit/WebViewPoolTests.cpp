// The web view pool: which view a screen gets, and when a view becomes
// idle again.
#include <gtest/gtest.h>

#include <memory>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSNotificationCenter.h"
#include "JQWebViewKit/JQWKWebViewPool.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIApplication.h"

namespace {

// Follows views between the pool's two sets, in use and idle, as holders take them, hand them back
// or disappear. A hand-out first collects views whose holder is gone, then reuses an idle view
// that has rested long enough, or else makes a new one. The recycle date marks the start of the
// rest and is empty while a view is in use. Each test has its own pool, so its counts start at
// zero, and the driver moves time forward.
class WebViewPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        pool = std::make_shared<JQWKWebViewPool>();
    }

    size_t idle() const { return pool->reusableWebViewSet().size(); }
    size_t inUse() const { return pool->visiableWebViewSet().size(); }

    KVTestDriver driver;
    std::shared_ptr<JQWKWebViewPool> pool;
};

TEST_F(WebViewPoolTest, AViewIsReusedOnlyAfterRestingMoreThanTwoSeconds) {
    // Right after launch one view waits; a screen opened within 2 s still
    // gets a new one.
    JQWKWebViewPool::sharedInstance();  // the launch observer belongs to the shared pool
    // The shared pool outlives a single test, so the launch is measured as one view more than
    // before, not as a fixed number.
    auto sharedIdle = JQWKWebViewPool::sharedInstance()->reusableWebViewSet().size();
    NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidFinishLaunchingNotification, nullptr);
    driver.runUntilIdle();
    EXPECT_EQ(JQWKWebViewPool::sharedInstance()->reusableWebViewSet().size(), sharedIdle + 1);

    // The test keeps each holder alive, because a released holder makes its view count as
    // abandoned.
    auto first = std::make_shared<NSObject>();
    auto view = pool->getReusedWebViewForHolder(first);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->holderObject(), first);
    pool->recycleReusedWebView(view);
    EXPECT_EQ(idle(), 1u);
    EXPECT_EQ(inUse(), 0u);
    EXPECT_FALSE(view->holderObject());
    EXPECT_TRUE(view->recycleDate());

    driver.advance(1.5);
    auto second = std::make_shared<NSObject>();
    auto fresh = pool->getReusedWebViewForHolder(second);
    EXPECT_NE(fresh, view) << "the idle view had rested only 1.5 s";
    EXPECT_EQ(idle(), 1u);

    driver.advance(1.0);
    auto third = std::make_shared<NSObject>();
    // The rest is now 1.5 + 1.0 = 2.5 s, over the limit of 2 s, so the first view comes back; with
    // the fresh one that makes two in use.
    EXPECT_EQ(pool->getReusedWebViewForHolder(third), view);
    EXPECT_EQ(view->holderObject(), third);
    EXPECT_FALSE(view->recycleDate()) << "in use again";
    EXPECT_EQ(idle(), 0u);
    EXPECT_EQ(inUse(), 2u);
}

TEST_F(WebViewPoolTest, AViewWhoseHolderWentAwayBecomesIdleAtTheNextHandOut) {
    auto holder = std::make_shared<NSObject>();
    auto view = pool->getReusedWebViewForHolder(holder);
    holder.reset();  // the screen went without handing its view back
    // Nothing reacts to the holder's end by itself; the view stays in the set until the next
    // hand-out.
    EXPECT_EQ(inUse(), 1u);

    auto other = std::make_shared<NSObject>();
    // This call moves the abandoned view to the idle set and stamps its date now. Its rest is
    // therefore 0 s, and a new view is handed out.
    auto next = pool->getReusedWebViewForHolder(other);
    EXPECT_NE(next, view) << "just handed back: not rested yet";
    EXPECT_EQ(idle(), 1u);
    EXPECT_EQ(pool->reusableWebViewSet().front(), view);
    EXPECT_TRUE(view->recycleDate());

    // Drops the idle view only; the one held by "other" stays in use.
    pool->cleanReusableViews();
    EXPECT_EQ(idle(), 0u);
    EXPECT_EQ(inUse(), 1u);
}

TEST_F(WebViewPoolTest, NothingForNoHolderAndStrangeViewsAreOnlyLogged) {
    EXPECT_FALSE(pool->getReusedWebViewForHolder(nullptr));
    pool->recycleReusedWebView(nullptr);
    auto stranger = JQBaseWebView::webView();
    pool->recycleReusedWebView(stranger);  // never handed out: logged, kept out
    EXPECT_EQ(idle(), 0u);

    auto holder = std::make_shared<NSObject>();
    auto view = pool->getReusedWebViewForHolder(holder);
    pool->recycleReusedWebView(view);
    // Kept before time moves on by 1 s, so a second recycle that stamped the date again, and so
    // restarted the rest, would show as a difference.
    const auto rested = view->recycleDate();
    driver.advance(1);
    pool->recycleReusedWebView(view);  // already idle: left alone
    EXPECT_EQ(idle(), 1u);
    EXPECT_EQ(view->recycleDate(), rested);
}

}  // namespace

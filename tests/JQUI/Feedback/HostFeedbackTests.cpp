// The feedback interface on one host view: loading, load error and retry,
// empty state, overlays, progressive loading and toasts, on the manual clock.
#include <gtest/gtest.h>

#include "FeedbackTestSupport.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Feedback/JQToastView.h"
#include "Net/NSURLError.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "LWUI/Toast/UIView+LWToast.h"

namespace {

using feedback_test::contains;
using feedback_test::FeedbackTest;
using feedback_test::subviewsOf;

// These tests call the feedback functions on one host view and read the result back from its
// subviews, while a manual clock stands in for real waiting. A test shows something, moves time or
// taps through the driver, then checks which views are in the tree, their state and their order.
// Views are held in shared pointers, so they can still be examined after a hide has taken them out
// of the host. Exact times matter: many checks sit just before or just after a change is due.
class HostFeedbackTest : public FeedbackTest {
protected:
    // Texts of the toasts on screen (not those fading out).
    std::vector<std::string> toastTexts() const {
        // A toast that has faded to alpha 0 can still be a subview, so counting subviews would
        // report it too long. The texts come out in subview order.
        std::vector<std::string> out;
        for (const auto& toast : subviewsOf<JQToastView>(*host))
            if (toast->alpha() > 0) out.push_back(toast->text());
        return out;
    }
};

// The spinner is shown, covered by another subview and shown again. The second show must reuse the
// view and bring it to the front, not add a second one.
TEST_F(HostFeedbackTest, LoadingIsOneViewBroughtForwardAndHiddenWithoutBeingDropped) {
    jq_showLoading(host);
    auto content = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    host->addSubview(content);
    jq_showLoading(host);

    const auto loadings = subviewsOf<JQLoadingView>(*host);
    // This has to be an ASSERT: with an empty list the call to front() below would be undefined.
    ASSERT_EQ(loadings.size(), 1u);
    auto loading = loadings.front();
    EXPECT_EQ(host->subviews().back(), loading);
    EXPECT_TRUE(loading->activityIndicator()->isAnimating());
    EXPECT_EQ(loading->delegate(), host);
    EXPECT_EQ(*loading->backgroundColor(), UIColor::clearColor());

    // It follows the host's size and centre.
    host->setFrame(CGRectMake(0, 0, 320, 400));
    // The new host size reaches the loading view through layout, so the pass is forced before the
    // frame is read.
    host->layoutIfNeeded();
    EXPECT_EQ(loading->frame(), CGRectMake(0, 0, 320, 400));

    jq_hideLoading(host);
    EXPECT_FALSE(contains(*host, loading));
    EXPECT_FALSE(loading->activityIndicator()->isAnimating());
    EXPECT_EQ(jq_getLoadingView(host), loading);  // the same view comes back

    // The check below reads the pointer taken at the start of the test, so it also shows that the
    // white variant recolours the same view: clear before, #F1F1F1 now.
    jq_showWhiteLoading(host);
    EXPECT_EQ(*loading->backgroundColor(), *JQStyleSpec::colorWithColorCode("#F1F1F1"));
    jq_hideLoading(host);

    // Hiding on a host that never showed: nothing left in the tree.
    auto fresh = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    // Hiding may have to look up a loading view that was never made. Whatever that lookup does, it
    // must not leave a subview behind.
    jq_hideLoading(fresh);
    EXPECT_TRUE(fresh->subviews().empty());
}

// Walks one loading view through its states and taps it in each. Server busy and long queue run
// the retry callback, loading and empty do not, so the counter goes 1, 1, 1, 2 and stays at 2.
TEST_F(HostFeedbackTest, LoadErrorRetriesFromTheErrorStateOnly) {
    int retries = 0;
    // The callback captures the local counter by reference and is stored beyond this call. The
    // null callback given near the end replaces it while the counter still exists.
    auto loading = jq_showLoadErrorWithLoadingViewStateRetryBlock(host, JQLoadingViewStateServerBusy, [&] {
        ++retries;
        EXPECT_EQ(jq_getLoadingView(host)->state(), JQLoadingViewStateLoading);  // back to the spinner first
    });
    EXPECT_EQ(loading->state(), JQLoadingViewStateServerBusy);
    EXPECT_EQ(*loading->backgroundColor(), *JQStyleSpec::colorWithColorCode("#F1F1F1"));
    EXPECT_EQ(host->subviews().back(), loading);

    // The point lies in the part of the host that the loading view covers, so the tap reaches that
    // view. The result is asserted because an untaken tap would make the later counts meaningless.
    ASSERT_TRUE(driver.tap(CGPointMake(50, 50)));
    EXPECT_EQ(retries, 1);
    EXPECT_TRUE(loading->activityIndicator()->isAnimating());
    driver.tap(CGPointMake(50, 50));  // spinning: taps are taken and ignored
    EXPECT_EQ(retries, 1);

    // The empty state does not retry; the stored callback survives.
    loading->setState(JQLoadingViewStateEmpty);
    driver.tap(CGPointMake(50, 50));
    EXPECT_EQ(retries, 1);
    jq_showLoading(host);
    // The state is set directly, without passing a callback again. The count rising to 2 therefore
    // proves that the first callback outlived the retry, the empty state and another show.
    loading->setState(JQLoadingViewStateLongQueue);
    driver.tap(CGPointMake(50, 50));
    EXPECT_EQ(retries, 2);

    // A later error replaces the callback; none clears it.
    jq_showLoadErrorWithLoadingViewStateRetryBlock(host, JQLoadingViewStateServerBusy, nullptr);
    // With no callback the tap still moves the view from the error to the spinner; there is just
    // nothing to run, so the count stays at 2.
    driver.tap(CGPointMake(50, 50));
    EXPECT_EQ(retries, 2);
    EXPECT_EQ(loading->state(), JQLoadingViewStateLoading);
    jq_hideLoading(host);
}

TEST_F(HostFeedbackTest, NetworkErrorOnlyWhenTheNetworkIsReallyGone) {
    auto reachability = KVReachability::sharedReachability();
    // One reachability status and the state both error functions must end in while it holds. The
    // first call asks for a network error outright, yet gets server busy unless the status is
    // NotReachable.
    struct Case {
        KVReachabilityStatus status;
        unsigned long long shown;
    };
    // NotReachable has to stay last, since the label check after the loop reads the text left by
    // the final case.
    const std::vector<Case> cases = {
        {KVReachabilityStatus::Unknown, JQLoadingViewStateServerBusy},
        {KVReachabilityStatus::ReachableViaWWAN, JQLoadingViewStateServerBusy},
        {KVReachabilityStatus::ReachableViaWiFi, JQLoadingViewStateServerBusy},
        {KVReachabilityStatus::NotReachable, JQLoadingViewStateNetworkError},
    };
    for (const auto& c : cases) {
        reachability->setStatus(c.status);
        EXPECT_EQ(jq_showLoadErrorWithLoadingViewStateRetryBlock(host, JQLoadingViewStateNetworkError, nullptr)->state(),
                  c.shown);
        // No error object is passed, so the state can come from the reachability status alone.
        EXPECT_EQ(jq_showLoadErrorWithNetworkErrorRetryBlock(host, nullptr, nullptr)->state(), c.shown);
    }
    EXPECT_EQ(jq_getLoadingView(host)->label()->text(), "网络状态待提升，点击重试");
    jq_hideLoading(host);
}

TEST_F(HostFeedbackTest, SpinnerOnTopPositionSitsFiftyBelowTheMiddle) {
    jq_showLoading(host);
    jq_showActivityOnTopPosition(host);
    auto loading = jq_getLoadingView(host);
    // Layout is forced so that the position is read after the spinner has been placed. The host is
    // 375 by 600, so its middle is (187.5, 300) and fifty points lower is (187.5, 350).
    loading->layoutIfNeeded();
    EXPECT_EQ(loading->activityIndicator()->center(), CGPointMake(187.5, 350));
    EXPECT_EQ(loading->activityIndicator()->frame().size, CGSizeMake(18, 18));
    jq_hideLoading(host);
}

TEST_F(HostFeedbackTest, EmptyStateCoversTheHostAndKeepsItsScale) {
    // The scale is given once here. The second show below passes none and must still report 0.5,
    // which works because hiding keeps the view and the next show reuses it.
    auto empty = jq_showEmptyWithImageScaleText(host, nullptr, 0.5, "暂无记录");
    EXPECT_EQ(host->subviews().back(), empty);
    EXPECT_EQ(empty->frame(), CGRectMake(0, 0, 375, 600));
    EXPECT_EQ(empty->text(), "暂无记录");
    EXPECT_FLOAT_EQ(empty->scale(), 0.5f);

    jq_hideEmptyView(host);
    EXPECT_FALSE(contains(*host, empty));
    auto again = jq_showEmptyWithImageText(host, nullptr, "还是没有");
    EXPECT_EQ(again, empty);
    EXPECT_FLOAT_EQ(again->scale(), 0.5f);
    jq_hideEmptyView(host);
}

// Three overlays are up at the same time. Hiding all loading must take the big and the dotted one
// and leave the queueing one, which has its own hide call.
TEST_F(HostFeedbackTest, OverlaysComeAndGoByKind) {
    jq_showBigLoadingWithText(host, std::nullopt);
    jq_showDotBigLoadingWithText(host, "支付中");
    jq_showQueuingLoadingWithText(host, "排队中");
    EXPECT_TRUE(jq_hasBigLoading(*host));
    EXPECT_TRUE(jq_hasDotBigLoading(*host));
    auto big = jq_getBigLoadingView(host);
    // A missing text becomes an empty label, not a null one.
    EXPECT_EQ(big->label()->text(), "");
    EXPECT_TRUE(big->activityIndicator()->isAnimating());
    auto queue = jq_getQueuingLoadingView(host);
    EXPECT_EQ(queue->label()->text(), "排队中");

    jq_hideAllLoading(host);
    EXPECT_FALSE(jq_hasBigLoading(*host));
    EXPECT_FALSE(jq_hasDotBigLoading(*host));
    EXPECT_FALSE(big->activityIndicator()->isAnimating());
    EXPECT_TRUE(contains(*host, queue));  // the queueing overlay stays
    jq_hideQueuingLoading(host);
    EXPECT_FALSE(contains(*host, queue));

    jq_showImageUploadingView(host);
    auto uploading = jq_getImageUploadingView(host);
    EXPECT_TRUE(uploading->activityIndicator()->isAnimating());
    jq_hideImageUploadingView(host);
    EXPECT_FALSE(contains(*host, uploading));
    EXPECT_FALSE(uploading->activityIndicator()->isAnimating());
    jq_showImageUploadingView(host);
    // Unlike the loading and empty views, this one is rebuilt after a hide. The old pointer is
    // still held here, so the new view cannot land at the same address and make the comparison
    // misleading.
    EXPECT_NE(jq_getImageUploadingView(host), uploading);  // a new one
    jq_hideImageUploadingView(host);
}

// A progressive show starts with the plain spinner and swaps it for the busy overlay once two
// seconds pass. The three parts cover a hide before the swap, a hide after it, and a second show
// during the wait.
TEST_F(HostFeedbackTest, ProgressiveLoadingGivesWayToTheBusyOverlayAfterTwoSeconds) {
    // Done within two seconds: the overlay never shows.
    jq_showProgressive(host);
    auto loading = jq_getLoadingView(host);
    driver.advance(1.5);
    jq_hideProgressive(host);
    EXPECT_FALSE(contains(*host, loading));
    // This takes the clock to 2.5 s after the show, past the moment of the swap. If the hide had
    // left the wait running, the overlay would be in the tree now.
    driver.advance(1);
    EXPECT_TRUE(loadingView(host)->superview() == nullptr);

    // Slower: the spinner is replaced by the busy overlay, which the hide hides.
    jq_showProgressive(host);
    EXPECT_TRUE(contains(*host, loading));
    driver.advance(2.01);
    EXPECT_FALSE(contains(*host, loading));
    auto overlay = loadingView(host);
    EXPECT_TRUE(contains(*host, overlay));
    EXPECT_FALSE(overlay->isHidden());
    EXPECT_EQ(host->subviews().back(), overlay);
    jq_hideProgressive(host);
    // The overlay is hidden by its flag, whereas the spinner is taken out of the tree, so the two
    // need different checks.
    EXPECT_TRUE(overlay->isHidden());

    // A new progressive show restarts the wait.
    jq_showProgressive(host);
    driver.advance(1.5);
    jq_showProgressive(host);
    // Three seconds have passed since the first show but 1.5 since the second. The spinner is
    // still there, so the earlier wait no longer counts.
    driver.advance(1.5);
    EXPECT_TRUE(contains(*host, loading));
    jq_hideProgressive(host, true);
    EXPECT_FALSE(contains(*host, loading));
}

// Plain toasts do not wait for each other: all three are in the host together with the same
// centre, the middle of 375 by 600.
TEST_F(HostFeedbackTest, TextToastsStackAtTheCentreForTwoSeconds) {
    showToastWithText(host, "一");
    showToastWithText(host, "二");
    showSucToastWithText(host, "三");
    const auto toasts = subviewsOf<JQToastView>(*host);
    ASSERT_EQ(toasts.size(), 3u);
    for (const auto& toast : toasts) EXPECT_EQ(toast->center(), CGPointMake(187.5, 300));
    EXPECT_EQ(toasts[2]->toastType(), 1u);
    // The checks bracket the removal: at 2.39 s all three are still subviews, and at 2.81 s none
    // is. The margin beyond two seconds leaves room for the fades.
    driver.advance(2.39);
    EXPECT_EQ(subviewsOf<JQToastView>(*host).size(), 3u);
    driver.advance(0.42);
    EXPECT_TRUE(subviewsOf<JQToastView>(*host).empty());
}

// Queued toasts appear one at a time, 2.7 s apart. The steps fall at 2.7, 5.4 and 8.1 s, and the
// clock is read just after each.
TEST_F(HostFeedbackTest, QueuedToastsFollowOneAnother) {
    queuedShowToastWithText(host, "first");
    queuedShowToastWithText(host, "second");
    queuedShowToastWithText(host, "third");
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"first"});
    // The text on screen stays at the head of the queue until its step is over, so three entries
    // are expected here, not two.
    EXPECT_EQ(*toastQueue(host), (std::vector<std::string>{"first", "second", "third"}));

    driver.advance(2.69);
    // At 2.69 s the first toast has faded and the second is not yet due, which leaves a short gap
    // with nothing visible.
    EXPECT_TRUE(toastTexts().empty());
    driver.advance(0.02);  // 2.7 s
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"second"});
    driver.advance(2.7);  // 5.4 s
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"third"});
    driver.advance(2.7);
    // The queue empties at the step after the last toast, not when that toast appears.
    EXPECT_TRUE(toastQueue(host)->empty());
    EXPECT_TRUE(toastTexts().empty());

    // The chain ends; the next call starts a new one at once.
    queuedShowToastWithText(host, "again");
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"again"});
}

TEST_F(HostFeedbackTest, ErrorToastsShowOnlyUsableText) {
    // A call to make and the texts that must then be visible; an empty list means no toast at all.
    struct Case {
        std::function<void()> call;
        std::vector<std::string> shown;
    };
    const auto timeout = NSError::errorWithDomain(NSURLErrorDomain, NSURLErrorTimedOut);
    const auto offline = NSError::errorWithDomain(NSURLErrorDomain, NSURLErrorNotConnectedToInternet);
    const auto other = NSError::errorWithDomain("QVServer", 500);
    const auto cancelled = NSError::errorWithDomain(NSURLErrorDomain, NSURLErrorCancelled);
    // The lambdas capture the host and the errors by reference, which holds because they run
    // inside this test. A timeout and a lost connection share one text, while a foreign domain, a
    // cancelled request and a null error stay silent. A default text steps in when the message is
    // empty, unless it is empty too.
    const std::vector<Case> cases = {
        {[&] { showErrorToastwithNetworkError(host, timeout); }, {"网络异常，请检查后重试"}},
        {[&] { showErrorToastwithNetworkError(host, offline); }, {"网络异常，请检查后重试"}},
        {[&] { showErrorToastwithNetworkError(host, other); }, {}},
        {[&] { showErrorToastwithNetworkError(host, cancelled); }, {}},
        {[&] { showErrorToastwithNetworkError(host, nullptr); }, {}},
        {[&] { showErrorToastwithErrorMsg(host, "库存不足"); }, {"库存不足"}},
        {[&] { showErrorToastwithErrorMsg(host, ""); }, {}},
        {[&] { showErrorToastwithErrorMsg(host, std::nullopt); }, {}},
        {[&] { showErrorToastwithErrorMsgAndDefaultErrorMsg(host, "", "请稍后再试"); }, {"请稍后再试"}},
        {[&] { showErrorToastwithErrorMsgAndDefaultErrorMsg(host, "已售罄", "请稍后再试"); }, {"已售罄"}},
        {[&] { showErrorToastwithErrorMsgAndDefaultErrorMsg(host, std::nullopt, ""); }, {}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        cases[i].call();
        EXPECT_EQ(toastTexts(), cases[i].shown) << "case " << i;
        // Lets the toast of this case run out; otherwise its text would still be listed when the
        // next case is checked.
        driver.settle(5);
    }
}

TEST_F(HostFeedbackTest, HostGoneBeforeTheQueueStepIsHarmless) {
    auto other = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    queuedShowToastWithText(other, "a");
    // The second text keeps a step of the queue pending when the test lets go of the host.
    queuedShowToastWithText(other, "b");
    std::weak_ptr<UIView> weak = other;
    other.reset();
    driver.settle(10);  // the timers held it until they ran out
    EXPECT_TRUE(weak.expired());
}

}  // namespace

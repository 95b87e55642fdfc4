// The toast engine on a host view: placement, the timed life of a toast on
// the manual clock, taps, caller-made animations, message boxes and the
// activity box.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UIKit/KVTestDriver.h"
#include "LWUI/Toast/LWToast.h"
#include "LWUI/Toast/LWToastSetting.h"
#include "UIKit/UIActivityIndicatorView.h"
#include "UIKit/UIKit.h"
#include "LWUI/Toast/UIView+LWToast.h"

namespace {

// Looks at direct subviews only and compares by identity, so it tells whether this very toast is
// still attached.
bool contains(const UIView& host, const std::shared_ptr<UIView>& view) {
    for (const auto& sub : host.subviews())
        if (sub == view) return true;
    return false;
}

// Returns the first label among the direct subviews, or null if the box has none.
std::shared_ptr<UILabel> firstLabel(const UIView& box) {
    for (const auto& sub : box.subviews())
        if (auto label = std::dynamic_pointer_cast<UILabel>(sub)) return label;
    return nullptr;
}

// Keeps subview order, which lets a test tell the title from the message by position.
std::vector<std::shared_ptr<UILabel>> labels(const UIView& box) {
    std::vector<std::shared_ptr<UILabel>> out;
    for (const auto& sub : box.subviews())
        if (auto label = std::dynamic_pointer_cast<UILabel>(sub)) out.push_back(label);
    return out;
}

// Four bytes per pixel, all set to 200, alpha included. Side 4 needs 4 * 4 * 4 = 64 bytes.
std::shared_ptr<UIImage> solidImage(size_t side) {
    std::vector<uint8_t> rgba(side * side * 4, 200);
    return UIImage::imageWithCGImage(CGImage::createWithRGBA(side, side, rgba.data()));
}

// Fixture with a 300 x 600 host in a key window. Expected centres and box limits follow from that
// size, and time passes only when a test moves the driver.
class LWToastTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
        host = std::make_shared<UIView>(CGRectMake(0, 0, 300, 600));
        window->addSubview(host);
        driver.runUntilIdle();
    }
    // The settings object is shared between tests, and some of them change it, so it is loaded
    // again here. The long settle then gives toasts and timers still running time to end before
    // the next test.
    void TearDown() override {
        LWToastSetting::shareLWToastSetting()->loadSetting();
        KVTestDriver::resetUIState();
        driver.settle(30);
    }

    std::shared_ptr<UIView> box(CGFloat w = 100, CGFloat h = 40) {
        auto view = std::make_shared<UIView>(CGRectMake(0, 0, w, h));
        view->setBackgroundColor(UIColor::blackColor());
        return view;
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIView> host;
    KVTestDriver driver;
};

// The life of a 2 s toast is 0.4 s fade-in, 2 s visible and 0.4 s fade-out, so the timer fires at
// 2.4 s and the view goes at 2.8 s. The clock stops 0.01 s before and after both moments, which
// pins them down without landing on the edge.
TEST_F(LWToastTest, TimedToastFadesInStaysAndIsRemovedOnTheClock) {
    auto toast = box();
    showToastDurationPosition(host, toast, 2, "center");

    ASSERT_TRUE(contains(*host, toast));
    EXPECT_EQ(host->subviews().back(), toast);
    EXPECT_EQ(toast->center(), CGPointMake(150, 300));
    EXPECT_TRUE(toast->isUserInteractionEnabled());
    EXPECT_TRUE(toast->isExclusiveTouch());

    driver.advance(0.4);  // fully visible once the fade-in is over
    EXPECT_DOUBLE_EQ(toast->alpha(), 1);
    driver.advance(1.99);  // 2.39 s
    EXPECT_DOUBLE_EQ(toast->alpha(), 1);
    EXPECT_TRUE(contains(*host, toast));

    driver.advance(0.02);  // 2.41 s: the timer fired, fading out
    // `alpha` holds the target value as soon as the fade starts, so it reads 0 while the toast is
    // still attached.
    EXPECT_DOUBLE_EQ(toast->alpha(), 0);
    EXPECT_TRUE(contains(*host, toast));
    driver.advance(0.38);  // 2.79 s
    EXPECT_TRUE(contains(*host, toast));
    driver.advance(0.02);  // 2.81 s
    EXPECT_FALSE(contains(*host, toast));
}

// Text is matched without regard to case. "top" gives 10 + 40 / 2 = 30, and "bottom" gives 600 -
// 40 / 2 - 10 = 570. Unknown text and an empty position fall back to the bottom, while a point is
// taken as the centre unchanged.
TEST_F(LWToastTest, PositionsByTextPointOrAnythingElse) {
    struct Case {
        LWToastPosition position;
        CGPoint centre;
    };
    // Host 300 x 600, toast 100 x 40, vertical padding 10.
    const std::vector<Case> cases = {
        {"top", CGPointMake(150, 30)},       {"TOP", CGPointMake(150, 30)},
        {"center", CGPointMake(150, 300)},   {"Center", CGPointMake(150, 300)},
        {"bottom", CGPointMake(150, 570)},   {"left", CGPointMake(150, 570)},
        {LWToastPosition(), CGPointMake(150, 570)}, {CGPointMake(30, 40), CGPointMake(30, 40)},
    };
    auto toast = box();
    for (const auto& c : cases) EXPECT_EQ(centerPointForPosition(*host, c.position, *toast), c.centre);
}

// A second toast neither waits for the first nor moves it. Both sit at the same bottom position
// and may overlap.
TEST_F(LWToastTest, ToastsDoNotQueueEachRunsOnItsOwnTimer) {
    makeToast(host, "first");
    driver.advance(1);
    makeToast(host, "second");
    ASSERT_EQ(host->subviews().size(), 2u);
    auto first = host->subviews()[0];
    auto second = host->subviews()[1];
    EXPECT_EQ(first->center().y, second->center().y);  // both at the bottom
    EXPECT_EQ(first->center().y, 600 - first->frame().size.height / 2 - 10);
    EXPECT_EQ(firstLabel(*second)->text(), "second");

    // The default duration is 3 s: the first is gone at 3.8 s, the second at 4.8 s.
    driver.advance(2.81);
    EXPECT_FALSE(contains(*host, first));
    EXPECT_TRUE(contains(*host, second));
    driver.advance(1);
    EXPECT_TRUE(host->subviews().empty());
}

// A tap takes the place of the timer: it runs the callback, drops the stored timer and starts the
// fade-out. If the timer stayed alive, it would fire on a toast that is already gone.
TEST_F(LWToastTest, TapRunsTheCallbackOnceAndHidesAtOnce) {
    int taps = 0;
    auto toast = box(200, 100);
    showToastDurationPositionTapCallback(host, toast, 5, "center", [&] { ++taps; });
    // Past the 0.4 s fade-in, but well before the 5 s timer.
    driver.advance(0.5);

    ASSERT_TRUE(driver.tap(toast));
    EXPECT_EQ(taps, 1);
    EXPECT_DOUBLE_EQ(toast->alpha(), 0);
    EXPECT_FALSE(toast->associatedObject(LWToastTimerKey).has_value());
    // Covers the 0.4 s fade-out counted from the tap.
    driver.advance(0.4);
    EXPECT_FALSE(contains(*host, toast));
    driver.settle(10);  // the cancelled timer never fires again
    EXPECT_EQ(taps, 1);
}

// The setting is changed before the toast is shown, and the toast then gets no gesture recognizer
// at all. The timer is unaffected and removes it after 0.4 + 2 + 0.4 s.
TEST_F(LWToastTest, WithoutHidesOnTapATapDoesNothing) {
    LWToastSetting::shareLWToastSetting()->setLWToastHidesOnTap(false);
    auto toast = box(200, 100);
    showToastDurationPosition(host, toast, 2, "center");
    EXPECT_TRUE(toast->gestureRecognizers().empty());
    driver.tap(CGPointMake(150, 300));
    EXPECT_DOUBLE_EQ(toast->alpha(), 1);
    driver.advance(2.81);
    EXPECT_FALSE(contains(*host, toast));
}

// With caller-made animations the toast gets neither a timer nor a tap recognizer, so it stays
// until `hideToast` is called. Removing the view is then the job of the hide block.
TEST_F(LWToastTest, CallerMadeAnimationsRunOnceAndOnlyOnHide) {
    std::vector<std::string> calls;
    auto toast = box();
    showToastShowWithAnimationBlockHideWithAnimationBlock(
        host, toast,
        [&](const std::shared_ptr<UIView>& h, const std::shared_ptr<UIView>& t) {
            // Records "show?" if the block receives other views than the ones passed in, so the
            // comparison of `calls` catches wrong arguments too.
            calls.push_back(h == host && t == toast ? "show" : "show?");
        },
        [&](const std::shared_ptr<UIView>& h, const std::shared_ptr<UIView>& t) {
            calls.push_back("hide");
            t->removeFromSuperview();
        });
    EXPECT_EQ(toast->center(), CGPointMake(150, 300));
    EXPECT_TRUE(toast->gestureRecognizers().empty());
    driver.settle(20);  // no timer: it stays
    EXPECT_TRUE(contains(*host, toast));

    hideToast(host, toast);
    // The second call must not run the hide block again, or `calls` would hold "hide" twice.
    hideToast(host, toast);
    EXPECT_EQ(calls, (std::vector<std::string>{"show", "hide"}));
    EXPECT_FALSE(contains(*host, toast));

    // Without a hide animation, hideToast leaves the toast in place.
    auto stays = box();
    showToastShowWithAnimationBlockHideWithAnimationBlock(host, stays, [](auto&, auto&) {}, nullptr);
    hideToast(host, stays);
    EXPECT_TRUE(contains(*host, stays));
}

// Expected sizes are built from measured text instead of fixed numbers, so they hold for whatever
// font metrics apply. Text may take up to 80 percent of the host, here 240 x 480, and 10 points of
// padding surround each part.
TEST_F(LWToastTest, MessageBoxesAreLaidOutAroundTheirText) {
    const auto s = LWToastSetting::shareLWToastSetting();
    const CGSize limit = CGSizeMake(300 * 0.8, 600 * 0.8);
    const CGSize msg = sizeForString("hello toast", s->messageLabelFont(), limit, NSLineBreakByWordWrapping);
    // Guards the size checks below, which would say little about text layout if the text measured
    // as empty.
    ASSERT_GT(msg.width, 0);

    // Message only: 10 around the text.
    auto plain = viewForMessage(*host, "hello toast", std::nullopt, nullptr);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->frame().size, CGSizeMake(msg.width + 20, msg.height + 20));
    EXPECT_EQ(firstLabel(*plain)->frame().origin, CGPointMake(10, 10));
    EXPECT_EQ(plain->layer()->cornerRadius(), 10);
    EXPECT_NEAR(plain->backgroundColor()->alpha(), 0.8, 1e-6);

    // Image and message: the message right of the 80 x 80 image, centred vertically.
    auto withImage = viewForMessage(*host, "hello toast", std::nullopt, solidImage(4));
    // The image takes 80 points from the text's width limit, leaving 240 - 80 = 160. The text
    // starts at 10 + 80 + 10 = 100, and the image with its padding makes the box 100 high.
    const CGSize msgBeside = sizeForString("hello toast", s->messageLabelFont(),
                                           CGSizeMake(limit.width - 80, limit.height), NSLineBreakByWordWrapping);
    EXPECT_EQ(withImage->frame().size, CGSizeMake(100 + msgBeside.width + 10, 100));
    EXPECT_EQ(firstLabel(*withImage)->frame().origin.x, 100);
    EXPECT_DOUBLE_EQ(firstLabel(*withImage)->center().y, 50);
    EXPECT_TRUE(std::dynamic_pointer_cast<UIImageView>(withImage->subviews().back()));

    // Title only: tall enough for the title.
    const CGSize title = sizeForString("Title", s->titleLabelFont(), limit, NSLineBreakByWordWrapping);
    auto titled = viewForMessage(*host, std::nullopt, "Title", nullptr);
    EXPECT_EQ(titled->frame().size.height, title.height + 20);

    // Title above message.
    auto both = viewForMessage(*host, "hello toast", "Title", nullptr);
    const auto parts = labels(*both);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0]->text(), "Title");
    // The title sits on top, so the message starts below the upper padding, the title's height and
    // another 10 points.
    EXPECT_EQ(parts[1]->frame().origin.y, 10 + title.height + 10);
    EXPECT_EQ(both->frame().size.height, 10 + title.height + 10 + msg.height + 10);

    // Nothing to show: no box, and nothing is added.
    EXPECT_EQ(viewForMessage(*host, std::nullopt, std::nullopt, nullptr), nullptr);
    makeToastDurationPositionTitleImage(host, std::nullopt, 2, "center", std::nullopt, nullptr);
    EXPECT_TRUE(host->subviews().empty());
}

// The setting takes effect when a box is built, so a second box is made after the change.
TEST_F(LWToastTest, ShadowFollowsTheSetting) {
    auto plain = viewForMessage(*host, "x", std::nullopt, nullptr);
    EXPECT_EQ(plain->layer()->shadowOpacity(), 0);
    LWToastSetting::shareLWToastSetting()->setLWToastDisplayShadow(true);
    auto shadowed = viewForMessage(*host, "x", std::nullopt, nullptr);
    EXPECT_FLOAT_EQ(shadowed->layer()->shadowOpacity(), 0.8f);
    EXPECT_EQ(shadowed->layer()->shadowRadius(), 6);
    EXPECT_EQ(shadowed->layer()->shadowOffset(), CGSizeMake(4, 4));
}

// A host holds at most one activity box. Further requests are ignored while one exists, and it
// counts as existing until its fade-out has ended, not just until it is told to hide.
TEST_F(LWToastTest, OneActivityBoxPerHostUntilItHasFadedOut) {
    makeToastActivity(host);
    makeToastActivity(host);
    auto activity = LWToastActivityView(*host);
    ASSERT_TRUE(activity);
    EXPECT_EQ(host->subviews().size(), 1u);
    EXPECT_EQ(activity->frame().size, CGSizeMake(80, 80));
    EXPECT_EQ(activity->center(), CGPointMake(150, 300));
    auto spinner = std::dynamic_pointer_cast<UIActivityIndicatorView>(activity->subviews().back());
    ASSERT_TRUE(spinner);
    EXPECT_TRUE(spinner->isAnimating());

    hideToastActivity(host);
    // No time has passed since the hide call, so the old box is still registered and no box with
    // the text appears.
    makeToastActivityWithMessage(host, "wait");  // refused while fading out
    EXPECT_EQ(LWToastActivityView(*host), activity);
    // Just past the 0.4 s fade-out. From here on the host accepts a new activity box.
    driver.advance(0.41);
    EXPECT_EQ(LWToastActivityView(*host), nullptr);
    EXPECT_TRUE(host->subviews().empty());

    makeToastActivityWithMessagePosition(host, "wait", "top");
    auto withText = LWToastActivityView(*host);
    ASSERT_TRUE(withText);
    auto label = firstLabel(*withText);
    ASSERT_TRUE(label);
    const CGFloat sw = 37;  // the large spinner
    // With text the width is two spinner widths, the label and half a spinner: a label 30 wide
    // would give 74 + 30 + 18.5 = 122.5. The height stays 80, as without text.
    EXPECT_EQ(withText->frame().size,
              CGSizeMake(2 * sw + label->frame().size.width + sw / 2, 80));
    // Half the box height plus the vertical padding, the same rule as for a "top" toast.
    EXPECT_EQ(withText->center().y, 40 + 10);
}

// No host is passed; the toast appears in the window that `SetUp` made key. It fades in for 0.4 s,
// stays for another 0.4 s and fades out for 0.4 s, so it is gone after 1.2 s.
TEST_F(LWToastTest, KeyWindowToastShowsForTheFadeDurationAtTheCentre) {
    LWToast::showToastWithMessage("saved");
    ASSERT_FALSE(window->subviews().empty());
    // The host view is also a subview of this window, so the toast is taken from the back, where
    // the latest addition sits.
    auto toast = window->subviews().back();
    EXPECT_EQ(toast->center(), CGPointMake(window->bounds().size.width / 2, window->bounds().size.height / 2));
    driver.advance(0.79);
    EXPECT_DOUBLE_EQ(toast->alpha(), 1);
    driver.advance(0.02);  // hidden at 0.4 + 0.4
    EXPECT_DOUBLE_EQ(toast->alpha(), 0);
    driver.advance(0.4);
    EXPECT_FALSE(contains(*window, toast));
}

}  // namespace

// The push reminder's 15-day rule and its popup, and the float icon over
// the home screen as the pop answers come.
#include "HomeTestSupport.h"
#include "JQUI/Popup/JQAlertContainerView.h"
#include "QVHome/Data/QVHomePopRequest.h"
#include "QVHome/Float/QVOpenPushRemindView.h"
#include "QVHome/QVHomePageViewController.h"
#include "QVUtils/NSUserDefaults+QVFlags.h"
#include "support/RecordingLogger.h"

namespace hometest {
namespace {

using json = nlohmann::json;

constexpr double kDay = 86400;

// Reads and writes the stored reminder date directly, where nullopt stands for never reminded, and
// finds the popup by searching the window.
class PushRemindTest : public HomeUITest {
protected:
    std::optional<double> stored() { return lastPushRemindAlertedDate(NSUserDefaults::standardUserDefaults()); }
    void store(std::optional<double> date) { setLastPushRemindAlertedDate(NSUserDefaults::standardUserDefaults(), date); }
    // Walks the whole view tree from the window, so it finds the popup whichever container holds
    // it. Returns null when none is up.
    std::shared_ptr<QVOpenPushRemindView> popupOnScreen() {
        std::shared_ptr<QVOpenPushRemindView> found;
        std::function<void(const std::shared_ptr<UIView>&)> walk = [&](const std::shared_ptr<UIView>& v) {
            if (auto p = std::dynamic_pointer_cast<QVOpenPushRemindView>(v)) found = p;
            for (const auto& sub : v->subviews()) walk(sub);
        };
        walk(window);
        return found;
    }
};

// The question has a side effect: a yes stores the current time, so asking again right away gives
// no. Each case therefore sets its own date first.
TEST_F(PushRemindTest, TheReminderIsDueOnceInFifteenDaysWhileNotificationsAreOff) {
    const double now = KVClock::wallNow();
    struct Case {
        const char* record;
        bool authorized;
        std::optional<double> last;
        bool due;
        bool storesNow;  // else: the date after is `last`, or none when authorised
    } cases[] = {
        {"authorised clears the date", true, now - kDay, false, false},
        {"never reminded", false, std::nullopt, true, true},
        {"14 days ago", false, now - 14 * kDay, false, false},
        {"exactly 15 days ago", false, now - 15 * kDay, false, false},
        {"16 days ago", false, now - 16 * kDay, true, true},
        {"a date in the future", false, now + kDay, false, false},
    };
    for (const auto& c : cases) {
        store(c.last);
        EXPECT_EQ(QVOpenPushRemindView::shouldshowOpenPushRemindViewWithIsPushAuthorized(c.authorized), c.due)
            << c.record;
        if (c.storesNow) {
            ASSERT_TRUE(stored()) << c.record;
            // The clock is read again after the call, hence the tolerance of one second.
            EXPECT_NEAR(*stored(), KVClock::wallNow(), 1) << c.record;
        } else if (c.authorized) {
            // Authorisation erases the date, so if notifications are turned off later the user
            // counts as never reminded and is due at once.
            EXPECT_FALSE(stored()) << c.record;
        } else {
            // A no while notifications are off must leave the date alone; renewing it on each
            // check would push the reminder back forever.
            EXPECT_EQ(stored(), c.last) << c.record;
        }
    }
}

TEST_F(PushRemindTest, ThePopupShowsUnlessAHigherPopupIsUpAndClosesASecondAfterOpening) {
    QVOpenPushRemindView::showIfNeededWithIsPushAuthorized(false);
    driver.settle(1);
    auto popup = popupOnScreen();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(driver.findByText("小岫能帮您开启消息通知哦！"));
    driver.renderToPNG((kvtest::pictureDir("QVHome") / "home-push-remind.png").string());

    // The card sits 40 above the middle; its height follows its content.
    popup->layoutIfNeeded();
    const CGRect card = popup->card()->frame();
    EXPECT_NEAR(CGRectGetMidY(card), popup->bounds().size.height / 2 - 40, 1);
    EXPECT_NEAR(card.origin.x, 30, 0.5);

    // The two steps bracket the delay: the popup is still up 0.9 seconds after the tap and gone
    // after 1.1.
    ASSERT_TRUE(driver.tap(popup->openButton()));
    driver.advance(0.9);
    EXPECT_TRUE(popupOnScreen());
    driver.advance(0.2);
    driver.runUntilIdle();
    EXPECT_FALSE(popupOnScreen());

    // The close button closes at once.
    store(std::nullopt);
    // The first showing stored a date, so without clearing it this call would find the reminder
    // not due.
    QVOpenPushRemindView::showIfNeededWithIsPushAuthorized(false);
    driver.settle(1);
    ASSERT_TRUE(popupOnScreen());
    ASSERT_TRUE(driver.tap(popupOnScreen()->closeButton()));
    driver.runUntilIdle();
    EXPECT_FALSE(popupOnScreen());

    // A popup of level 2000 keeps the reminder off the screen, yet it counts.
    store(std::nullopt);
    auto alert = std::make_shared<UIView>(CGRectMake(0, 0, 200, 100));
    ASSERT_TRUE(JQAlertContainerView::showWithViewAndTapBlockAutoLayoutAlertLevel(alert, nullptr, false, 2000));
    driver.settle(1);
    QVOpenPushRemindView::showIfNeededWithIsPushAuthorized(false);
    driver.settle(1);
    EXPECT_FALSE(popupOnScreen());
    // The date is stored when the reminder falls due, not when it is seen, so a blocked popup also
    // waits out the fifteen days.
    EXPECT_TRUE(stored());
}

class FloatIconTest : public HomeUITest {
protected:
    // Waits for both the static data and the first pop request, then settles so that the answer
    // has been applied before a test looks at the icon. The reminder date is set to now first,
    // which keeps that popup from covering the screen.
    std::shared_ptr<QVHomePageViewController> openHome() {
        store();
        auto home = std::make_shared<QVHomePageViewController>();
        pushScreen(home);
        EXPECT_TRUE(runUntil([&] { return !home->staticData().empty() && !calls(kQVHomePopPath).empty(); }));
        driver.settle(1);
        return home;
    }
    // No reminder in these tests.
    void store() { setLastPushRemindAlertedDate(NSUserDefaults::standardUserDefaults(), KVClock::wallNow()); }
    size_t pops() { return calls(kQVHomePopPath).size(); }
    // Covers the home screen with an empty one and uncovers it, which makes it appear again and
    // ask again. The count is taken beforehand so that the wait ends on a new request and not on
    // an earlier one.
    void appearAgain(const std::shared_ptr<QVHomePageViewController>& home) {
        const size_t before = pops();
        nav->pushViewController(std::make_shared<UIViewController>(), false);
        driver.settle(1);
        nav->popViewControllerAnimated(false);
        EXPECT_TRUE(runUntil([&] { return pops() > before; }));
        driver.settle(1);
        (void)home;
    }
};

// One screen goes through all the answers in turn, since each step depends on the state the last
// one left: shown, kept after a failure, hidden, shown again.
TEST_F(FloatIconTest, EachAppearanceAsksAgainAndTheAnswerShowsHidesOrKeepsTheIcon) {
    auto home = openHome();
    ASSERT_TRUE(home->madeFloatIcon());
    EXPECT_FALSE(home->madeFloatIcon()->isHidden());
    EXPECT_EQ(home->popModel()->jumpUrl, "zuderezado://reservationentrance");
    // Floating over the lower right, above the tab bar, in front of the table and bar.
    home->view()->layoutIfNeeded();
    const CGRect frame = home->madeFloatIcon()->frame();
    const CGRect bounds = home->view()->bounds();
    EXPECT_EQ(frame.size.width, 95);
    EXPECT_EQ(CGRectGetMaxX(frame), bounds.size.width - 20);
    EXPECT_EQ(CGRectGetMaxY(frame), bounds.size.height - (49 + JQSafeAreaBottomHeight() + 60));
    // The last subview is drawn in front and gets touches first, so the icon must stay at the end
    // of the list.
    EXPECT_EQ(home->view()->subviews().back(), home->madeFloatIcon());

    ASSERT_TRUE(driver.tap(home->madeFloatIcon()));
    ASSERT_EQ(router->opened.size(), 1u);
    EXPECT_EQ(router->opened[0].first, "reservationentrance");
    const auto lines = BuglyLog::recordedLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().message, "Float icon url is zuderezado://reservationentrance");

    // A failed request leaves it visible and is reported.
    KVBrandHome::failNext(server(), KVBrandHome::Endpoint::Pop, 5000, "系统繁忙");
    appearAgain(home);
    EXPECT_FALSE(home->madeFloatIcon()->isHidden());
    const auto reports = Bugly::recordedReports();
    // Searches all reports because others may have been recorded around this one.
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](const NSError& e) { return e.code == 5000; }));

    // An answer without a picture hides it.
    KVBrandHome::setPop(server(), {{"pictureUrl", ""}, {"jumpUrl", "zuderezado://mall"}});
    appearAgain(home);
    // The icon is only hidden, not removed, and the model is not replaced: its jumpUrl is still
    // the reservation one, not the mall link that came with the empty picture.
    EXPECT_TRUE(home->madeFloatIcon()->isHidden());
    EXPECT_EQ(home->popModel()->jumpUrl, "zuderezado://reservationentrance") << "kept from the last picture";

    // A picture again shows it.
    KVBrandHome::setPop(server(), {{"pictureUrl", "https://127.0.0.1:1/none.png"}, {"jumpUrl", "zuderezado://mall"}});
    appearAgain(home);
    EXPECT_FALSE(home->madeFloatIcon()->isHidden());
    EXPECT_EQ(home->popModel()->jumpUrl, "zuderezado://mall");
}

// The failure must be logged and reported even when the screen that asked no longer exists, so the
// handling cannot depend on a living controller.
TEST_F(FloatIconTest, AFailureIsLoggedWithTheErrorsDescriptionAlsoAfterTheScreenHasGone) {
    store();
    auto recorder = std::make_shared<kvtest::RecordingLogger>();
    KVLog::add(recorder);
    // A home screen that asks and is gone before the answer comes.
    KVBrandHome::failNext(server(), KVBrandHome::Endpoint::Pop, 5000, "系统繁忙");
    const size_t reportsBefore = Bugly::recordedReports().size();
    const size_t before = pops();
    {
        // The block drops the test's only reference right after the request is sent, before the
        // run loop can deliver the answer.
        auto home = std::make_shared<QVHomePageViewController>();
        home->requestFloatIcon();
    }
    // With no screen left to observe, the growing number of reports is the sign that the answer
    // was handled.
    ASSERT_TRUE(runUntil([&] { return Bugly::recordedReports().size() > reportsBefore; }));
    EXPECT_GT(pops(), before);
    // Flushing before the recorder is removed makes sure that lines still queued reach it.
    KVLog::flushAll();
    KVLog::remove(recorder);
    std::vector<std::string> lines;
    for (const auto& record : recorder->records())
        if (record.message.find("Float-icon request failed: ") != std::string::npos) lines.push_back(record.message);
    ASSERT_EQ(lines.size(), 1u);
    // The server's message appears as the error's domain and its code as the error's code.
    EXPECT_NE(lines[0].find("Float-icon request failed: Error Domain=系统繁忙 Code=5000 \""), std::string::npos)
        << lines[0];
    EXPECT_EQ(Bugly::recordedReports().back().code, 5000);
}

// Null data and an array both give no pop model. The icon is then not created at all, unlike the
// hidden icon that remains once a picture has been shown.
TEST_F(FloatIconTest, AnAnswerWithoutAPictureNeverMakesTheIcon) {
    KVBrandHome::setPop(server(), nullptr);
    auto home = openHome();
    EXPECT_FALSE(home->madeFloatIcon());
    KVBrandHome::answerNextWithData(server(), KVBrandHome::Endpoint::Pop, json::array({1}));
    appearAgain(home);
    EXPECT_FALSE(home->madeFloatIcon());
}

}  // namespace
}  // namespace hometest

/*
 * Checks the container that dims the screen behind a popup, above all the rule that decides by
 * level whether a new popup may appear. A popup is admitted when its level is at least that of the
 * topmost one already listed on the visible screen. Otherwise the show returns null and logs the
 * reason. List entries follow the lifetime of the container, not its place in the view tree, so a
 * test that wants a clean screen must both remove a container and release its references.
 */
#include <gtest/gtest.h>

#include "JQLog/JQLog.h"
#include "Logging/KVLog.h"
#include "UIKit/KVLayout.h"
#include "PopupTestSupport.h"
#include "UIKit/UIScreen.h"
#include "JQUI/Popup/UIView+JQPopup.h"
#include "LWCommonUtility/UIView+LWFrame.h"

namespace {

std::shared_ptr<UIView> card(CGFloat w = 100, CGFloat h = 60) {
    auto v = std::make_shared<UIView>(CGRectMake(0, 0, w, h));
    v->setBackgroundColor(UIColor::whiteColor());
    return v;
}

// The default argument is evaluated at each call, so every show without a view gets a new card and
// popups never share one.
std::shared_ptr<JQAlertContainerView> showAt(double level, const std::shared_ptr<UIView>& view = card()) {
    return JQAlertContainerView::showWithViewAndTapBlockAutoLayoutAlertLevel(view, nullptr, false, level);
}

using PopupLevelTest = PopupScreenTest;

TEST_F(PopupLevelTest, LevelRuleAdmitsEqualOrHigherAndLogsEveryRefusal) {
    struct Case {
        std::vector<double> shown;
        double candidate;
        bool admitted;
    };
    // Levels in shown are listed from low to high, because they are put up by the same rule and
    // the test requires each to be admitted. In the row {1500, 2000} the candidate 1999 beats the
    // first but not the topmost, and is refused.
    const std::vector<Case> cases = {
        {{}, 0, true},
        {{}, -5, true},
        {{2000}, 2000, true},      // equal levels stack
        {{2000}, 1500, false},     // the reminder card under an alert
        {{9100}, 2000, false},     // an alert under the upgrade alert
        {{2000}, 9100, true},      // the upgrade alert over an alert
        {{1500, 2000}, 1999, false},
        {{2000, 2000}, 2000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "candidate " << c.candidate << " over " << c.shown.size() << " popups");
        std::vector<std::shared_ptr<JQAlertContainerView>> kept;
        for (double level : c.shown) kept.push_back(showAt(level));
        for (const auto& k : kept) ASSERT_NE(k, nullptr);
        // Clears whatever the preparation logged, so that the counts below belong to the candidate
        // alone.
        logs.clear();

        auto popup = card();
        // The popup starts inside another view so that the refused case can show that it is
        // detached from there as well, not merely left out of a container.
        auto previousHolder = std::make_shared<UIView>();
        previousHolder->addSubview(popup);
        auto shown = showAt(c.candidate, popup);

        EXPECT_EQ(shown != nullptr, c.admitted);
        EXPECT_EQ(containers().size(), kept.size() + (c.admitted ? 1 : 0));
        if (c.admitted) {
            EXPECT_EQ(containers().back(), shown) << "the newest popup lies on top";
            EXPECT_TRUE(logs.empty());
        } else {
            EXPECT_EQ(popup->superview(), nullptr) << "a refused popup leaves its earlier holder";
            ASSERT_EQ(logs.size(), 1u);
            EXPECT_EQ(logs[0].prefix, "JQUI");
            EXPECT_TRUE(logged({"refused", "UIView"})) << logs[0].message;
        }
        // Removal alone is not enough, since a container that is still alive keeps counting. If
        // the first row's container at level 0 survived, the second row's candidate at -5 would be
        // refused.
        for (const auto& k : containers()) k->removeFromSuperview();
        kept.clear();
        shown.reset();
    }
}

TEST_F(PopupLevelTest, RefusalNamesBothLevels) {
    auto alert = showAt(2000);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(showAt(1500), nullptr);
    EXPECT_TRUE(logged({"level 1500", "level 2000"}));
    EXPECT_EQ(logs.at(0).level, 4) << "written as a warning";
}

// The same popup is judged twice: off the screen but alive, 9100 still blocks 2000, and once
// destroyed it does not even block 1500.
TEST_F(PopupLevelTest, GoneContainersNoLongerCountButKeptOnesDo) {
    auto upgrade = showAt(9100);
    ASSERT_NE(upgrade, nullptr);
    upgrade->removeFromSuperview();
    // Still alive (this test holds it): its entry still counts.
    EXPECT_EQ(showAt(2000), nullptr);

    upgrade.reset();  // destroyed: its entry reads as empty and is skipped
    EXPECT_EQ(topmostPopup(*root->view()), nullptr);
    EXPECT_NE(showAt(1500), nullptr);
}

TEST_F(PopupLevelTest, EachScreenKeepsItsOwnList) {
    ASSERT_NE(showAt(2000), nullptr);
    auto next = std::make_shared<UIViewController>();
    nav->pushViewController(next, false);
    driver.settle();
    // Popups go to the screen the router reports as visible. If the push had not settled, the next
    // show would be judged against the first screen and its 2000.
    ASSERT_EQ(JQRouter::instance()->topVisibleViewController(), next);

    auto card1500 = showAt(1500);
    EXPECT_NE(card1500, nullptr) << "judged against the new screen's empty list";
    EXPECT_EQ(containersOn(next).size(), 1u);
    EXPECT_EQ(containers().size(), 1u) << "the earlier popup stays on the earlier screen";
}

TEST_F(PopupLevelTest, NoVisibleScreenRefusesAndSaysSo) {
    JQRouter::instance()->setRootNavigationController(nullptr);
    EXPECT_EQ(showAt(2000), nullptr);
    EXPECT_TRUE(logged({"refused", "no visible screen"}));
}

TEST_F(PopupLevelTest, LevelIsReadBackAtSinglePrecision) {
    UIView v;
    EXPECT_EQ(jqPopupLevel(v), 0);
    setJqPopupLevel(v, 0.1);
    // The level passes through a float: 0.1 comes back as about 0.1000000015, not as the double
    // 0.1. Levels that differ by less than float precision therefore compare as equal.
    EXPECT_EQ(jqPopupLevel(v), static_cast<double>(0.1f));
}

TEST_F(PopupLevelTest, ContainerCoversTheScreenAndCentresThePopup) {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    auto popup = card(120, 80);
    auto container =
        JQAlertContainerView::showWithViewAndTapBlockAutoLayoutVerticalOffsetAlertLevel(popup, nullptr, false, 20, 2000);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->frame(), CGRectMake(0, 0, screen.size.width, screen.size.height));
    EXPECT_EQ(popup->center(), CGPointMake(screen.size.width / 2, screen.size.height / 2 + 20));
    // The dimming sits in the background colour's alpha. Lowering the container's own alpha
    // instead would make the popup inside it translucent too.
    EXPECT_EQ(container->alpha(), 1);
    const auto bg = container->backgroundColor();
    ASSERT_TRUE(bg.has_value());
    EXPECT_NEAR(bg->alpha(), 0.5, 1e-6);

    // With constraints the popup's own size constraints hold it.
    auto constrained = std::make_shared<UIView>();
    KVLayout::make(constrained, [](KVConstraintMaker& m) { m.size.equalTo(CGSizeMake(200, 100)); });
    auto second = JQAlertContainerView::showWithViewAndTapBlockAutoLayoutAlertLevel(constrained, nullptr, true, 2000);
    ASSERT_NE(second, nullptr);
    // The constrained view starts with an empty frame and gets its size and position only from a
    // layout pass, so the pass must come before the frame is read.
    second->layoutIfNeeded();
    EXPECT_EQ(constrained->frame(),
              CGRectMake((screen.size.width - 200) / 2, (screen.size.height - 100) / 2, 200, 100));
}

TEST_F(PopupLevelTest, TapsOnTheDimmedAreaRunTheCallbackOnly) {
    int taps = 0;
    auto tapped = JQAlertContainerView::showWithViewAndTapBlock(card(), [&] { ++taps; });
    ASSERT_NE(tapped, nullptr);
    driver.tap(CGPointMake(10, 10));
    EXPECT_EQ(taps, 1);
    // The tap ran the callback and nothing else, so the container has to be taken down by hand.
    // This leaves the second one alone on the screen for the count below.
    tapped->removeFromSuperview();
    tapped.reset();

    auto silent = JQAlertContainerView::showWithViewAndTapBlock(card(), nullptr);
    ASSERT_NE(silent, nullptr);
    driver.tap(CGPointMake(10, 10));
    EXPECT_EQ(containers().size(), 1u) << "a container without a callback stays";
}

class CapturingLogger : public KVLogger {
public:
    void receive(const KVLogMessage& message) override {
        // Messages may be delivered from another thread, so the list is guarded while it grows.
        std::lock_guard lock(mutex);
        lines.push_back(message);
    }
    std::mutex mutex;
    std::vector<KVLogMessage> lines;
};

TEST_F(PopupLevelTest, DestroyedContainerWritesItsInfoLine) {
    auto logger = std::make_shared<CapturingLogger>();
    KVLog::add(logger);
    auto container = showAt(2000);
    ASSERT_NE(container, nullptr);
    container->removeFromSuperview();
    // Removal drops the view hierarchy's reference and this drops the test's own. The line is
    // written on destruction, so it cannot appear before this point.
    container.reset();
    // Flushing delivers the queued line while the logger is still registered, and once the logger
    // is removed the list can be read below without the lock.
    KVLog::flushAll();
    KVLog::remove(logger);
    // Other log lines may reach this logger as well, so the test searches for the message instead
    // of expecting it at a fixed position.
    bool found = false;
    for (const auto& line : logger->lines) {
        if (line.message == "alert dealloc") {
            found = true;
            EXPECT_EQ(line.flag, KVLogFlagInfo);
            EXPECT_EQ(line.tag.value_or(""), JQLogConfig::sharedInstance()->logModuleName());
        }
    }
    EXPECT_TRUE(found);
}

}  // namespace

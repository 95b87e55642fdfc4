/*
 * Builds alerts and action sheets, presents them over a controller that logs what happens to it,
 * and checks them through simulated touches, typing and rendered pixels. Handlers append to one
 * shared list, so its contents show which action ran, how often and whether the alert was still
 * up. After presenting or tapping, a test must let the driver settle or run idle before it looks
 * at the final state, because transitions and handlers finish later than the call that starts
 * them. Looking before that point is done on purpose, to show that a handler has not run yet.
 */
#include <cmath>

#include "UIKitTestSupport.h"
#include "UIKit/KVViewRenderer.h"

namespace uikit_test {
namespace {

// One action to add to an alert. The title is a plain pointer, so it has to outlive the entry; the
// tables below use string literals.
struct ActionEntry {
    const char* title;
    UIAlertActionStyle style;
};

class AlertControllerTest : public UIKitTest {
protected:
    // A presenter whose view holds a button under where the alert's card
    // and its dimmed background will be.
    void SetUp() override {
        UIKitTest::SetUp();
        presenter = std::make_shared<RecordingController>("presenter", log);
        show(presenter);
        underneath = UIButton::buttonWithType(UIButtonType::System);
        // The button fills the whole 375 by 812 area, so a touch that slips past the alert at
        // whatever point lands on it and is counted.
        underneath->setFrame(CGRectMake(0, 0, 375, 812));
        underneath->addActionForControlEvents([this](UIControl&) { ++underneathTaps; }, UIControlEventTouchUpInside);
        presenter->view()->addSubview(underneath);
        // Showing the presenter may itself be logged. Emptying the log here lets a later empty log
        // mean that presenting and dismissing an alert caused no further entry.
        log->clear();
    }

    // An alert of the actions whose handlers write their titles to `tapped`,
    // marked when the alert was still presented as the handler ran.
    std::shared_ptr<UIAlertController> makeAlert(const std::vector<ActionEntry>& entries,
                                                 UIAlertControllerStyle style = UIAlertControllerStyle::Alert,
                                                 std::optional<std::string> title = std::string("Title"),
                                                 std::optional<std::string> message = std::string("Message")) {
        auto alert = UIAlertController::alertControllerWithTitle(std::move(title), std::move(message), style);
        for (const auto& entry : entries) {
            alert->addAction(UIAlertAction::actionWithTitle(std::string(entry.title), entry.style,
                                                            [this](const std::shared_ptr<UIAlertAction>& action) {
                                                                // The presenter is asked at the moment the handler
                                                                // runs, not when the action is made. A handler that
                                                                // ran too early would record "OK (still presented)",
                                                                // which fails the exact comparison with "OK".
                                                                tapped.push_back(*action->title() +
                                                                                 (presenter->presentedViewController()
                                                                                      ? " (still presented)"
                                                                                      : ""));
                                                            }));
        }
        return alert;
    }

    // Matches the whole normal-state title and returns the first hit. Callers assert the result
    // before using it when the button might not be on screen.
    std::shared_ptr<UIButton> buttonTitled(const std::string& title) {
        return driver.findFirst<UIButton>([&](const UIButton& b) { return b.titleForState(UIControlStateNormal) == title; });
    }

    static std::vector<std::string> titlesOf(const std::vector<std::shared_ptr<UIButton>>& buttons) {
        std::vector<std::string> titles;
        for (const auto& b : buttons) titles.push_back(b->titleForState(UIControlStateNormal));
        return titles;
    }

    // Created before SetUp runs, because SetUp hands this same log to the presenter. Both hold it,
    // so entries made by the presenter are visible here.
    Log log = newLog();
    std::shared_ptr<RecordingController> presenter;
    std::shared_ptr<UIButton> underneath;
    int underneathTaps = 0;
    // Handlers write here through a captured fixture pointer, in the order they run. A test that
    // loops over cases has to clear it between them if actions are tapped.
    std::vector<std::string> tapped;
};

// Each case adds the cancel action first, so finding it last on screen proves that the layout
// moved it and did not just follow the order of adding.
TEST_F(AlertControllerTest, PresentedOverThePresenterWithItsTextsAndTheCancelActionLast) {
    struct Case {
        UIAlertControllerStyle style;
        std::vector<ActionEntry> actions;
        // The button titles expected from top to bottom. The second case adds Cancel, Delete, OK
        // and expects Delete, OK, Cancel: the others keep their relative order.
        std::vector<std::string> listed;
    };
    const std::vector<Case> cases = {
        {UIAlertControllerStyle::Alert,
         {{"Cancel", UIAlertActionStyle::Cancel}, {"OK", UIAlertActionStyle::Default}},
         {"OK", "Cancel"}},
        {UIAlertControllerStyle::Alert,
         {{"Cancel", UIAlertActionStyle::Cancel}, {"Delete", UIAlertActionStyle::Destructive}, {"OK", UIAlertActionStyle::Default}},
         {"Delete", "OK", "Cancel"}},
        {UIAlertControllerStyle::ActionSheet,
         {{"Cancel", UIAlertActionStyle::Cancel}, {"Camera", UIAlertActionStyle::Default}, {"Album", UIAlertActionStyle::Default}},
         {"Camera", "Album", "Cancel"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listed.front());
        auto alert = makeAlert(c.actions, c.style);
        EXPECT_EQ(alert->preferredStyle(), c.style);
        EXPECT_EQ(alert->title(), "Title");
        EXPECT_EQ(alert->message(), std::optional<std::string>("Message"));
        // Stops the test on a mismatch, since the next check dereferences the first action and its
        // title.
        ASSERT_EQ(alert->actions().size(), c.actions.size());
        EXPECT_EQ(*alert->actions().front()->title(), "Cancel") << "actions() keeps the order they were added in";

        bool presented = false;
        presenter->presentViewController(alert, true, [&] { presented = true; });
        driver.settle();
        ASSERT_TRUE(presented);
        EXPECT_EQ(presenter->presentedViewController(), alert);
        EXPECT_EQ(presenter->view()->window(), window) << "the presenter stays on screen under the alert";
        // The text after the check is built only when the check fails, so front() is not called on
        // an empty log.
        EXPECT_TRUE(log->empty()) << "the presenter does not disappear: " << log->front();

        EXPECT_TRUE(driver.findByText("Title")) << driver.dumpViewTree();
        EXPECT_TRUE(driver.findByText("Message"));
        EXPECT_EQ(titlesOf(alert->kvActionButtons()), c.listed);
        for (const auto& title : c.listed) {
            auto button = buttonTitled(title);
            ASSERT_TRUE(button) << title << " is not on screen";
            // A button's frame is relative to its own superview, which is nested inside the card.
            // Converting its bounds to window coordinates makes it comparable with the screen.
            const CGRect inWindow = button->convertRectToView(button->bounds(), window.get());
            EXPECT_TRUE(CGRectContainsRect(window->bounds(), inWindow)) << title;
        }
        ASSERT_EQ(alert->view()->subviews().size(), 1u) << "one card (or sheet frame) over the dimmed background";
        const CGRect card = alert->kvCardView()->frame();
        if (c.style == UIAlertControllerStyle::Alert) {
            // The centre of a 375 by 812 screen is (187.5, 406). One point of slack allows for a
            // card whose edges are rounded to whole points.
            EXPECT_NEAR(CGRectGetMidX(card), 375 / 2.0, 1);
            EXPECT_NEAR(CGRectGetMidY(card), 812 / 2.0, 1);
        } else {
            // The slack covers a margin of up to 8.5 points above the safe area. With a bottom
            // inset of 34, for example, the target is 778 and a card ending at 770 still passes.
            EXPECT_NEAR(CGRectGetMaxY(card), 812 - window->safeAreaInsets().bottom, 8.5) << "a sheet sits at the bottom";
            // The cancel action is on a card of its own below the others.
            const CGRect cancel = buttonTitled("Cancel")->convertRectToView(buttonTitled("Cancel")->bounds(), window.get());
            const CGRect album = buttonTitled("Album")->convertRectToView(buttonTitled("Album")->bounds(), window.get());
            // If Album ends at y 700, Cancel may start no higher than 708. A smaller gap would
            // mean that both share one card.
            EXPECT_GE(CGRectGetMinY(cancel), CGRectGetMaxY(album) + 8);
        }

        // The dimmed background takes touches away from the screen below
        // and does not close an alert.
        ASSERT_TRUE(driver.tap(CGPointMake(10, 60)));
        // The button below covers the tapped point (10, 60) as well, so a count of 0 means the
        // background kept the touch.
        EXPECT_EQ(underneathTaps, 0);
        EXPECT_EQ(presenter->presentedViewController(), alert);

        // Dismissing without animation frees the presenter within the call, so the next case can
        // present at once. The checks that follow rely on this too, as they do not settle first.
        presenter->dismissViewControllerAnimated(false);
        EXPECT_TRUE(tapped.empty()) << "dismissing from outside runs no handler";
        EXPECT_FALSE(alert->view()->window());
    }
}

TEST_F(AlertControllerTest, ATappedActionDismissesTheAlertThenRunsItsHandlerOnce) {
    struct Case {
        std::vector<ActionEntry> actions;
        const char* tap;
    };
    const std::vector<Case> cases = {
        {{{"OK", UIAlertActionStyle::Default}}, "OK"},
        {{{"Cancel", UIAlertActionStyle::Cancel}, {"OK", UIAlertActionStyle::Default}}, "Cancel"},
        {{{"Cancel", UIAlertActionStyle::Cancel}, {"OK", UIAlertActionStyle::Default}}, "OK"},
        {{{"Delete", UIAlertActionStyle::Destructive}, {"Keep", UIAlertActionStyle::Default}, {"Cancel", UIAlertActionStyle::Cancel}},
         "Keep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tap);
        // The cases share one fixture, so titles left by the previous case would break the exact
        // comparison below.
        tapped.clear();
        auto alert = makeAlert(c.actions);
        presenter->presentViewController(alert, true);
        driver.settle();
        ASSERT_TRUE(driver.tapText(c.tap)) << driver.dumpViewTree();
        // Looks before the clock moves. The tap has started the animated dismissal, and the
        // handler has to wait until that is over.
        EXPECT_TRUE(tapped.empty()) << "the handler waits for the alert to go";
        // A second tap while the alert goes away is not a second choice.
        driver.tapText(c.tap);
        driver.settle();
        // One comparison covers three rules: the handler ran once despite two taps, it was the
        // tapped action's, and the alert was no longer presented when it ran.
        EXPECT_EQ(tapped, std::vector<std::string>{c.tap});
        EXPECT_FALSE(presenter->presentedViewController());
        EXPECT_FALSE(alert->presentingViewController());
        EXPECT_FALSE(alert->view()->window());
        EXPECT_TRUE(log->empty()) << "the presenter never left the screen";
    }
}

TEST_F(AlertControllerTest, ADisabledActionCannotBeChosenUntilItIsEnabled) {
    auto alert = makeAlert({{"Send", UIAlertActionStyle::Default}, {"Cancel", UIAlertActionStyle::Cancel}});
    auto send = alert->actions()[0];
    // Disabled before presenting, so the button has to take its state from the action when it is
    // built. The second half covers a change made after that.
    send->setEnabled(false);
    presenter->presentViewController(alert, false);
    driver.runUntilIdle();
    // The same button is kept through the whole test, which shows that enabling the action updates
    // the existing button and does not need a new one.
    auto button = buttonTitled("Send");
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(button->currentTitleColor() == UIColor::colorWithWhite(0.5, 0.5)) << "a disabled action shows grey";
    // The result of this tap is left unchecked, because what matters is that no handler runs and
    // the alert stays.
    driver.tap(button);
    driver.settle();
    EXPECT_TRUE(tapped.empty());
    EXPECT_EQ(presenter->presentedViewController(), alert);

    // Enabled while on screen, it works at once.
    send->setEnabled(true);
    EXPECT_TRUE(button->isEnabled());
    ASSERT_TRUE(driver.tap(button));
    driver.settle();
    EXPECT_EQ(tapped, std::vector<std::string>{"Send"});
}

TEST_F(AlertControllerTest, TitleTextColorIsAKeyOfTheActionAndColoursItsButton) {
    // Written as fractions of 255 so that a fully covered pixel reads back as 207, 45, 38, the
    // numbers the pixel count compares with.
    const UIColor red = UIColor::colorWithRed(207 / 255.0, 45 / 255.0, 38 / 255.0, 1);
    auto alert = makeAlert({{"Keep", UIAlertActionStyle::Default}, {"Erase", UIAlertActionStyle::Destructive}});
    auto keep = alert->actions()[0];
    auto erase = alert->actions()[1];
    EXPECT_FALSE(keep->valueForKey("titleTextColor").has_value()) << "no colour of its own until one is set";
    keep->setValueForKey(red, "titleTextColor");
    ASSERT_TRUE(keep->valueForKey("titleTextColor").has_value());
    // The cast needs the exact stored type and throws otherwise, so this also checks that the key
    // hands back a UIColor.
    EXPECT_TRUE(std::any_cast<UIColor>(keep->valueForKey("titleTextColor")) == red);
    EXPECT_THROW(keep->setValueForKey(std::string("red"), "titleTextColor"), objc::NSException) << "not a colour";
    EXPECT_THROW(keep->setValueForKey(red, "titleColour"), objc::NSException) << "not a key of actions";
    EXPECT_TRUE(*keep->kvTitleTextColor() == red) << "a refused value leaves the colour as it was";

    presenter->presentViewController(alert, false);
    driver.runUntilIdle();
    auto keepButton = buttonTitled("Keep");
    auto eraseButton = buttonTitled("Erase");
    ASSERT_TRUE(keepButton && eraseButton);
    EXPECT_TRUE(keepButton->currentTitleColor() == red);
    EXPECT_TRUE(eraseButton->currentTitleColor() == UIColor::colorWithRed(1, 59 / 255.0, 48 / 255.0, 1));

    // What the screen shows: the title's pixels in that red, over the card.
    const auto redPixels = [&](const std::shared_ptr<UIButton>& button) {
        auto screen = KVRenderScreenToContext(1);
        const CGRect area = button->convertRectToView(button->bounds(), window.get());
        int count = 0;
        for (CGFloat y = CGRectGetMinY(area); y < CGRectGetMaxY(area); ++y) {
            for (CGFloat x = CGRectGetMinX(area); x < CGRectGetMaxX(area); ++x) {
                // At scale 1 a point is a pixel, and adding 0.5 samples the middle of it, away
                // from the border with its neighbour.
                const KVRGBA p = screen->pixelAtPoint(CGPointMake(x + 0.5, y + 0.5));
                if (std::abs(p.r - 207) < 30 && std::abs(p.g - 45) < 30 && std::abs(p.b - 38) < 30) ++count;
            }
        }
        return count;
    };
    EXPECT_GT(redPixels(keepButton), 10) << "the title is drawn in the action's colour";

    // Set on an alert already on screen, the colour shows at once; nil
    // gives the button back to the tint.
    keep->setValueForKey(std::any(), "titleTextColor");
    EXPECT_FALSE(keep->kvTitleTextColor());
    EXPECT_TRUE(keepButton->currentTitleColor() == keepButton->tintColor());
    EXPECT_EQ(redPixels(keepButton), 0);
    erase->setValueForKey(red, "titleTextColor");
    EXPECT_TRUE(eraseButton->currentTitleColor() == red);

    // Tinting the view's subviews reaches the buttons without a colour of
    // their own, not the ones with one.
    const UIColor green = UIColor::colorWithRed(0, 0.6, 0, 1);
    // The tint is set on the subviews, not on the buttons, so it has to be inherited down the tree
    // to reach them.
    for (const auto& subview : alert->view()->subviews()) subview->setTintColor(green);
    EXPECT_TRUE(keepButton->currentTitleColor() == green);
    EXPECT_TRUE(eraseButton->currentTitleColor() == red);
}

TEST_F(AlertControllerTest, TextFieldsTakeTypingAndAreReadByTheHandler) {
    auto alert = UIAlertController::alertControllerWithTitle(std::nullopt, std::string("Your name?"),
                                                             UIAlertControllerStyle::Alert);
    alert->addTextFieldWithConfigurationHandler([](UITextField& field) { field.setPlaceholder("name"); });
    // Starts with a word nobody types, so a handler that never ran can be told from one that read
    // an empty field.
    std::string answer = "none";
    alert->addAction(UIAlertAction::actionWithTitle(std::string("OK"), UIAlertActionStyle::Default,
                                                    [&, weak = std::weak_ptr<UIAlertController>(alert)](const auto&) {
                                                        answer = weak.lock()->textFields().back()->text();
                                                    }));
    alert->addAction(UIAlertAction::actionWithTitle(std::string("Cancel"), UIAlertActionStyle::Cancel));
    presenter->presentViewController(alert, true);
    driver.settle();
    EXPECT_FALSE(alert->kvTitleLabel()) << "no title, no title line";
    auto field = driver.findFirst<UITextField>();
    ASSERT_TRUE(field);
    EXPECT_EQ(field, alert->textFields().front());
    ASSERT_TRUE(driver.typeText(field, "Lin"));
    EXPECT_TRUE(field->isFirstResponder());
    ASSERT_TRUE(driver.tapText("OK")) << driver.dumpViewTree();
    driver.settle();
    EXPECT_EQ(answer, "Lin");
    // The alert is still held by the test, so its field can be asked after it has left the screen.
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(KVCurrentKeyboard().visible) << "the keyboard goes with the alert";
}

TEST_F(AlertControllerTest, MisusesAreRefusedAsThePlatformRefusesThem) {
    auto alert = makeAlert({{"Cancel", UIAlertActionStyle::Cancel}});
    EXPECT_THROW(alert->addAction(UIAlertAction::actionWithTitle(std::string("Close"), UIAlertActionStyle::Cancel)),
                 objc::NSException)
        << "one cancel action at most";
    // The refused action must not have been stored before the exception was thrown.
    EXPECT_EQ(alert->actions().size(), 1u);
    // Neither controller in this test is presented: the rules apply while an alert is being put
    // together.
    auto sheet = makeAlert({}, UIAlertControllerStyle::ActionSheet);
    EXPECT_THROW(sheet->addTextFieldWithConfigurationHandler(), objc::NSException) << "text fields are for alerts";
    EXPECT_TRUE(sheet->textFields().empty());
}

}  // namespace
}  // namespace uikit_test

// Windows above the key window (overlays, alerts) and the keyboard's
// notifications as screens observe them.
#include "UIKit/KVViewRenderer.h"
#include "Foundation/NSNotificationCenter.h"
#include "UIKitTestSupport.h"

using namespace uikit_test;

namespace {

// Puts a full-width green button in the key window at y 300 to 400, so the tests can tell by touch
// or by colour whether an overlay lets it through.
class OverlayWindowTest : public UIKitTest {
protected:
    std::shared_ptr<UIViewController> root = std::make_shared<UIViewController>();
    std::shared_ptr<ActionTarget> target = std::make_shared<ActionTarget>();
    std::shared_ptr<UIButton> underneath;

    void SetUp() override {
        UIKitTest::SetUp();
        show(root);
        underneath = UIButton::buttonWithType(UIButtonType::Custom);
        underneath->setFrame(CGRectMake(0, 300, 375, 100));
        underneath->setBackgroundColor(UIColor::greenColor());
        underneath->addTarget(target, "tapped:", UIControlEventTouchUpInside);
        root->view()->addSubview(underneath);
        driver.runUntilIdle();
    }

    // Returns a clear window that is not shown yet; the caller decides when and how to show it, as
    // that affects both the stacking and the key window. The caller must also keep the returned
    // pointer for as long as it needs the window.
    std::shared_ptr<UIWindow> overlay(UIWindowLevel level) {
        auto w = std::make_shared<UIWindow>();
        w->setWindowLevel(level);
        w->setBackgroundColor(UIColor::clearColor());
        return w;
    }
};

TEST_F(OverlayWindowTest, TheTopmostVisibleWindowTakesTouchesFirst) {
    auto alert = overlay(UIWindowLevelAlert);
    auto box = std::make_shared<UIView>(CGRectMake(100, 320, 100, 40));
    box->setBackgroundColor(UIColor::redColor());
    auto tap = std::make_shared<UITapGestureRecognizer>(target, "tapped:");
    box->addGestureRecognizer(tap);
    alert->addSubview(box);
    alert->setHidden(false);
    driver.runUntilIdle();

    // The point lies inside both the red box (x 100 to 200, y 320 to 360) and the button below, so
    // the sender tells which window won.
    ASSERT_TRUE(driver.tap(CGPointMake(150, 340)));
    EXPECT_EQ(target->lastSender, tap) << "the overlay's view, not the button under it";
    // Cleared so that the next check counts only the following tap.
    target->received.clear();
    // Left of the box but still over the button.
    driver.tap(CGPointMake(20, 340));
    EXPECT_TRUE(target->received.empty()) << "a full-screen overlay swallows touches even where it is clear";
    EXPECT_TRUE(window->isKeyWindow()) << "showing without makeKey leaves the key window";

    alert->setUserInteractionEnabled(false);
    driver.tap(CGPointMake(20, 340));
    EXPECT_EQ(target->received.size(), 1u) << "a window that takes no touches lets them through";
    EXPECT_EQ(target->lastSender, underneath);

    alert->setUserInteractionEnabled(true);
    alert->setHidden(true);
    target->received.clear();
    driver.tap(CGPointMake(150, 340));
    EXPECT_EQ(target->lastSender, underneath) << "a hidden window is not there";
}

TEST_F(OverlayWindowTest, LevelsOrderWindowsBeforeTheOrderOfShowing) {
    // The windows are shown in an order that differs from their levels, alert first, so sorting by
    // time alone would give another list.
    auto alert = overlay(UIWindowLevelAlert);
    alert->setHidden(false);
    auto statusLevel = overlay(UIWindowLevelStatusBar - 2);
    statusLevel->makeKeyAndVisible();
    auto normal = overlay(UIWindowLevelNormal);
    normal->setHidden(false);
    // Listed from bottom to top. The last window shown comes second because its level is lowest;
    // it follows the fixture's window, which was visible before it.
    EXPECT_EQ(UIWindow::kvVisibleWindows(), (std::vector<std::shared_ptr<UIWindow>>{window, normal, statusLevel, alert}));
    EXPECT_TRUE(statusLevel->isKeyWindow());
    EXPECT_FALSE(window->isKeyWindow());

    // The screen shows them stacked: the overlay's box over the key window.
    auto box = std::make_shared<UIView>(CGRectMake(0, 330, 50, 40));
    box->setBackgroundColor(UIColor::redColor());
    alert->addSubview(box);
    // Scale 1 makes one pixel of the result equal one point on the screen.
    auto screen = KVRenderScreenToContext(1);
    ASSERT_TRUE(screen);
    const auto over = screen->pixelAtPoint(CGPointMake(25, 350));
    EXPECT_EQ(over.r, 255);
    EXPECT_EQ(over.g, 0);
    // Inside the button's area but right of the box, which ends at x = 50.
    const auto beside = screen->pixelAtPoint(CGPointMake(200, 350));
    EXPECT_EQ(beside.g, 255) << "the key window's button shows through the clear overlays";
    EXPECT_EQ(beside.r, 0);
}

// Records keyboard notifications with their user info.
class KeyboardLog {
public:
    struct Entry {
        std::string name;
        CGRect begin, end;
        double duration;
        long curve;
    };
    // The callbacks hold this object's address, so it must stay where it was built while
    // registered. The user info must contain these keys with exactly these types: at throws for a
    // missing key and any_cast for a different type, so a long stored as an int would fail.
    KeyboardLog() {
        for (const char* name : {UIKeyboardWillChangeFrameNotification, UIKeyboardWillShowNotification,
                                 UIKeyboardDidShowNotification, UIKeyboardWillHideNotification, UIKeyboardDidHideNotification}) {
            tokens_.push_back(NSNotificationCenter::defaultCenter()->addObserverForName(
                name, nullptr, nullptr, [this](const NSNotification& n) {
                    entries.push_back({n.name, std::any_cast<CGRect>(n.userInfo.at(UIKeyboardFrameBeginUserInfoKey)),
                                       std::any_cast<CGRect>(n.userInfo.at(UIKeyboardFrameEndUserInfoKey)),
                                       std::any_cast<double>(n.userInfo.at(UIKeyboardAnimationDurationUserInfoKey)),
                                       std::any_cast<long>(n.userInfo.at(UIKeyboardAnimationCurveUserInfoKey))});
                }));
        }
    }
    // Removes the observers before the entries are destroyed; a later notification would otherwise
    // write into a dead object.
    ~KeyboardLog() {
        for (const auto& t : tokens_) NSNotificationCenter::defaultCenter()->removeObserver(t);
    }
    // Keeps the order of arrival, so comparing the result checks the sequence as well as the set
    // of notifications.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : entries) out.push_back(e.name);
        return out;
    }
    std::vector<Entry> entries;

private:
    std::vector<id> tokens_;
};

TEST_F(OverlayWindowTest, KeyboardNotificationsDescribeTheMoveOfATextView) {
    // Created before the text view takes focus, since the first notifications are posted during
    // that call.
    KeyboardLog log;
    auto textView = std::make_shared<UITextView>(CGRectMake(20, 100, 300, 100));
    root->view()->addSubview(textView);
    // The hidden keyboard sits just below the 812-point screen; shown, it moves up by its own
    // height. Taking the height from the screen keeps the test independent of its value.
    const CGRect hidden = CGRectMake(0, 812, 375, UIScreen::mainScreen()->keyboardHeight());
    const CGRect shown = CGRectMake(0, 812 - hidden.size.height, 375, hidden.size.height);

    ASSERT_TRUE(textView->becomeFirstResponder());
    // Both arrive before any time passes; the did-show notification has to wait for the animation.
    EXPECT_EQ(log.names(), (std::vector<std::string>{UIKeyboardWillChangeFrameNotification, UIKeyboardWillShowNotification}));
    for (const auto& e : log.entries) {
        EXPECT_EQ(e.begin, hidden);
        EXPECT_EQ(e.end, shown);
        EXPECT_DOUBLE_EQ(e.duration, 0.25);
        EXPECT_EQ(e.curve, 7) << "the keyboard's own curve";
    }
    // Just short of the 0.25 second duration, so nothing new may arrive. The next step brings the
    // total to 0.26 and passes the end.
    driver.advance(0.24);
    EXPECT_EQ(log.entries.size(), 2u);
    driver.advance(0.02);
    EXPECT_EQ(log.names().back(), UIKeyboardDidShowNotification);

    // Drops the entries from showing, so the list below holds only what hiding the keyboard posts.
    log.entries.clear();
    ASSERT_TRUE(textView->resignFirstResponder());
    driver.settle();
    EXPECT_EQ(log.names(), (std::vector<std::string>{UIKeyboardWillChangeFrameNotification, UIKeyboardWillHideNotification,
                                                     UIKeyboardDidHideNotification}));
    // Hiding reverses the move: it begins at the shown frame and ends at the hidden one.
    EXPECT_EQ(log.entries.front().begin, shown);
    EXPECT_EQ(log.entries.front().end, hidden);
}

}  // namespace

/*
 * Checks the driver that these tests use to act on the app as a person would: finding views,
 * tapping, typing, dumping the view tree and letting pending work finish. The fixture shows an
 * empty root controller, and most tests hang views below it with add(), act through `driver`, then
 * compare the result with those same view pointers. The base SetUp has to run before show() puts
 * the controller on screen.
 */
#include "UIKitTestSupport.h"

using namespace uikit_test;

namespace {

class DriverTest : public UIKitTest {
protected:
    std::shared_ptr<UIViewController> root = std::make_shared<UIViewController>();
    void SetUp() override {
        UIKitTest::SetUp();
        show(root);
    }
    // Hands back the view with its concrete type, so a test can create, attach and configure it
    // through one variable. Without a parent the view goes under root's view.
    template <class T>
    std::shared_ptr<T> add(std::shared_ptr<T> view, const std::shared_ptr<UIView>& parent = nullptr) {
        (parent ? parent : root->view())->addSubview(view);
        return view;
    }
};

TEST_F(DriverTest, FindsOnlyWhatAPersonCanSee) {
    auto label = add(std::make_shared<UILabel>(CGRectMake(10, 100, 200, 20)));
    label->setText("Total");
    auto button = add(UIButton::buttonWithType(UIButtonType::System));
    button->setFrame(CGRectMake(10, 150, 100, 40));
    button->setTitle("Pay now", UIControlStateNormal);
    auto field = add(std::make_shared<UITextField>(CGRectMake(10, 200, 200, 40)));
    // No text is set on the field, so the lookups below match its placeholder.
    field->setPlaceholder("Coupon code");
    auto icon = add(std::make_shared<UIView>(CGRectMake(300, 100, 20, 20)));
    icon->setAccessibilityIdentifier("cart.icon");
    icon->setAccessibilityLabel("Cart");

    EXPECT_EQ(driver.findByText("Total"), label);
    EXPECT_EQ(driver.findByText("Pay now"), button);
    EXPECT_EQ(driver.findByText("Coupon code"), field);
    EXPECT_EQ(driver.findByTextContaining("Coup"), field);
    EXPECT_EQ(driver.findByAccessibilityIdentifier("cart.icon"), icon);
    EXPECT_EQ(driver.findByAccessibilityLabel("Cart"), icon);
    EXPECT_EQ(driver.findByAccessibilityLabel("Pay now"), button) << "a button's label is its title";
    EXPECT_EQ(driver.findByText("Nothing"), nullptr);

    // The cases share one label and run in order, so undo has to restore exactly what hide
    // changed; a leftover would hide the label in the next case too.
    struct Case {
        const char* name;
        std::function<void()> hide;
        std::function<void()> undo;
    };
    auto clipper = add(std::make_shared<UIView>(CGRectMake(0, 400, 50, 50)));
    const std::vector<Case> cases = {
        {"hidden", [&] { label->setHidden(true); }, [&] { label->setHidden(false); }},
        {"transparent parent", [&] { root->view()->setAlpha(0); }, [&] { root->view()->setAlpha(1); }},
        {"off the window", [&] { label->setFrame(CGRectMake(500, 100, 200, 20)); },
         [&] { label->setFrame(CGRectMake(10, 100, 200, 20)); }},
        {"clipped away",
         [&] {
             // The label starts at x = 60 in a parent 50 wide, so clipping leaves nothing of it.
             // Unclipped, it would still show inside the window.
             clipper->setClipsToBounds(true);
             clipper->addSubview(label);
             label->setFrame(CGRectMake(60, 0, 100, 20));
         },
         [&] {
             // Adding the label to root's view also takes it out of the clipper.
             root->view()->addSubview(label);
             label->setFrame(CGRectMake(10, 100, 200, 20));
         }},
        {"zero size", [&] { label->setFrame(CGRectMake(10, 100, 0, 20)); },
         [&] { label->setFrame(CGRectMake(10, 100, 200, 20)); }},
        {"window hidden", [&] { window->setHidden(true); }, [&] { window->setHidden(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.hide();
        EXPECT_EQ(driver.findByText("Total"), nullptr);
        c.undo();
        // Finding the label again shows that the miss above came from hide and not from a broken
        // lookup.
        EXPECT_EQ(driver.findByText("Total"), label);
    }

    // What a full-screen presentation covers cannot be found.
    auto modal = std::make_shared<UIViewController>();
    modal->setModalPresentationStyle(UIModalPresentationStyle::FullScreen);
    auto modalLabel = add(std::make_shared<UILabel>(CGRectMake(10, 100, 200, 20)), modal->view());
    modalLabel->setText("Total");
    root->presentViewController(modal, false);
    // Both labels read "Total". Comparing the whole list shows that the covered one is not
    // returned beside the modal's.
    EXPECT_EQ(driver.findAllByText("Total"), (std::vector<std::shared_ptr<UIView>>{modalLabel}));
    EXPECT_EQ(driver.findByText("Pay now"), nullptr);
}

TEST_F(DriverTest, TapsLandWhereAPersonWouldTouch) {
    auto button = add(std::make_shared<UIButton>(CGRectMake(10, 150, 100, 40)));
    int taps = 0;
    button->addActionForControlEvents([&](UIControl&) { ++taps; }, UIControlEventTouchUpInside);
    EXPECT_TRUE(driver.tap(button));
    EXPECT_EQ(taps, 1);

    // Covered by another view: the touch goes to the cover.
    auto cover = add(std::make_shared<UIView>(CGRectMake(0, 140, 200, 60)));
    // The cover spans x 0 to 200 and y 140 to 200, which takes in the whole button (10 to 110, 150
    // to 190), so no point of the button is left to touch.
    EXPECT_FALSE(driver.tap(button));
    EXPECT_EQ(taps, 1);
    cover->setUserInteractionEnabled(false);
    EXPECT_TRUE(driver.tap(button)) << "a view that takes no touches lets them through";
    EXPECT_EQ(taps, 2);

    // A window above takes the touches where it has views.
    auto overlay = std::make_shared<UIWindow>();
    overlay->setWindowLevel(UIWindowLevelAlert);
    auto alertButton = std::make_shared<UIButton>(CGRectMake(0, 140, 375, 60));
    overlay->addSubview(alertButton);
    overlay->setHidden(false);
    int alertTaps = 0;
    alertButton->addActionForControlEvents([&](UIControl&) { ++alertTaps; }, UIControlEventTouchUpInside);
    // (60, 170) is the button's centre: 10 + 100 / 2 and 150 + 40 / 2. The cover lets touches
    // through by now, so without the overlay `taps` would rise to 3.
    driver.tap(CGPointMake(60, 170));
    EXPECT_EQ(alertTaps, 1);
    EXPECT_EQ(taps, 2);
    overlay->setHidden(true);

    EXPECT_TRUE(driver.tapText("Nothing") == false);
}

TEST_F(DriverTest, TypesIntoTheFieldItTaps) {
    auto field = add(std::make_shared<UITextField>(CGRectMake(10, 200, 200, 40)));
    field->setPlaceholder("Name");
    // Has to come before the field is tapped, while nothing is first responder.
    EXPECT_FALSE(driver.typeText("x")) << "nothing has the keyboard";
    ASSERT_TRUE(driver.typeText(driver.findByText("Name"), "Zhang Wei"));
    EXPECT_EQ(field->text(), "Zhang Wei");
    EXPECT_EQ(driver.findByText("Zhang Wei"), field);
    // Four characters go, the space included: "Zhang Wei" becomes "Zhang".
    driver.deleteBackward(4);
    EXPECT_EQ(field->text(), "Zhang");
    EXPECT_TRUE(driver.pressReturn());
}

TEST_F(DriverTest, DumpsTheVisibleTree) {
    auto panel = add(std::make_shared<UIView>(CGRectMake(0, 100, 375, 200)));
    panel->setAccessibilityIdentifier("panel");
    // Half a point of height shows that fractions are printed while whole numbers get no decimal
    // point.
    auto title = add(std::make_shared<UILabel>(CGRectMake(15, 10, 100, 20.5)), panel);
    title->setText("Order \"42\"");
    auto hidden = add(std::make_shared<UILabel>(CGRectMake(15, 40, 100, 20)), panel);
    hidden->setText("secret");
    hidden->setHidden(true);
    auto faded = add(std::make_shared<UIView>(CGRectMake(0, 0, 10, 10)), panel);
    faded->setAlpha(0.5);
    faded->setAccessibilityLabel("dot");
    // Frames are in the parent's coordinates, so the title prints y = 10 although it sits lower in
    // the window. The hidden label is left out, and alpha appears just for the faded view.
    EXPECT_EQ(driver.dumpViewTree(panel),
              "UIView {{0, 100}, {375, 200}} id=\"panel\"\n"
              "  UILabel {{15, 10}, {100, 20.5}} text=\"Order \\\"42\\\"\"\n"
              "  UIView {{0, 0}, {10, 10}} label=\"dot\" alpha=0.5\n");
    // Passing true brings the hidden label in, marked as hidden.
    const std::string all = driver.dumpViewTree(panel, true);
    EXPECT_NE(all.find("  UILabel {{15, 40}, {100, 20}} text=\"secret\" hidden\n"), std::string::npos);
    const std::string windows = driver.dumpViewTree();
    // rfind with position 0 can match just at the start, so this tests that the dump begins with
    // the window.
    EXPECT_EQ(windows.rfind("UIWindow {{0, 0}, {375, 812}}\n", 0), 0u);
    // A substring match accepts four spaces or more, so the exact depth of the label below the
    // window does not matter.
    EXPECT_NE(windows.find("    UILabel {{15, 10}"), std::string::npos) << "indented by depth";
}

TEST_F(DriverTest, SettleRunsTransitionsAndAnimationsToTheEnd) {
    auto nav = std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
    show(nav);
    nav->pushViewController(std::make_shared<UIViewController>(), true);
    bool finished = false;
    UIView::animateWithDuration(2, [] {}, [&](bool) { finished = true; });
    // Read after the push and the animation have started, so the difference below is the time that
    // settle() itself moved the clock: the 2 seconds of the longer one.
    const double start = KVClock::monotonicNow();
    driver.settle();
    EXPECT_TRUE(finished);
    EXPECT_FALSE(nav->kvIsTransitioning());
    EXPECT_DOUBLE_EQ(KVClock::monotonicNow() - start, 2) << "no further than the last pending work";
}

}  // namespace

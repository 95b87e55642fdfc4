// Segmented controls (choosing a segment by touch and by code, segments
// coming and going under a selection, drawing) and steppers (stepping by
// touch within the bounds or round them, held autorepeat, non-continuous
// reporting, drawing).
#include <memory>
#include <string>
#include <vector>

#include "UIKit/KVViewRenderer.h"
#include "UIKitTestSupport.h"

namespace {

using uikit_test::UIKitTest;

// Fixture for the control tests. It shows an empty controller, and a test adds controls to it with
// place() and touches them through the driver at points given by at(). Googletest builds a new
// fixture for each test, so the event count starts from 0 each time.
class ControlScreenTest : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        screen = std::make_shared<UIViewController>();
        show(screen);
    }

    // Moves the control but keeps the size it already has, which lets a test check the control's
    // own default size. The action captures the fixture, and every control placed by one test adds
    // to the same counter. The run until idle lets pending layout finish before a test touches
    // anything.
    template <class Control>
    std::shared_ptr<Control> place(std::shared_ptr<Control> control, CGPoint origin) {
        CGRect frame = control->frame();
        frame.origin = origin;
        control->setFrame(frame);
        control->addActionForControlEvents([this](UIControl&) { ++changes; }, UIControlEventValueChanged);
        screen->view()->addSubview(control);
        driver.runUntilIdle();
        return control;
    }

    // A point of the control, in window coordinates.
    CGPoint at(const std::shared_ptr<UIView>& view, CGFloat x, CGFloat y) const {
        // A null target view stands for the window, which is the space the driver's touches use.
        return view->convertPointToView(CGPointMake(x, y), nullptr);
    }

    std::shared_ptr<UIViewController> screen;
    // Value-changed events received so far from the controls put up by place().
    int changes = 0;
};

// ====================================================================== segmented control

TEST_F(ControlScreenTest, SegmentedControlSelectsTheTappedEnabledSegmentAndReportsOnlyRealChanges) {
    auto control = place(std::make_shared<UISegmentedControl>(std::vector<std::string>{"全部", "待付款", "已完成"}),
                         CGPointMake(20, 200));
    EXPECT_EQ(control->numberOfSegments(), 3);
    EXPECT_EQ(control->selectedSegmentIndex(), UISegmentedControlNoSegment);
    EXPECT_EQ(control->frame().size.height, UISegmentedControl::kHeight);
    EXPECT_GT(control->frame().size.width, 0);

    // The titles take no touches: tapping one reaches the control.
    ASSERT_TRUE(driver.tapText("待付款"));
    EXPECT_EQ(control->selectedSegmentIndex(), 1);
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(driver.tapText("待付款"));
    EXPECT_EQ(changes, 1) << "the selected segment again is no change";

    // Only the segment is disabled, not the control, so the tap is still delivered but must leave
    // segment 1 selected.
    control->setEnabledForSegmentAtIndex(false, 2);
    ASSERT_TRUE(driver.tapText("已完成"));
    EXPECT_EQ(control->selectedSegmentIndex(), 1) << "a disabled segment cannot be chosen";
    EXPECT_EQ(changes, 1);

    // The segment is the one under the lifting finger.
    const CGRect first = control->kvRectForSegmentAtIndex(0);
    // The finger goes down on segment 1, which is already selected, slides to segment 0 and lifts
    // there. That is one real change, from 1 to 0, so the count goes from 1 to 2.
    driver.touchDown(at(control, CGRectGetMidX(control->kvRectForSegmentAtIndex(1)), 10));
    driver.touchMove(at(control, CGRectGetMidX(first), 10));
    driver.touchUp();
    EXPECT_EQ(control->selectedSegmentIndex(), 0);
    EXPECT_EQ(changes, 2);

    // By code: no event; an index out of range is ignored.
    control->setSelectedSegmentIndex(2);
    // With three segments the highest index is 2, so 7 must leave the selection made just above.
    control->setSelectedSegmentIndex(7);
    EXPECT_EQ(control->selectedSegmentIndex(), 2);
    control->setSelectedSegmentIndex(UISegmentedControlNoSegment);
    EXPECT_EQ(control->selectedSegmentIndex(), UISegmentedControlNoSegment);
    EXPECT_EQ(changes, 2);

    control->setEnabled(false);
    ASSERT_TRUE(driver.tapText("全部"));
    EXPECT_EQ(control->selectedSegmentIndex(), UISegmentedControlNoSegment) << "a disabled control ignores touches";
}

// Each case starts from A, B, C with B selected at index 1 and makes one change. The selection has
// to follow the title, not the number: inserting X at 0 gives X, A, B, C, so the index becomes 2
// and still means B.
TEST_F(ControlScreenTest, SegmentedControlKeepsItsSelectionOnTheSameSegmentAsSegmentsComeAndGo) {
    struct Case {
        const char* name;
        std::function<void(UISegmentedControl&)> change;
        long selected;
        // Empty when the change leaves nothing selected.
        std::string selectedTitle;
    };
    const std::vector<Case> cases = {
        {"insert before", [](UISegmentedControl& c) { c.insertSegmentWithTitle("X", 0); }, 2, "B"},
        {"insert after", [](UISegmentedControl& c) { c.insertSegmentWithTitle("X", 2); }, 1, "B"},
        {"insert past the end is appended", [](UISegmentedControl& c) { c.insertSegmentWithTitle("X", 99); }, 1, "B"},
        {"remove before", [](UISegmentedControl& c) { c.removeSegmentAtIndex(0); }, 0, "B"},
        {"remove the selected", [](UISegmentedControl& c) { c.removeSegmentAtIndex(1); }, UISegmentedControlNoSegment, ""},
        {"remove out of range", [](UISegmentedControl& c) { c.removeSegmentAtIndex(3); }, 1, "B"},
        {"remove all", [](UISegmentedControl& c) { c.removeAllSegments(); }, UISegmentedControlNoSegment, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UISegmentedControl control(std::vector<std::string>{"A", "B", "C"});
        control.setSelectedSegmentIndex(1);
        c.change(control);
        EXPECT_EQ(control.selectedSegmentIndex(), c.selected);
        // In the two cases that end without a selection this asks for the title at
        // UISegmentedControlNoSegment, which must give an empty string.
        EXPECT_EQ(control.titleForSegmentAtIndex(control.selectedSegmentIndex()), c.selectedTitle);
        // Catches a label left behind by a removal or not added by an insertion.
        EXPECT_EQ(control.subviews().size(), static_cast<size_t>(control.numberOfSegments()))
            << "one title label a segment";
    }
}

TEST_F(ControlScreenTest, SegmentedControlSharesTheWidthLeftByFixedSegmentsAndDrawsTheSelectedOneFilled) {
    UISegmentedControl control(CGRectMake(0, 0, 300, 32));
    for (const char* title : {"A", "B", "C"}) control.insertSegmentWithTitle(title, control.numberOfSegments());
    // The fixed 100 points leave 200 of the 300 for two segments, 100 each, so they start at 100
    // and 200.
    control.setWidthForSegmentAtIndex(100, 0);
    EXPECT_EQ(control.kvRectForSegmentAtIndex(0), CGRectMake(0, 0, 100, 32));
    EXPECT_EQ(control.kvRectForSegmentAtIndex(1), CGRectMake(100, 0, 100, 32));
    EXPECT_EQ(control.kvRectForSegmentAtIndex(2), CGRectMake(200, 0, 100, 32));
    EXPECT_EQ(control.kvSegmentAtPoint(CGPointMake(250, 10)), 2);
    // The control is 32 points high, so y 40 lies below it even though x 250 is within segment 2.
    EXPECT_EQ(control.kvSegmentAtPoint(CGPointMake(250, 40)), UISegmentedControlNoSegment);

    auto shown = std::make_shared<UISegmentedControl>(CGRectMake(0, 0, 300, 32));
    for (const char* title : {"A", "B", "C"}) shown->insertSegmentWithTitle(title, shown->numberOfSegments());
    shown->setTintColor(UIColor::colorWithRed(1, 0, 0, 1));
    shown->setSelectedSegmentIndex(2);
    // At scale 1 a pixel is a point: x 210 falls in segment 2, 50 in segment 0, and 100 on the
    // border between segments 0 and 1.
    auto image = KVRenderView(shown, 1);
    EXPECT_EQ(image->pixelAt(210, 4), (KVRGBA{255, 0, 0, 255})) << "the selected segment is filled with the tint";
    EXPECT_EQ(image->pixelAt(50, 4).a, 0) << "the others are not filled";
    EXPECT_EQ(image->pixelAt(100, 4), (KVRGBA{255, 0, 0, 255})) << "a divider between segments";
    // Layout is brought up to date before the title colours are read.
    shown->layoutIfNeeded();
    EXPECT_EQ(shown->kvTitleLabelAtIndex(2)->textColor(), UIColor::whiteColor());
    EXPECT_EQ(shown->kvTitleLabelAtIndex(0)->textColor(), UIColor::colorWithRed(1, 0, 0, 1));
}

// ====================================================================== stepper

TEST_F(ControlScreenTest, StepperStepsByTouchWithinItsBoundsOrRoundThem) {
    struct Case {
        const char* name;
        double value;
        bool wraps;
        bool plus;
        double expected;
        int changes;
    };
    // A range of 0...10 stepped by 4.
    const std::vector<Case> cases = {
        {"plus", 4, false, true, 8, 1},
        {"minus", 4, false, false, 0, 1},
        {"plus stops at the maximum", 8, false, true, 10, 1},
        {"minus stops at the minimum", 2, false, false, 0, 1},
        {"plus at the maximum does nothing", 10, false, true, 10, 0},
        {"minus at the minimum does nothing", 0, false, false, 0, 0},
        {"wrapping plus past the maximum", 8, true, true, 0, 1},
        {"wrapping minus past the minimum", 2, true, false, 10, 1},
    };
    // The step of 4 does not divide the range evenly, so a step can overshoot. From 8, plus would
    // give 12, which is held at 10, or becomes 0 when wrapping. From 2, minus would give -2, which
    // is held at 0, or becomes 10 when wrapping.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter belongs to the fixture, so it has to be cleared for each case.
        changes = 0;
        auto stepper = place(std::make_shared<UIStepper>(), CGPointMake(100, 300));
        stepper->setMaximumValue(10);
        stepper->setStepValue(4);
        stepper->setWraps(c.wraps);
        // The counter is already attached here, so the expected counts also show that setting a
        // value by code sends no event.
        stepper->setValue(c.value);
        // The stepper is 94 wide and its halves meet at 47: x 70 is on the plus, x 20 on the
        // minus.
        ASSERT_TRUE(driver.tap(at(stepper, c.plus ? 70 : 20, 15)));
        EXPECT_EQ(stepper->value(), c.expected);
        EXPECT_EQ(changes, c.changes);
        // The next case puts its stepper at the same place, so this one must not stay there to
        // take the touch.
        stepper->removeFromSuperview();
    }
}

TEST_F(ControlScreenTest, StepperSettersKeepAConsistentRange) {
    UIStepper stepper;
    EXPECT_EQ(stepper.frame().size, CGSizeMake(94, 29));
    EXPECT_EQ(stepper.maximumValue(), 100);
    EXPECT_EQ(stepper.stepValue(), 1);
    stepper.setValue(150);
    EXPECT_EQ(stepper.value(), 100);
    stepper.setMaximumValue(50);
    EXPECT_EQ(stepper.value(), 50) << "the value follows a lowered maximum";
    stepper.setMinimumValue(60);
    EXPECT_EQ(stepper.minimumValue(), 0) << "a minimum not below the maximum is ignored";
    stepper.setStepValue(0);
    stepper.setStepValue(-1);
    EXPECT_EQ(stepper.stepValue(), 1) << "a step must be positive";
    // NaN compares false with every number, so a plain range check would not stop it. The old
    // value has to stay.
    stepper.setValue(std::nan(""));
    EXPECT_EQ(stepper.value(), 50);
}

TEST_F(ControlScreenTest, HeldStepperRepeatsUntilLiftedAndANonContinuousOneReportsOnceAtTheEnd) {
    auto stepper = place(std::make_shared<UIStepper>(), CGPointMake(100, 300));
    driver.touchDown(at(stepper, 70, 15));
    EXPECT_EQ(stepper->value(), 1) << "a step at touch-down";
    // Stops just short of the delay, when only the touch-down step may have happened.
    driver.advance(UIStepper::kAutorepeatDelay - 0.01);
    EXPECT_EQ(stepper->value(), 1);
    // The first 0.01 completes the delay and gives the second step, and three intervals give three
    // more: 1 + 1 + 3 = 5. The extra 0.001 keeps rounding from losing the last one.
    driver.advance(0.01 + 3 * UIStepper::kAutorepeatInterval + 0.001);
    EXPECT_EQ(stepper->value(), 5) << "one after the delay, then one an interval";
    EXPECT_EQ(changes, 5);
    driver.touchUp();
    driver.advance(1);
    EXPECT_EQ(stepper->value(), 5) << "lifting stops the repeat";

    changes = 0;
    // With autorepeat off, a second's hold makes one step, from 5 to 4. With continuous off, its
    // event waits for the finger to lift.
    stepper->setContinuous(false);
    stepper->setAutorepeat(false);
    driver.touchDown(at(stepper, 20, 15));
    driver.advance(1);
    EXPECT_EQ(stepper->value(), 4);
    EXPECT_EQ(changes, 0);
    driver.touchUp();
    EXPECT_EQ(changes, 1);
}

TEST_F(ControlScreenTest, StepperDrawsTheHalfThatCannotStepFaded) {
    auto stepper = std::make_shared<UIStepper>();
    // A pure blue tint lets the blue channel show the tint and alpha show the fading.
    stepper->setTintColor(UIColor::colorWithRed(0, 0, 1, 1));
    auto image = KVRenderView(stepper, 1);
    // The middle of each sign's horizontal bar.
    const KVRGBA minus = image->pixelAt(26, 14), plus = image->pixelAt(73, 14);
    EXPECT_EQ(plus.b, 255);
    EXPECT_EQ(plus.a, 255);
    EXPECT_GT(minus.a, 0);
    EXPECT_LT(minus.a, 128) << "at the minimum the minus sign is faded";
    // The divider is at half the width of 94.
    EXPECT_EQ(image->pixelAt(47, 2).b, 255) << "the divider";
}

}  // namespace

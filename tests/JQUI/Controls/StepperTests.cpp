/*
 * Checks a plus/minus stepper and a base stepper that wraps one and shows whole counts. Tests
 * change values by taps, holds, typing or setters and then look at three outputs: the value, the
 * order of delegate messages gathered by Log, and the differences passed to the event block. A
 * fresh stepper starts at 1 with limits 1 and 99 and a step of 1. Setup calls such as resetStepper
 * report too, so tests clear the recorders before the action they want to observe.
 */
#include <cmath>
#include <limits>

#include "ControlsTestSupport.h"
#include "JQFoundation/UIImage+JQColor.h"
#include "JQUI/Controls/JQBaseStepper.h"
#include "JQUI/Controls/JQStepper.h"

using controls_test::ControlsTest;

namespace {

// Joins the messages of both delegate kinds into one line, so a single string comparison checks
// which messages came, in what order and with which values. Messages of the base stepper carry the
// prefix \"base\" to keep the two apart.
class Log : public JQStepperDelegate, public JQBaseStepperDelegate {
public:
    void stepperReachMax(JQStepper*, int64_t v) override { add("reachMax " + std::to_string(v)); }
    void stepperReachMin(JQStepper*, int64_t v) override { add("reachMin " + std::to_string(v)); }
    void stepperReturnFromMax(JQStepper*) override { add("returnMax"); }
    void stepperReturnFromMin(JQStepper*) override { add("returnMin"); }
    void stepperDidReachMax(JQStepper*, int64_t v) override { add("didReachMax " + std::to_string(v)); }
    void stepperDidIncrease(JQStepper*, bool reached) override { add(reached ? "didIncrease max" : "didIncrease"); }
    void stepperDidDecrease(JQStepper*) override { add("didDecrease"); }
    void baseStepperReachMax(JQBaseStepper*, int64_t v) override { add("base reachMax " + std::to_string(v)); }
    void baseStepperDidReachMax(JQBaseStepper*, int64_t v) override { add("base didReachMax " + std::to_string(v)); }
    void baseStepperDidIncrease(JQBaseStepper*, bool reached) override { add(reached ? "base didIncrease max" : "base didIncrease"); }
    void baseStepperDidDecrease(JQBaseStepper*) override { add("base didDecrease"); }

    void add(const std::string& line) {
        // The separator goes before each entry except the first, so the text matches the expected
        // strings without trimming.
        if (!text.empty()) text += ", ";
        text += line;
    }
    std::string text;
};

// A base stepper skinned with plain colours, laid out as three cells.
class TestBaseStepper : public JQBaseStepper {
public:
    using JQBaseStepper::JQBaseStepper;
    // Plus and minus share the same two images; the tests check state and not the artwork.
    void initValues() override {
        plusNormalImage = UIImage_imageWithColorSize(UIColor::blackColor(), CGSizeMake(10, 10));
        plusHighlightImage = UIImage_imageWithColorSize(UIColor::lightGrayColor(), CGSizeMake(10, 10));
        minusNormalImage = plusNormalImage;
        minusHighlightImage = plusHighlightImage;
    }
    // The buttons are squares as high as the view and the label takes the rest: 120 by 30 gives
    // cells of 30, 60 and 30 points. The base class runs last, when the frames are already in
    // place.
    void layoutSubviews() override {
        const CGFloat w = bounds().size.width, h = bounds().size.height;
        stepper()->setFrame(bounds());
        stepper()->decreaseButton()->setFrame(CGRectMake(0, 0, h, h));
        stepper()->valueLabel()->setFrame(CGRectMake(h, 0, w - 2 * h, h));
        stepper()->increaseButton()->setFrame(CGRectMake(w - h, 0, h, h));
        JQBaseStepper::layoutSubviews();
    }
};

class StepperTest : public ControlsTest {
protected:
    // Always uses the same frame, so tests can touch fixed screen points; the plus button is at
    // the right end, around x = 200 and y = 215.
    std::shared_ptr<JQStepper> makeStepper() {
        auto stepper = JQStepper::defaultJQStepperWithSize(CGSizeMake(120, 30));
        stepper->setFrame(CGRectMake(100, 200, 120, 30));
        root->addSubview(stepper);
        stepper->setEventBlock([this](int64_t change) { changes.push_back(change); });
        return stepper;
    }
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::vector<int64_t> changes;
};

}  // namespace

// Each case presses one button once. A press at a limit is still reported although the value
// stays. Wrapping from the maximum to the minimum sends no didIncrease, while wrapping the other
// way does send didDecrease.
TEST_F(StepperTest, TapsStepWithinTheLimitsAndReportToTheDelegate) {
    struct Case {
        const char* record;
        double start, step;
        bool minToMax, maxToMin;
        bool plus;
        double expected;
        const char* messages;
    } cases[] = {
        {"minus at the minimum stays", 1, 1, false, false, false, 1, "didDecrease"},
        {"minus at the minimum wraps", 1, 1, true, false, false, 99, "reachMax 99, returnMin, didDecrease"},
        {"plus at the maximum stays", 99, 1, false, false, true, 99, "didIncrease max, didReachMax 99"},
        {"plus at the maximum wraps", 99, 1, false, true, true, 1, "returnMax, reachMin 1"},
        {"plus onto the maximum", 98, 1, false, false, true, 99, "reachMax 99, didIncrease"},
        {"minus off the maximum", 99, 1, false, false, false, 98, "returnMax, didDecrease"},
        {"minus less than a step above the minimum lands on it", 1.5, 1, false, false, false, 1,
         "reachMin 1, didDecrease"},
        {"plus less than a step below the maximum lands on it", 98.5, 1, false, false, true, 99,
         "reachMax 99, didIncrease"},
        {"a step of 0 changes nothing", 50, 0, false, false, true, 50, "didIncrease"},
        {"a half step", 1, 0.5, false, false, true, 1.5, "returnMin, didIncrease"},
    };
    for (const auto& c : cases) {
        auto stepper = makeStepper();
        stepper->resetStepper(c.start);
        stepper->setStepValue(c.step);
        stepper->setMinToMaxWraps(c.minToMax);
        stepper->setMaxToMinWraps(c.maxToMin);
        // Connected only after the start value and options are set, so the text holds just what
        // the tap causes.
        stepper->setDelegate(log);
        log->text.clear();
        ASSERT_TRUE(driver.tap(c.plus ? stepper->increaseButton() : stepper->decreaseButton())) << c.record;
        EXPECT_DOUBLE_EQ(stepper->value(), c.expected) << c.record;
        EXPECT_EQ(log->text, c.messages) << c.record;
        // Whatever the case, a tap must leave the value inside the limits.
        EXPECT_GE(stepper->value(), stepper->minimumValue()) << c.record;
        EXPECT_LE(stepper->value(), stepper->maximumValue()) << c.record;
        // The next stepper gets the same frame, so the old one is taken away first.
        stepper->removeFromSuperview();
    }
}

// Continuous is the state a new stepper is in, and here each tap reports at once. A change too
// small to show as a whole number is reported as 0 and not left out.
TEST_F(StepperTest, AContinuousStepperReportsEachChangeWithTheFractionDropped) {
    auto stepper = makeStepper();
    changes.clear();
    driver.tap(stepper->increaseButton());
    driver.tap(stepper->increaseButton());
    driver.tap(stepper->decreaseButton());
    EXPECT_EQ(changes, (std::vector<int64_t>{1, 1, -1}));
    stepper->setStepValue(0.5);
    changes.clear();
    driver.tap(stepper->increaseButton());  // 2 -> 2.5
    driver.tap(stepper->increaseButton());  // 2.5 -> 3
    // The difference is truncated, not the two values: 3 - 2.5 = 0.5 gives 0, whereas truncating
    // first would give 3 - 2 = 1.
    EXPECT_EQ(changes, (std::vector<int64_t>{0, 0}));
    EXPECT_DOUBLE_EQ(stepper->value(), 3);
}

TEST_F(StepperTest, HoldingRepeatsAfterTheWaitAndAnEndOfPressReportRunsOnce) {
    auto stepper = makeStepper();
    stepper->setContinuous(false);
    stepper->resetStepper(10);
    // The reset has already reported, so its entry is removed before the tap.
    changes.clear();

    // A short tap steps once, reported at the release.
    driver.tap(stepper->increaseButton());
    EXPECT_DOUBLE_EQ(stepper->value(), 11);
    EXPECT_EQ(changes, (std::vector<int64_t>{1}));

    // Held for 2.05 s: the first repeat 1.1 s in, then every 0.1 s.
    changes.clear();
    driver.touchDown(CGPointMake(200, 215));
    driver.advance(1.05);
    EXPECT_DOUBLE_EQ(stepper->value(), 11) << "nothing before the wait is over";
    // The flag is already set during the wait, before the first repeated step has happened.
    EXPECT_TRUE(stepper->isAutoRepeatingIncrease());
    driver.advance(1.0);
    // 2.05 s into the press the repeats have run at 1.1, 1.2 and so on up to 2.0 s, which is ten
    // steps from 11. Stopping halfway between two repeats keeps the count clear of rounding.
    EXPECT_DOUBLE_EQ(stepper->value(), 21);
    EXPECT_TRUE(changes.empty()) << "a non-continuous stepper reports at the release";
    driver.touchUp();
    EXPECT_DOUBLE_EQ(stepper->value(), 21) << "the release adds no step";
    // One report covers the whole press: 21 - 11 = 10.
    EXPECT_EQ(changes, (std::vector<int64_t>{10}));
    EXPECT_FALSE(stepper->isAutoRepeatingIncrease());
    driver.advance(1);
    EXPECT_DOUBLE_EQ(stepper->value(), 21) << "the timers stopped";

    // Holding minus runs down to the minimum and no further.
    driver.longPress(stepper->decreaseButton(), 4.5);
    EXPECT_DOUBLE_EQ(stepper->value(), 1);
    EXPECT_EQ(changes.back(), -20);
}

// Lowering a limit pulls the value along and reports the change, resetStepper clamps and reports
// 0, and setValue keeps even a value outside the limits.
TEST_F(StepperTest, LimitSettersAndResetClampWhileSetValueStoresAndReports) {
    auto stepper = makeStepper();
    stepper->setDelegate(log);
    stepper->resetStepper(8);
    changes.clear();
    log->text.clear();
    stepper->setMaximumValue(5);
    EXPECT_DOUBLE_EQ(stepper->value(), 5);
    EXPECT_EQ(log->text, "reachMax 5");
    // The value moved from 8 to the new maximum of 5, so the change is -3.
    EXPECT_EQ(changes, (std::vector<int64_t>{-3}));

    stepper->setMaximumValue(99);
    changes.clear();
    stepper->resetStepper(150);
    EXPECT_DOUBLE_EQ(stepper->value(), 99);
    stepper->resetStepper(-4);
    EXPECT_DOUBLE_EQ(stepper->value(), 1);
    // A reset starts counting afresh, so both report 0 although the value went to 99 and then to
    // 1.
    EXPECT_EQ(changes, (std::vector<int64_t>{0, 0}));

    log->text.clear();
    stepper->setValue(120);
    EXPECT_DOUBLE_EQ(stepper->value(), 120);
    EXPECT_TRUE(stepper->reachedMax());
    // The message carries the limit, 99, and not the stored 120. The minimum is reported as left
    // because the previous reset had put the value at 1.
    EXPECT_EQ(log->text, "reachMax 99, returnMin");
}

// Comparisons with NaN are false, so a plain clamp would let it through and store it; each setter
// has to refuse it on its own.
TEST_F(StepperTest, BadNumbersAreRefusedAndCrossedLimitsNeitherCrashNorHang) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    auto stepper = makeStepper();
    stepper->resetStepper(5);
    stepper->setValue(nan);
    stepper->resetStepper(nan);
    stepper->setMinimumValue(nan);
    stepper->setMaximumValue(nan);
    // Infinite and negative steps are refused like NaN and leave the step at 1. Zero is not in
    // this list, since a step of 0 is accepted.
    for (double step : {nan, inf, -1.0}) stepper->setStepValue(step);
    EXPECT_DOUBLE_EQ(stepper->value(), 5);
    EXPECT_DOUBLE_EQ(stepper->stepValue(), 1);
    EXPECT_DOUBLE_EQ(stepper->minimumValue(), 1);
    EXPECT_DOUBLE_EQ(stepper->maximumValue(), 99);

    // A minimum above the maximum: the value follows the minimum, and taps
    // on either side leave it there.
    stepper->setMinimumValue(150);
    EXPECT_DOUBLE_EQ(stepper->value(), 150);
    driver.tap(stepper->increaseButton());
    driver.tap(stepper->decreaseButton());
    // Long enough for several repeats, which must end without moving the value, even though no
    // number satisfies both limits.
    driver.longPress(stepper->decreaseButton(), 2);
    EXPECT_DOUBLE_EQ(stepper->value(), 150);
    EXPECT_TRUE(stepper->reachedMin());
}

TEST_F(StepperTest, ATypedValueIsClampedToTheRangeAndTextIsRefused) {
    auto stepper = makeStepper();
    auto field = stepper->valueLabel();
    field->setUserInteractionEnabled(true);  // a host that lets people type
    // One stepper serves all cases in order, and the last one relies on that: its expected 1 is
    // the value the case before it left.
    struct Case {
        const char* record;
        const char* typed;
        double expected;
        const char* shown;
    } cases[] = {
        {"above the maximum", "250", 99, "99"},
        {"within the range", "42", 42, "42"},
        {"below the minimum", "0", 1, "1"},
        {"not a number keeps the value", "1e", 1, "1"},
    };
    for (const auto& c : cases) {
        // Emptied first, otherwise the typed digits would join the number already shown.
        field->setText("");
        ASSERT_TRUE(driver.typeText(field, c.typed)) << c.record;
        // Giving up focus ends the editing; value and shown text are checked after that.
        field->resignFirstResponder();
        EXPECT_DOUBLE_EQ(stepper->value(), c.expected) << c.record;
        EXPECT_EQ(field->text(), c.shown) << c.record;
    }
}

// An inset of 10 on a 120 by 30 stepper widens the touch area to x from -10 to 130 and y from -10
// to 40. The edges do not count, so -10 and 130 miss while -9 and 129 hit.
TEST_F(StepperTest, TouchesCountWithinTheCustomInset) {
    auto stepper = makeStepper();
    stepper->setCustomTouchInset(UIEdgeInsetsMake(10, 10, 10, 10));
    EXPECT_TRUE(stepper->pointInside(CGPointMake(-9, -9), nullptr));
    EXPECT_FALSE(stepper->pointInside(CGPointMake(-10, 0), nullptr));
    EXPECT_TRUE(stepper->pointInside(CGPointMake(129, 39), nullptr));
    EXPECT_FALSE(stepper->pointInside(CGPointMake(130, 15), nullptr));
}

TEST_F(StepperTest, ABaseStepperShowsWholeCountsAndRestoresItsLookAfterDisabling) {
    auto base = JQBaseStepper::create<TestBaseStepper>(CGRectMake(100, 300, 120, 30));
    root->addSubview(base);
    base->layoutIfNeeded();
    base->setDelegate(log);
    auto inner = base->stepper();
    EXPECT_FALSE(inner->decreaseButton()->isEnabled()) << "value 1 is the minimum";
    EXPECT_EQ(inner->valueLabel()->text(), "1");

    // Raising the minimum above the current 1 moves the value to 2, which is again the minimum, so
    // minus stays disabled.
    base->setMinCount(2);
    EXPECT_EQ(inner->valueLabel()->text(), "2");
    EXPECT_FALSE(inner->decreaseButton()->isEnabled());
    base->setMaxCount(3);
    std::vector<int64_t> reported;
    base->setEventBlock([&](int64_t change) { reported.push_back(change); });
    driver.tap(inner->increaseButton());
    EXPECT_EQ(inner->valueLabel()->text(), "3");
    EXPECT_TRUE(inner->decreaseButton()->isEnabled());
    // Because plus is still enabled, the next tap can reach the delegate and tell it that the
    // maximum was hit; minus, in contrast, is disabled at its limit.
    EXPECT_TRUE(inner->increaseButton()->isEnabled()) << "stays enabled at the maximum";
    log->text.clear();
    driver.tap(inner->increaseButton());
    EXPECT_EQ(log->text, "base didIncrease max, base didReachMax 3");
    // Only the tap from 2 to 3 is in the list; the one at the maximum changed nothing and added no
    // entry.
    EXPECT_EQ(reported, (std::vector<int64_t>{1}));

    const UIColor colour = inner->valueLabel()->textColor();
    base->setToDisabled();
    EXPECT_FALSE(inner->increaseButton()->isEnabled());
    EXPECT_FALSE(inner->decreaseButton()->isEnabled());
    // Were a second snapshot taken now, it would record the disabled look, and recovering would
    // leave the buttons disabled.
    base->setToDisabled();  // keeps the first snapshot
    base->recoverToOriginalStatus();
    EXPECT_TRUE(inner->increaseButton()->isEnabled());
    EXPECT_TRUE(inner->decreaseButton()->isEnabled());
    EXPECT_EQ(inner->valueLabel()->textColor(), colour);
    base->recoverToOriginalStatus();  // nothing to restore
    EXPECT_TRUE(inner->increaseButton()->isEnabled());

    base->setStepperValue(200);
    // Unlike setValue on the inner stepper, this clamps: 200 becomes the maximum count of 3.
    EXPECT_EQ(inner->valueLabel()->text(), "3");
}

// Puts a plain stepper, a skinned one and a disabled one below each other, so the disabled look
// can be compared in one picture.
TEST_F(StepperTest, TheSteppersLookFinished) {
    auto stepper = makeStepper();
    stepper->resetStepper(7);
    stepper->valueLabel()->setText("7");
    auto base = JQBaseStepper::create<TestBaseStepper>(CGRectMake(100, 260, 120, 30));
    root->addSubview(base);
    auto disabled = JQBaseStepper::create<TestBaseStepper>(CGRectMake(100, 320, 120, 30));
    root->addSubview(disabled);
    disabled->setToDisabled();
    driver.runUntilIdle();
    ASSERT_TRUE(driver.renderToPNG(picture("steppers.png")));
}

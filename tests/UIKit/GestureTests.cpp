/*
 * Plays touches through the driver against gesture recognisers and checks which states they
 * report, and in what order. Recognisers sit on `outer`, on `inner` inside it, on a button or on
 * the root view, and StateLog turns their actions into "name:State" strings in one list, so the
 * order between two recognisers shows as well. Delegate supplies the answers that decide who may
 * begin, run together or see a touch. Time passes through the driver, so durations are exact, and
 * a test clears the log before it checks a new gesture.
 */
#include <cmath>

#include "UIKitTestSupport.h"

using namespace uikit_test;

namespace {

// Records the states a recogniser reports through its action.
struct StateLog {
    std::vector<std::string> states;
    // Gives entries such as "pan:Began", with the state read when the action fires. The block
    // keeps a pointer to this log, so the log must stay in place while the recogniser can still
    // fire.
    void attach(UIGestureRecognizer& r, const std::string& name) {
        r.addActionBlock([this, name](UIGestureRecognizer& g) {
            states.push_back(name + ":" + UIGestureRecognizerStateName(g.state()));
        });
    }
};

// The flags are read at the moment of the question, so a test can change them between gestures
// without setting the delegate again. Their defaults give the answers UIKit assumes when there is
// no delegate.
class Delegate : public NSObject, public UIGestureRecognizerDelegate {
public:
    bool begin = true;
    bool simultaneous = false;
    bool receive = true;
    bool gestureRecognizerShouldBegin(UIGestureRecognizer*) override { return begin; }
    // Ignores which pair is asked about, so the flag holds for whatever recogniser the owner
    // meets.
    bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(UIGestureRecognizer*,
                                                                            UIGestureRecognizer*) override {
        return simultaneous;
    }
    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer*, UITouch*) override { return receive; }
};

class GestureTest : public UIKitTest {
protected:
    std::shared_ptr<UIViewController> root = std::make_shared<UIViewController>();
    std::shared_ptr<UIView> outer = std::make_shared<UIView>(CGRectMake(0, 100, 375, 400));
    std::shared_ptr<UIView> inner = std::make_shared<UIView>(CGRectMake(50, 50, 200, 200));
    StateLog log;

    void SetUp() override {
        UIKitTest::SetUp();
        show(root);
        root->view()->addSubview(outer);
        outer->addSubview(inner);
        // Lets work left over from showing the views finish before the first touch.
        driver.runUntilIdle();
    }
    // The middle of the 200 by 200 inner view in window coordinates, which the driver's points
    // use; a null view means the window. With the root view at the window's origin this is (50 +
    // 100, 100 + 50 + 100) = (150, 250).
    CGPoint innerCentre() { return inner->convertPointToView(CGPointMake(100, 100), nullptr); }
};

TEST_F(GestureTest, TapCountsTapsAndFingers) {
    auto single = std::make_shared<UITapGestureRecognizer>();
    auto twoFingers = std::make_shared<UITapGestureRecognizer>();
    twoFingers->setNumberOfTouchesRequired(2);
    inner->addGestureRecognizer(single);
    outer->addGestureRecognizer(twoFingers);
    log.attach(*single, "single");
    log.attach(*twoFingers, "two");
    auto d = std::make_shared<Delegate>();
    // Lets both taps run together, so when two fingers touch, the single tap stays silent because
    // of the finger count and not because the other recogniser won.
    d->simultaneous = true;
    single->setDelegate(d);

    driver.tap(innerCentre());
    EXPECT_EQ(log.states, (std::vector<std::string>{"single:Ended"}));
    EXPECT_EQ(single->state(), UIGestureRecognizerState::Possible) << "reset after the sequence";
    log.states.clear();
    // One tap with two fingers.
    driver.tap(innerCentre(), 1, 2);
    EXPECT_EQ(log.states, (std::vector<std::string>{"two:Ended"})) << "two fingers are too many for the single tap";
    log.states.clear();

    // A finger that slides away is no tap.
    driver.pan(innerCentre(), CGPointMake(innerCentre().x + 30, innerCentre().y), 0.1, 3);
    // The finger moved 30 points between touch and lift, too far for either tap.
    EXPECT_TRUE(log.states.empty());
}

TEST_F(GestureTest, SingleTapWaitsForTheDoubleTapToFail) {
    auto single = std::make_shared<UITapGestureRecognizer>();
    auto twice = std::make_shared<UITapGestureRecognizer>();
    twice->setNumberOfTapsRequired(2);
    // `single` holds its result back until `twice` has failed, which happens when no second tap
    // comes in time.
    single->requireGestureRecognizerToFail(twice);
    inner->addGestureRecognizer(single);
    inner->addGestureRecognizer(twice);
    log.attach(*single, "single");
    log.attach(*twice, "double");

    driver.tap(innerCentre());
    EXPECT_TRUE(log.states.empty()) << "the single tap waits";
    // The wait ends between 0.3 and 0.4 seconds after the tap: silent here, reported after another
    // 0.1.
    driver.advance(0.3);
    EXPECT_TRUE(log.states.empty());
    driver.advance(0.1);
    EXPECT_EQ(log.states, (std::vector<std::string>{"single:Ended"}));
    log.states.clear();

    driver.tap(innerCentre(), 2);
    // Leaves ample time for a late single tap to show up; the log must still hold just the double.
    driver.advance(1);
    EXPECT_EQ(log.states, (std::vector<std::string>{"double:Ended"}));
}

TEST_F(GestureTest, LongPressNeedsItsDurationOnTheClock) {
    auto press = std::make_shared<UILongPressGestureRecognizer>();
    press->setMinimumPressDuration(0.8);
    inner->addGestureRecognizer(press);
    log.attach(*press, "press");

    driver.longPress(innerCentre(), 0.5);
    EXPECT_TRUE(log.states.empty()) << "lifted too early";
    driver.touchDown(innerCentre());
    // 0.79 is just short of the 0.8 required, and 0.02 more passes it. The press begins from the
    // clock alone, with no touch event in between.
    driver.advance(0.79);
    EXPECT_TRUE(log.states.empty());
    driver.advance(0.02);
    EXPECT_EQ(log.states, (std::vector<std::string>{"press:Began"}));
    // Once the press has begun, moving 40 points is reported as a change and no longer fails it.
    driver.touchMove(CGPointMake(innerCentre().x + 40, innerCentre().y));
    driver.touchUp();
    EXPECT_EQ(log.states, (std::vector<std::string>{"press:Began", "press:Changed", "press:Ended"}));
    log.states.clear();

    // Moving more than the allowable movement before the time fails it.
    driver.touchDown(innerCentre());
    driver.touchMove(CGPointMake(innerCentre().x + 20, innerCentre().y));
    // Passes the 0.8 seconds with the finger still down, so the silence comes from the movement
    // and not from a short press.
    driver.advance(1);
    driver.touchUp();
    EXPECT_TRUE(log.states.empty());
}

TEST_F(GestureTest, PanReportsTranslationAndVelocity) {
    auto pan = std::make_shared<UIPanGestureRecognizer>();
    outer->addGestureRecognizer(pan);
    std::vector<CGPoint> translations;
    CGPoint endVelocity{};
    pan->addActionBlock([&](UIGestureRecognizer& g) {
        // The cast holds because this block is attached to the pan alone.
        auto& p = static_cast<UIPanGestureRecognizer&>(g);
        translations.push_back(p.translationInView(outer.get()));
        if (g.state() == UIGestureRecognizerState::Ended) endVelocity = p.velocityInView(outer.get());
    });
    log.attach(*pan, "pan");
    const CGPoint start = CGPointMake(100, 300);
    driver.pan(start, CGPointMake(300, 300), 0.2, 10);  // 20 points every 0.02 s
    ASSERT_GE(log.states.size(), 3u);
    EXPECT_EQ(log.states.front(), "pan:Began");
    EXPECT_EQ(log.states.back(), "pan:Ended");
    // The first report already counts the whole first step from the touch-down point; nothing is
    // taken off for the distance needed to begin.
    EXPECT_DOUBLE_EQ(translations.front().x, 20);
    EXPECT_DOUBLE_EQ(translations.back().x, 200);
    // 200 points in 0.2 seconds give 1000 points a second, still available when the finger lifts.
    EXPECT_NEAR(endVelocity.x, 1000, 1e-6);
    EXPECT_NEAR(endVelocity.y, 0, 1e-6);

    // setTranslation moves the reference point.
    translations.clear();
    // Limits the reset to the first report. Resetting at every report would keep moving the
    // reference point, and the last reading could not be 80.
    bool reset = false;
    pan->addActionBlock([&](UIGestureRecognizer& g) {
        if (!reset) {
            static_cast<UIPanGestureRecognizer&>(g).setTranslation(CGPointZero, outer.get());
            reset = true;
        }
    });
    driver.pan(start, CGPointMake(start.x, start.y + 100), 0.1, 5);
    // 100 points in 5 steps are 20 a step. The translation is zeroed after the first, which leaves
    // 100 - 20 = 80. The earlier block is still attached and fills `translations`.
    EXPECT_DOUBLE_EQ(translations.back().y, 80) << "measured from where it was reset (20 points in)";
}

TEST_F(GestureTest, ScreenEdgePanStartsOnlyAtItsEdge) {
    auto edge = std::make_shared<UIScreenEdgePanGestureRecognizer>();
    edge->setEdges(UIRectEdgeLeft);
    root->view()->addGestureRecognizer(edge);
    log.attach(*edge, "edge");
    // Moves in the right direction but starts 100 points in from the left edge.
    driver.pan(CGPointMake(100, 400), CGPointMake(250, 400));
    EXPECT_TRUE(log.states.empty());
    driver.pan(CGPointMake(5, 400), CGPointMake(5, 200));  // from the edge, but upwards
    EXPECT_TRUE(log.states.empty());
    driver.pan(CGPointMake(5, 400), CGPointMake(200, 400));
    ASSERT_FALSE(log.states.empty());
    EXPECT_EQ(log.states.front(), "edge:Began");
}

TEST_F(GestureTest, DeeperRecognisersWinUnlessBothAgreeToRunTogether) {
    auto outerPan = std::make_shared<UIPanGestureRecognizer>();
    auto innerPan = std::make_shared<UIPanGestureRecognizer>();
    outer->addGestureRecognizer(outerPan);
    inner->addGestureRecognizer(innerPan);
    log.attach(*outerPan, "outer");
    log.attach(*innerPan, "inner");
    // Two moves and a lift, so a recogniser that wins reports Began, Changed and Ended.
    auto drag = [&] { driver.pan(innerCentre(), CGPointMake(innerCentre().x + 50, innerCentre().y), 0.1, 2); };

    drag();
    EXPECT_EQ(log.states, (std::vector<std::string>{"inner:Began", "inner:Changed", "inner:Ended"}));
    log.states.clear();

    auto d = std::make_shared<Delegate>();
    // The outer pan has no delegate, so a yes from one side is enough for both to run.
    d->simultaneous = true;
    innerPan->setDelegate(d);
    drag();
    // At each step the deeper recogniser reports first.
    EXPECT_EQ(log.states, (std::vector<std::string>{"inner:Began", "outer:Began", "inner:Changed", "outer:Changed",
                                                    "inner:Ended", "outer:Ended"}));
    log.states.clear();

    // A refusal to begin leaves the gesture to the outer recogniser.
    d->simultaneous = false;
    d->begin = false;
    drag();
    EXPECT_EQ(log.states, (std::vector<std::string>{"outer:Began", "outer:Changed", "outer:Ended"}));
    log.states.clear();

    // A recogniser that may not see the touch takes no part.
    d->begin = true;
    d->receive = false;
    drag();
    EXPECT_EQ(log.states, (std::vector<std::string>{"outer:Began", "outer:Changed", "outer:Ended"}));
}

TEST_F(GestureTest, RecognisedGesturesCancelTheViewsTouches) {
    auto button = std::make_shared<UIButton>(CGRectMake(20, 20, 100, 60));
    inner->addSubview(button);
    std::vector<std::string> events;
    button->addActionForControlEvents([&](UIControl&) { events.push_back("upInside"); }, UIControlEventTouchUpInside);
    button->addActionForControlEvents([&](UIControl&) { events.push_back("cancel"); }, UIControlEventTouchCancel);
    auto pan = std::make_shared<UIPanGestureRecognizer>();
    outer->addGestureRecognizer(pan);
    const CGPoint p = button->convertPointToView(CGPointMake(50, 30), nullptr);
    // The finger goes from x = 50 to x = 80 in a button 100 wide and lifts inside it. A missing
    // touch-up therefore comes from the cancellation, not from leaving the button.
    driver.pan(p, CGPointMake(p.x + 30, p.y), 0.1, 3);
    EXPECT_EQ(events, (std::vector<std::string>{"cancel"}));

    events.clear();
    pan->setCancelsTouchesInView(false);
    driver.pan(p, CGPointMake(p.x + 30, p.y), 0.1, 3);
    // No cancel is logged either: the button saw its touch through to the end.
    EXPECT_EQ(events, (std::vector<std::string>{"upInside"})) << "the pan ran and the button kept its touch";
}

TEST_F(GestureTest, ControlsKeepTheirTapFromASurroundingTapRecogniser) {
    // Covers the corner of `inner` up to (80, 40), so the inner centre at (100, 100) lies outside
    // it and the second tap below misses the button.
    auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 80, 40));
    inner->addSubview(button);
    int buttonTaps = 0;
    button->addActionForControlEvents([&](UIControl&) { ++buttonTaps; }, UIControlEventTouchUpInside);
    auto tap = std::make_shared<UITapGestureRecognizer>();
    outer->addGestureRecognizer(tap);
    log.attach(*tap, "tap");
    driver.tap(button);
    EXPECT_EQ(buttonTaps, 1);
    // The recogniser sits on an ancestor of the button, so the button's own tap handling comes
    // first.
    EXPECT_TRUE(log.states.empty());
    driver.tap(innerCentre());
    EXPECT_EQ(log.states, (std::vector<std::string>{"tap:Ended"}));

    // A tap recogniser on the button itself does take it.
    log.states.clear();
    auto own = std::make_shared<UITapGestureRecognizer>();
    button->addGestureRecognizer(own);
    log.attach(*own, "own");
    driver.tap(button);
    // The outer tap stays silent here too; the recogniser on the button is the one that reports.
    EXPECT_EQ(log.states, (std::vector<std::string>{"own:Ended"}));
    EXPECT_EQ(buttonTaps, 1) << "its touches were cancelled";
}

TEST_F(GestureTest, DisablingARunningRecogniserCancelsIt) {
    auto pan = std::make_shared<UIPanGestureRecognizer>();
    outer->addGestureRecognizer(pan);
    log.attach(*pan, "pan");
    // The final false leaves the finger down, so the pan is still running when it is disabled.
    driver.pan(CGPointMake(100, 300), CGPointMake(150, 300), 0.1, 2, false);
    pan->setEnabled(false);
    driver.touchUp();
    // Disabling reports the cancellation, and lifting the finger afterwards adds nothing.
    EXPECT_EQ(log.states, (std::vector<std::string>{"pan:Began", "pan:Changed", "pan:Cancelled"}));
    pan->setEnabled(true);
    log.states.clear();
    driver.pan(CGPointMake(100, 300), CGPointMake(150, 300), 0.1, 1);
    EXPECT_EQ(log.states.front(), "pan:Began") << "usable again after the sequence";
}

TEST_F(GestureTest, TargetActionWithTheRecogniserAsSender) {
    auto target = std::make_shared<ActionTarget>();
    auto tap = std::make_shared<UITapGestureRecognizer>(target, "tapped:");
    inner->addGestureRecognizer(tap);
    driver.tap(innerCentre());
    EXPECT_EQ(target->received, (std::vector<std::string>{"tapped:"}));
    // The recogniser itself arrives as the sender, not the view it is attached to.
    EXPECT_EQ(target->lastSender, tap);
    ASSERT_EQ(tap->targets().size(), 1u);
    EXPECT_EQ(tap->targets().front().action, "tapped:");
    tap->removeTarget(target, "tapped:");
    driver.tap(innerCentre());
    // The second tap came after the target was removed, so the count stays at one.
    EXPECT_EQ(target->received.size(), 1u);
}

// A pinch begins once the fingers' spread has changed by its hysteresis,
// reports the spread's ratio and its speed, and ends when a finger lifts;
// one finger, or fingers that hardly move, never begin it.
TEST_F(GestureTest, APinchReportsTheScaleOfTheFingersSpreadAndItsSpeed) {
    auto pinch = std::make_shared<UIPinchGestureRecognizer>();
    inner->addGestureRecognizer(pinch);
    log.attach(*pinch, "pinch");
    std::vector<CGFloat> scales, velocities;
    // Captures `pinch` by reference. A copy of the pointer, stored in a block that the recogniser
    // owns, would make the recogniser keep itself alive.
    pinch->addActionBlock([&](UIGestureRecognizer&) {
        scales.push_back(pinch->scale());
        velocities.push_back(pinch->velocity());
    });
    const CGPoint c = innerCentre();

    // Apart from 50 to 150 points in 10 steps over 0.5 s: scale 3, growing
    // at 4 a second.
    driver.pinch(c, 50, 150, 0.5, 10);
    ASSERT_GE(log.states.size(), 3u);
    EXPECT_EQ(log.states.front(), "pinch:Began");
    EXPECT_EQ(log.states[1], "pinch:Changed");
    EXPECT_EQ(log.states.back(), "pinch:Ended");
    // The last entry belongs to the end of the gesture, so the one before it is the last move: 150
    // / 50 = 3.
    EXPECT_NEAR(scales[scales.size() - 2], 3.0, 1e-9) << "the last move";
    // The spread grows 10 points per 0.05 seconds, which is 0.2 of the starting 50, and 0.2 / 0.05
    // = 4.
    EXPECT_NEAR(velocities[velocities.size() - 2], 4.0, 1e-6);
    EXPECT_GT(scales.front(), 1.0);

    // Together: the scale falls below 1 and the speed is negative.
    log.states.clear();
    scales.clear();
    velocities.clear();
    driver.pinch(c, 160, 40, 0.3, 6);
    ASSERT_FALSE(scales.empty());
    // 40 / 160 = 0.25.
    EXPECT_NEAR(scales[scales.size() - 2], 0.25, 1e-9);
    EXPECT_LT(velocities[velocities.size() - 2], 0);

    // Gestures that must not start the pinch. `from` and `to` list the same fingers in the same
    // order. The second case moves both fingers but keeps them 80 apart, and the third widens 80
    // to just 86.
    struct Case {
        const char* record;
        std::vector<CGPoint> from, to;
    } cases[] = {
        {"one finger dragged far", {c}, {CGPointMake(c.x + 80, c.y)}},
        {"two fingers that keep their spread", {CGPointMake(c.x - 40, c.y), CGPointMake(c.x + 40, c.y)},
         {CGPointMake(c.x - 35, c.y + 30), CGPointMake(c.x + 45, c.y + 30)}},
        {"a spread changed by less than the hysteresis", {CGPointMake(c.x - 40, c.y), CGPointMake(c.x + 40, c.y)},
         {CGPointMake(c.x - 43, c.y), CGPointMake(c.x + 43, c.y)}},
    };
    for (const auto& k : cases) {
        log.states.clear();
        driver.touchesDown(k.from);
        driver.advance(0.1);
        driver.touchesMove(k.to);
        driver.touchesUp();
        EXPECT_TRUE(log.states.empty()) << k.record << ": " << (log.states.empty() ? "" : log.states.front());
        // The cases share one recogniser, so it has to be ready again before the next set of
        // fingers comes down.
        EXPECT_EQ(pinch->state(), UIGestureRecognizerState::Possible) << k.record;
    }

    // Lifting one of the fingers ends a running pinch; setScale(1) makes the
    // next move scale from there.
    log.states.clear();
    scales.clear();
    // Starts 40 apart; the next move makes it 80, which is scale 2 and enough to begin.
    driver.touchesDown({CGPointMake(c.x - 20, c.y), CGPointMake(c.x + 20, c.y)});
    driver.touchesMove({CGPointMake(c.x - 40, c.y), CGPointMake(c.x + 40, c.y)});
    ASSERT_EQ(pinch->state(), UIGestureRecognizerState::Began);
    EXPECT_NEAR(pinch->scale(), 2.0, 1e-9);
    // Makes the present 80 points the new base, so 160 apart reads as 2. Measured from the first
    // 40 it would be 4.
    pinch->setScale(1);
    driver.touchesMove({CGPointMake(c.x - 80, c.y), CGPointMake(c.x + 80, c.y)});
    EXPECT_NEAR(pinch->scale(), 2.0, 1e-9) << "80 to 160 apart";
    driver.touchesUp();
    EXPECT_EQ(log.states.back(), "pinch:Ended");
}

}  // namespace

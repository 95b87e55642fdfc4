// Explicit layer animations on the manual clock, what the renderer shows of
// them, shadows and layer-backed views.
#include <cmath>

#include "UIKit/KVViewRenderer.h"
#include "UIKitTestSupport.h"

using namespace uikit_test;

namespace {

// Turns delegate calls into a list of strings, so one comparison checks their number, order and
// outcome. An animation that ends by itself gives "stop finished", one that is taken away or
// replaced gives "stop removed".
class AnimationRecorder : public NSObject, public CAAnimationDelegate {
    OBJC_CLASS(AnimationRecorder, NSObject)
public:
    std::vector<std::string> events;
    void animationDidStart(CAAnimation*) override { events.push_back("start"); }
    void animationDidStop(CAAnimation* anim, bool finished) override {
        events.push_back(std::string("stop ") + (finished ? "finished" : "removed"));
        lastStopped = anim;
    }
    // A plain pointer that keeps nothing alive, so it may be dereferenced only while something
    // else holds the animation.
    CAAnimation* lastStopped = nullptr;
};

// Throws when the value holds another type, so a key path that yields a point or a transform fails
// the test and is not misread.
double number(const CAValue& v) { return std::get<double>(v); }

class AnimationTest : public UIKitTest {
protected:
    // Belongs to no view or window. The tests read its presentation values directly, with no
    // rendering needed.
    std::shared_ptr<CALayer> layer = CALayer::layer();
    std::shared_ptr<AnimationRecorder> recorder = std::make_shared<AnimationRecorder>();
};

TEST_F(AnimationTest, ABasicAnimationRunsOnTheClockAndReportsItsEnd) {
    auto fade = CABasicAnimation::animationWithKeyPath("opacity");
    fade->setFromValue(1.0);
    fade->setToValue(0.0);
    fade->setDuration(0.4);
    fade->setDelegate(recorder);
    layer->addAnimation(fade, "fade");
    auto running = layer->animationForKey("fade");
    ASSERT_TRUE(running);
    EXPECT_NE(running, fade) << "the layer runs a copy";
    fade->setDuration(10);
    EXPECT_DOUBLE_EQ(running->duration(), 0.4) << "later changes to the original do not reach the copy";
    EXPECT_TRUE(recorder->events.empty()) << "nothing is reported during the call";

    // A quarter of the 0.4 seconds has passed, so the opacity has gone a quarter of the way from 1
    // to 0, which is 0.75.
    driver.advance(0.1);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start"}));
    EXPECT_NEAR(layer->kvPresentationOpacity(), 0.75, 1e-6);
    EXPECT_FLOAT_EQ(layer->opacity(), 1) << "the model value never changes";
    // The clock stands at 0.39, just short of the end, and the next step takes it to 0.41. The
    // stop therefore has to fall between the two.
    driver.advance(0.29);
    EXPECT_EQ(recorder->events.size(), 1u);
    driver.advance(0.02);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "stop finished"}));
    EXPECT_FALSE(layer->animationForKey("fade")) << "removed on completion";
    // With the animation gone, the presentation falls back to the model value, which was 1
    // throughout.
    EXPECT_FLOAT_EQ(layer->kvPresentationOpacity(), 1);
    EXPECT_EQ(UIView::kvPendingAnimationCount(), 0u);
}

TEST_F(AnimationTest, KeyframesFollowKeyTimesAndTimingAndCanStayAfterTheEnd) {
    // The shrink of a modal menu: scale 1, 0.5, 0 at 0.33, 0.66 and 1.
    auto shrink = CAKeyframeAnimation::animationWithKeyPath("transform");
    // Three values make two segments, from 0.33 to 0.66 and from 0.66 to 1. The first third of the
    // duration has no segment, and the first value is shown there.
    shrink->setValues({CATransform3DMakeScale(1, 1, 1), CATransform3DMakeScale(0.5, 0.5, 0.5), CATransform3DMakeScale(0, 0, 0)});
    shrink->setKeyTimes({0.33, 0.66, 1});
    const auto ease = CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut);
    shrink->setTimingFunctions({ease, ease, ease});
    shrink->setDuration(0.3);
    // Staying at the end takes both settings: the fill mode holds the last value, and the next
    // line keeps the layer from dropping the animation that supplies it.
    shrink->setFillMode(kCAFillModeForwards);
    shrink->setRemovedOnCompletion(false);
    shrink->setDelegate(recorder);
    layer->addAnimation(shrink, "");
    EXPECT_TRUE(layer->animationKeys().empty()) << "added without a key";

    struct Sample {
        double at;  // seconds since the start
        double scale;
    };
    // Times are key times multiplied by the 0.3 second duration: 0.33 gives 0.099 and 0.66 gives
    // 0.198. The fifth sample lies a fifth of the way into the second segment, where easing
    // matters, so it asks the curve itself for the expected value.
    const std::vector<Sample> samples = {
        {0.05, 1},                       // before the first key time: the first value
        {0.099, 1},                      // the first key time
        {0.1485, 0.75},                  // halfway through the first segment (the curve is symmetric)
        {0.198, 0.5},                    // the second key time
        {0.3 * (0.66 + 0.34 * 0.2), 0.5 - 0.5 * ease->evaluate(0.2)},
        {0.5, 0},                        // after the end: held by the forwards fill
    };
    double now = 0;
    for (const auto& s : samples) {
        // The clock takes steps, not absolute times, so the samples must be in ascending order.
        // From 0.05 to 0.099 it moves by 0.049.
        driver.advance(s.at - now);
        now = s.at;
        SCOPED_TRACE(s.at);
        EXPECT_NEAR(layer->kvPresentationAffineTransform().a, s.scale, 1e-6);
        EXPECT_NEAR(layer->kvPresentationAffineTransform().d, s.scale, 1e-6);
    }
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "stop finished"}));
    // Counted this way because an animation without a key does not show up in animationKeys().
    EXPECT_EQ(layer->kvAnimationCount(), 1u) << "kept: not removed on completion";
    layer->removeAllAnimations();
    driver.advance(1);
    EXPECT_EQ(recorder->events.size(), 2u) << "a finished animation is not reported again";
    // Removing the held animation uncovers the model transform, the identity, so the scale jumps
    // from 0 back to 1.
    EXPECT_DOUBLE_EQ(layer->kvPresentationAffineTransform().a, 1);
}

TEST_F(AnimationTest, RemovingOrReplacingStopsUnfinishedOnTheRunLoop) {
    auto move = CABasicAnimation::animationWithKeyPath("position.x");
    // No start value is set, so the animation begins at the layer's own x of 0 and passes 50
    // halfway through its second.
    move->setToValue(100.0);
    move->setDuration(1);
    move->setDelegate(recorder);
    layer->addAnimation(move, "move");
    driver.advance(0.5);
    EXPECT_NEAR(layer->kvPresentationPosition().x, 50, 1e-9) << "from the model value to the target";
    EXPECT_NEAR(layer->presentationLayer()->position().x, 50, 1e-9);
    EXPECT_EQ(layer->position().x, 0);
    layer->removeAnimationForKey("move");
    // The removal has happened, but its report is still queued. The delegate hears of it when the
    // run loop turns, not inside the call.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start"}));
    driver.runUntilIdle();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "stop removed"}));
    // Goes well past the original end at 1 second, to show that no second stop was left scheduled.
    driver.advance(2);
    EXPECT_EQ(recorder->events.size(), 2u) << "the removed animation's own end never comes";

    recorder->events.clear();
    layer->addAnimation(move, "move");
    auto other = std::make_shared<AnimationRecorder>();
    auto replacement = CABasicAnimation::animationWithKeyPath("position.x");
    replacement->setDelegate(other);
    // Reusing the key replaces the first animation. The clock has not moved since that one was
    // added, so its delegate gets a stop with no start before it.
    layer->addAnimation(replacement, "move");
    // Long enough for the default of 0.25 seconds that stands in for the unset duration.
    driver.advance(0.3);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"stop removed"})) << "replaced before it started";
    EXPECT_EQ(other->events, (std::vector<std::string>{"start", "stop finished"})) << "0 duration means 0.25 s";
}

TEST_F(AnimationTest, EndlessRepeatsReverseAndNeverFinish) {
    auto bob = CABasicAnimation::animationWithKeyPath("transform.translation.y");
    bob->setFromValue(0.0);
    bob->setToValue(-10.0);
    bob->setDuration(0.3);
    // Each cycle now takes 0.6 seconds: 0.3 to reach -10 and 0.3 to come back to 0.
    bob->setAutoreverses(true);
    bob->setRepeatCount(std::numeric_limits<float>::max());
    bob->setDelegate(recorder);
    layer->addAnimation(bob, "bob");
    // The last sample is deep into the repeats: 167 cycles end at 100.2, leaving 0.05 seconds.
    // That is a sixth of the way to -10, so y is -5/3.
    const std::vector<std::pair<double, double>> samples = {{0.15, -5}, {0.3, -10}, {0.45, -5}, {0.6, 0}, {100.25, -5 / 3.0}};
    double now = 0;
    for (const auto& [at, y] : samples) {
        driver.advance(at - now);
        now = at;
        EXPECT_NEAR(layer->kvPresentationAffineTransform().ty, y, 1e-6) << at;
    }
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start"}));
    // An endless animation must not count as pending, or code that waits for animations to finish
    // would never get done.
    EXPECT_EQ(UIView::kvPendingAnimationCount(), 0u) << "nothing waits for an endless animation";
    EXPECT_NEAR(number(layer->kvPresentationValueForKeyPath("transform.translation.y")), -5 / 3.0, 1e-6);
}

TEST_F(AnimationTest, APathAnimationMovesAlongTheCurve) {
    CGPath path;
    path.moveTo(CGPointMake(0, 0));
    // The control point is not on the curve. At its middle the curve reaches (50, 50), half the
    // control point's height.
    path.quadTo(CGPointMake(50, 100), CGPointMake(100, 0));
    auto jump = CAKeyframeAnimation::animationWithKeyPath("position");
    jump->setPath(path);
    jump->setDuration(0.3);
    jump->setFillMode(kCAFillModeForwards);
    jump->setRemovedOnCompletion(false);
    // A model position off the curve, so values coming from the animation cannot be mistaken for
    // it.
    layer->setPosition(CGPointMake(7, 7));
    layer->addAnimation(jump, "jump");
    driver.advance(0.15);
    EXPECT_NEAR(layer->kvPresentationPosition().x, 50, 0.5) << "half the arc length is the top of the symmetric curve";
    EXPECT_NEAR(layer->kvPresentationPosition().y, 50, 0.5);
    driver.advance(1);
    EXPECT_EQ(layer->kvPresentationPosition(), CGPointMake(100, 0));
    EXPECT_EQ(layer->position(), CGPointMake(7, 7));
}

// A view that animates its own layer with itself as the delegate.
class SelfAnimatingView : public UIView, public CAAnimationDelegate {
    OBJC_CLASS(SelfAnimatingView, UIView)
public:
    int stops = 0;
    // Counts every stop, whether finished or removed.
    void animationDidStop(CAAnimation*, bool) override { ++stops; }
};

TEST_F(AnimationTest, AFinishedAnimationLetsGoOfItsDelegate) {
    auto view = std::make_shared<SelfAnimatingView>();
    std::weak_ptr<SelfAnimatingView> weak = view;
    auto pulse = CABasicAnimation::animationWithKeyPath("opacity");
    pulse->setToValue(0.5);
    pulse->setDuration(0.3);
    // Keeps the animation on the layer after its end. Were it removed, its hold on the delegate
    // would go with it and the test would prove nothing.
    pulse->setRemovedOnCompletion(false);
    pulse->setFillMode(kCAFillModeForwards);
    pulse->setDelegate(view);
    view->layer()->addAnimation(pulse, "pulse");
    // The original also refers to the view as its delegate, so it has to go before the view's
    // lifetime can be judged.
    pulse.reset();
    driver.advance(0.5);
    EXPECT_EQ(view->stops, 1);
    // This was the last reference from outside. The view holds its layer, the layer holds the
    // animation, and a delegate still held there would close the circle and keep the view alive.
    view.reset();
    EXPECT_TRUE(weak.expired()) << "the kept animation no longer holds the view that holds it";
}

// The platform's +layerClass: a view backed by a gradient layer.
class GradientView : public UIView {
    OBJC_CLASS(GradientView, UIView)
public:
    // The layer is handed to the base constructor, so the view is backed by it from the start.
    GradientView() : UIView(CAGradientLayer::layer(), CGRectMake(0, 0, 100, 100)) {}
    // The unchecked cast is valid because the constructor installs a gradient layer. It would
    // break if the view were given another kind.
    CAGradientLayer& gradient() { return static_cast<CAGradientLayer&>(*layer()); }
};

TEST_F(AnimationTest, TheRendererDrawsShadowsLayerClassesAndAnimatedValues) {
    auto canvas = std::make_shared<UIView>(CGRectMake(0, 0, 200, 200));
    canvas->setBackgroundColor(UIColor::whiteColor());
    auto card = std::make_shared<UIView>(CGRectMake(50, 50, 100, 50));
    card->setBackgroundColor(UIColor::blueColor());
    card->layer()->setShadowColor(UIColor::blackColor().CGColor());
    card->layer()->setShadowOpacity(1);
    // The card covers y 50 to 100, so its shadow covers 60 to 110. It shows only in the strip from
    // 100 to 110, which is why y 105 is sampled as shadow and 115 as background.
    card->layer()->setShadowOffset(CGSizeMake(0, 10));
    card->layer()->setShadowRadius(0);
    canvas->addSubview(card);
    auto c = KVRenderViewToContext(canvas, 1);
    EXPECT_LT(c->pixelAtPoint(CGPointMake(100, 105)).r, 10) << "hard shadow under the card";
    EXPECT_EQ(c->pixelAtPoint(CGPointMake(100, 75)).b, 255) << "the card over its shadow";
    EXPECT_EQ(c->pixelAtPoint(CGPointMake(100, 115)).r, 255) << "nothing past the offset";

    card->layer()->setShadowRadius(6);
    c = KVRenderViewToContext(canvas, 1);
    // The unblurred edge is at y 110. One sample is 5 points inside it and the other 3 points
    // outside, where blurring leaves some grey. At 118 the shadow has faded out completely.
    const auto inner = c->pixelAtPoint(CGPointMake(100, 105)).r, outer = c->pixelAtPoint(CGPointMake(100, 113)).r;
    EXPECT_LT(inner, outer) << "a soft shadow fades outwards";
    EXPECT_GT(outer, 0);
    EXPECT_EQ(c->pixelAtPoint(CGPointMake(100, 118)).r, 255);
    card->setClipsToBounds(true);
    c = KVRenderViewToContext(canvas, 1);
    EXPECT_EQ(c->pixelAtPoint(CGPointMake(100, 105)).r, 255) << "clipping to bounds clips the shadow";
    // Takes the card away so that the gradient is drawn over plain white.
    card->removeFromSuperview();

    auto gradient = std::make_shared<GradientView>();
    gradient->gradient().colors = {UIColor::redColor().CGColor(), UIColor::blueColor().CGColor()};
    canvas->addSubview(gradient);
    c = KVRenderViewToContext(canvas, 1);
    EXPECT_GT(c->pixelAtPoint(CGPointMake(50, 2)).r, 240);
    EXPECT_GT(c->pixelAtPoint(CGPointMake(50, 98)).b, 240);

    // A fading view is drawn as it shows now, not as its model value says.
    gradient->setAlpha(0);
    auto fade = CABasicAnimation::animationWithKeyPath("opacity");
    fade->setFromValue(1.0);
    fade->setToValue(0.0);
    fade->setDuration(1);
    gradient->layer()->addAnimation(fade, "fade");
    driver.advance(0.5);
    c = KVRenderViewToContext(canvas, 1);
    const auto mid = c->pixelAtPoint(CGPointMake(50, 2));
    // Pure red has no green and white has 255. At half opacity they mix to about 128.
    EXPECT_NEAR(mid.g, 128, 6) << "half of the red over white";
    // The clock is now at 1.1 seconds, past the end. The layer is back at its model opacity of 0
    // and the white canvas shows through.
    driver.advance(0.6);
    c = KVRenderViewToContext(canvas, 1);
    EXPECT_EQ(c->pixelAtPoint(CGPointMake(50, 2)).g, 255) << "gone with its animation";
}

TEST_F(AnimationTest, ShapeLayersStrokePartOfTheirPathAsStrokeEndSays) {
    auto canvas = std::make_shared<UIView>(CGRectMake(0, 0, 200, 20));
    canvas->setBackgroundColor(UIColor::whiteColor());
    auto line = CAShapeLayer::layer();
    line->setFrame(CGRectMake(0, 0, 200, 20));
    CGPath path;
    path.moveTo(CGPointMake(10, 10));
    path.lineTo(CGPointMake(100, 10));
    path.moveTo(CGPointMake(100, 15));  // a second subpath, continuing the length
    path.lineTo(CGPointMake(190, 15));
    line->path = path;
    line->fillColor = std::nullopt;
    line->strokeColor = UIColor::blackColor().CGColor();
    // The strokes reach 2 points to either side, covering y 8 to 12 and 13 to 17. They do not
    // touch, so samples at y 10 and 15 each see one subpath.
    line->lineWidth = 4;
    // Both subpaths are 90 points long and count as one length of 180. A quarter is 45 points,
    // which ends on the first one.
    line->strokeEnd = 0.25;
    canvas->layer()->addSublayer(line);
    auto c = KVRenderViewToContext(canvas, 1);
    EXPECT_LT(c->pixelAtPoint(CGPointMake(40, 10)).r, 20);
    EXPECT_EQ(c->pixelAtPoint(CGPointMake(70, 10)).r, 255) << "a quarter of 180 points ends at x 55";

    auto grow = CABasicAnimation::animationWithKeyPath("strokeEnd");
    grow->setFromValue(0.0);
    grow->setToValue(1.0);
    grow->setDuration(1);
    line->addAnimation(grow, "grow");
    // Three quarters of 180 is 135 points. The first subpath uses up 90, and the other 45 run from
    // x 100 on the second.
    driver.advance(0.75);
    c = KVRenderViewToContext(canvas, 1);
    EXPECT_LT(c->pixelAtPoint(CGPointMake(120, 15)).r, 20) << "three quarters reach x 145 on the second subpath";
    EXPECT_EQ(c->pixelAtPoint(CGPointMake(160, 15)).r, 255);
    EXPECT_DOUBLE_EQ(line->strokeEnd, 0.25) << "the model value stays";
}

TEST_F(AnimationTest, TheActivityIndicatorSpinsWhileAnimating) {
    auto spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
    // Not yet started, it counts as stopped and is hidden by default.
    EXPECT_TRUE(spinner->isHidden());
    EXPECT_FALSE(spinner->isAnimating());
    spinner->startAnimating();
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_FALSE(spinner->isHidden());
    driver.advance(0.5);
    const CGAffineTransform t = spinner->layer()->kvPresentationAffineTransform();
    // For a rotation, a is the cosine and b the sine of the angle, so atan2 recovers the angle
    // from the transform.
    EXPECT_NEAR(std::atan2(t.b, t.a), M_PI, 1e-6) << "half a turn in half a second";
    driver.advance(100);
    EXPECT_TRUE(spinner->layer()->kvIsAnimatingKeyPath("transform"));
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
    // Stopping has to remove the endless spin, which would never end by itself.
    EXPECT_EQ(spinner->layer()->kvAnimationCount(), 0u);
    // The indicator is hidden at this point. Starting shows it again, and with this setting off
    // the following stop leaves it visible.
    spinner->setHidesWhenStopped(false);
    spinner->startAnimating();
    spinner->stopAnimating();
    EXPECT_FALSE(spinner->isHidden());
    EXPECT_FALSE(spinner->isAnimating());
}

}  // namespace

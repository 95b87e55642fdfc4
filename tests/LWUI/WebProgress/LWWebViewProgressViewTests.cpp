// The web page progress bar: the creeping slide while loading, the quick
// finish and fade-out, jumps backwards, and following an observed object.
#include <gtest/gtest.h>

#include <memory>

#include "LWUI/WebProgress/LWWebViewProgressView.h"
#include "UIKit/CABasicAnimation.h"
#include "UIKit/CAKeyframeAnimation.h"
#include "UIKit/CALayer.h"
#include "UIKit/KVTestDriver.h"

namespace {

class ProgressViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        view = std::make_shared<LWWebViewProgressView>(CGRect{{0, 0}, {300, 2}});
    }
    void TearDown() override { KVTestDriver::resetUIState(); }

    CALayer& bar() { return *view->progressBarView()->layer(); }
    CGFloat shownX() { return bar().presentationLayer()->position().x; }

    KVTestDriver driver;
    std::shared_ptr<LWWebViewProgressView> view;
};

TEST_F(ProgressViewTest, LoadingCreepsWithMostOfTheWayInTheFirstThirtyPercentOfTheTime) {
    view->setProgress(0.1f, false);
    view->setProgress(0.5f, true);
    auto slide = std::dynamic_pointer_cast<CAKeyframeAnimation>(bar().animationForKey("positionAnimation"));
    ASSERT_TRUE(slide);
    EXPECT_NEAR(slide->duration(), 7.2, 1e-6);
    EXPECT_EQ(slide->keyTimes(), (std::vector<double>{0, 0.3, 1}));
    // The model is at the target at once; on screen the right end creeps.
    EXPECT_DOUBLE_EQ(bar().position().x, -150 + 300 * 0.5);
    driver.advance(7.2 * 0.3);
    const CGFloat start = -150 + 300 * 0.1f, target = -150 + 300 * 0.5;
    EXPECT_NEAR(shownX(), start + (target - start) * 0.9, 0.5);
    EXPECT_FLOAT_EQ(view->progress(), 0.5f);
}

TEST_F(ProgressViewTest, FinishingContinuesFromTheScreenThenFadesOutAndResets) {
    view->setProgress(0.5f, true);
    driver.advance(1.0);
    const CGFloat onScreen = shownX();
    ASSERT_LT(onScreen, 0.0);  // still on its way to the middle
    view->setProgress(1.0f, true);
    auto finish = std::dynamic_pointer_cast<CABasicAnimation>(bar().animationForKey("positionAnimation"));
    ASSERT_TRUE(finish);
    EXPECT_DOUBLE_EQ(finish->duration(), 0.5);
    EXPECT_NEAR(std::get<CGPoint>(*finish->fromValue()).x, onScreen, 0.5);
    EXPECT_FLOAT_EQ(view->progress(), 1.0f);

    driver.advance(0.5);
    driver.runUntilIdle();
    EXPECT_FLOAT_EQ(view->progress(), 0.0f);
    auto fade = std::dynamic_pointer_cast<CABasicAnimation>(bar().animationForKey("opacityAnimation"));
    ASSERT_TRUE(fade);
    EXPECT_DOUBLE_EQ(fade->duration(), 0.27);
    EXPECT_FLOAT_EQ(bar().opacity(), 0.0f);

    // The next load fades the bar in again and starts from the left.
    view->setProgress(0.2f, true);
    EXPECT_FLOAT_EQ(bar().opacity(), 1.0f);
    auto slide = std::dynamic_pointer_cast<CAKeyframeAnimation>(bar().animationForKey("positionAnimation"));
    ASSERT_TRUE(slide);
    EXPECT_NEAR(std::get<CGPoint>(slide->values().front()).x, -150, 1e-6);
}

TEST_F(ProgressViewTest, BackwardsOrUnanimatedValuesJumpAndShowTheBar) {
    struct Case {
        float from, to;
        bool animated;
    };
    for (const Case& c : {Case{0.8f, 0.3f, true}, Case{0.2f, 0.6f, false}, Case{0.7f, 0.0f, false}}) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << (c.animated ? " animated" : ""));
        view->setProgress(c.from, false);
        view->setProgress(c.to, c.animated);
        EXPECT_FALSE(bar().animationForKey("positionAnimation"));
        EXPECT_NEAR(shownX(), -150 + 300 * c.to, 1e-3);
        EXPECT_FLOAT_EQ(view->progressBarView()->alpha(), 1.0f);
        EXPECT_FLOAT_EQ(view->progress(), c.to);
    }
}

// An object with an observable "estimatedProgress", as a web view has.
class ProgressSource : public NSObject {
public:
    void report(double value) {
        const double old = value_;
        value_ = value;
        didChangeValueForKey("estimatedProgress", old, value);
    }

private:
    double value_ = 0;
};

TEST_F(ProgressViewTest, FollowsAnAttachedWebViewAndNothingWithoutOne) {
    view->useWkWebView(nullptr);
    EXPECT_FALSE(view->isWkWebView());

    auto source = std::make_shared<ProgressSource>();
    view->useWkWebView(source);
    EXPECT_TRUE(view->isWkWebView());
    source->report(0.3);
    EXPECT_FLOAT_EQ(view->progress(), 0.3f);
    EXPECT_TRUE(bar().animationForKey("positionAnimation"));  // values from the web view animate

    view.reset();  // the observation ends with the view
    EXPECT_EQ(source->observerCount("estimatedProgress"), 0u);
    source->report(0.6);
}

}  // namespace

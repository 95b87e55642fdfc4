// The arc spinner: its tick table, its timer on the manual clock, and what
// it draws.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "FeedbackTestSupport.h"
#include "UIKit/KVViewRenderer.h"
#include "JQUI/Feedback/OVKSNBActivityIndicatorView.h"
#include "support/TestSupport.h"

namespace {

using feedback_test::FeedbackTest;

class SpinnerTest : public FeedbackTest {};

TEST_F(SpinnerTest, StartsStopsAndRestartsWithOneTimer) {
    auto spinner = OVKSNBActivityIndicatorView::jq_indicator();
    EXPECT_EQ(spinner->frame().size, CGSizeMake(18, 18));
    EXPECT_EQ(spinner->lineWidth(), 1.5);
    EXPECT_FALSE(spinner->isAnimating());
    EXPECT_EQ(spinner->timer(), nullptr);
    host->addSubview(spinner);

    spinner->startAnimating();
    auto first = spinner->timer();
    ASSERT_TRUE(first && first->isValid());
    driver.advance(OVKSNBActivityIndicatorView::kTickInterval * 5 + 0.001);
    EXPECT_NEAR(spinner->headAnglePer(), 5 * double(0.02f), 1e-9);
    EXPECT_NEAR(spinner->endAnglePer(), 5 * double(0.01f), 1e-9);

    spinner->startAnimating();  // restart: from an empty arc, one timer
    EXPECT_FALSE(first->isValid());
    EXPECT_TRUE(spinner->timer()->isValid());
    EXPECT_EQ(spinner->headAnglePer(), 0);

    spinner->stopAnimating();
    EXPECT_FALSE(spinner->isAnimating());
    EXPECT_EQ(spinner->timer(), nullptr);
    EXPECT_EQ(spinner->headAnglePer(), 0);
    EXPECT_FALSE(spinner->isHidden());
    const double head = spinner->headAnglePer();
    driver.advance(1);
    EXPECT_EQ(spinner->headAnglePer(), head);

    spinner->setHidesWhenStopped(true);
    spinner->startAnimating();
    EXPECT_FALSE(spinner->isHidden());
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
    spinner->startAnimating();  // a hidden spinner shows itself again
    EXPECT_FALSE(spinner->isHidden());

    spinner->removeFromSuperview();  // leaving the tree stops it
    EXPECT_FALSE(spinner->isAnimating());
}

TEST_F(SpinnerTest, OneCycleTakes111TicksThroughThreePhases) {
    auto spinner = std::make_shared<OVKSNBActivityIndicatorView>();
    int phase1 = 0, phase2 = 0, phase3 = 0;
    for (int tick = 0; tick < 111; ++tick) {
        const double h = spinner->headAnglePer();
        if (h < 0.26) ++phase1;
        else if (h < 1.4) ++phase2;
        else ++phase3;
        spinner->drawPathAnimation(nullptr);
    }
    EXPECT_EQ(phase1, 14);
    EXPECT_EQ(phase2, 38);
    EXPECT_EQ(phase3, 59);
    EXPECT_GE(spinner->headAnglePer(), 2.0);
    // The next tick starts the next cycle exactly as the first tick did.
    spinner->drawPathAnimation(nullptr);
    EXPECT_EQ(spinner->headAnglePer(), double(0.02f));
    EXPECT_EQ(spinner->endAnglePer(), double(0.01f));
}

TEST_F(SpinnerTest, GoneSpinnerTakesItsTimerAlong) {
    auto spinner = std::make_shared<OVKSNBActivityIndicatorView>(CGRectMake(0, 0, 18, 18));
    spinner->startAnimating();
    auto timer = spinner->timer();
    spinner.reset();
    EXPECT_FALSE(timer->isValid());
}

TEST_F(SpinnerTest, DrawsAClockwiseArcFromTwelveOClock) {
    kvtest::TempDir dir("spinner");
    auto canvas = std::make_shared<UIView>(CGRectMake(0, 0, 40, 40));
    canvas->setBackgroundColor(UIColor::whiteColor());
    auto spinner = std::make_shared<OVKSNBActivityIndicatorView>(CGRectMake(0, 0, 40, 40));
    spinner->setColor(UIColor::colorWithRed(1, 0, 0, 1));
    spinner->setLineWidth(4);
    canvas->addSubview(spinner);

    // Nothing before it starts.
    auto idle = KVRenderViewToContext(canvas, 2);
    EXPECT_EQ(idle->pixelAtPoint(CGPointMake(20, 4)).g, 255);

    // Head at 0.5 turns, end at 0.1: from about 2 o'clock round to 6 o'clock.
    spinner->setHeadAnglePer(0.5);
    spinner->setEndAnglePer(0.1);
    const std::string path = (dir.path() / "spinner.png").string();
    ASSERT_TRUE(KVRenderViewToPNG(canvas, path, 2));
    EXPECT_TRUE(std::filesystem::exists(path));
    auto drawn = KVRenderViewToContext(canvas, 2);
    const CGFloat r = 20 - 4;  // radius = half the width less the stroke
    auto at = [&](double turns) {
        return drawn->pixelAtPoint(CGPointMake(20 + r * std::sin(turns * 2 * M_PI), 20 - r * std::cos(turns * 2 * M_PI)));
    };
    EXPECT_GT(at(0.25).r, 200);  // 3 o'clock: on the arc, red
    EXPECT_LT(at(0.25).g, 80);
    EXPECT_EQ(at(0.75).g, 255);  // 9 o'clock: off the arc
    EXPECT_EQ(at(0.0).g, 255);   // 12 o'clock: the end has left it

    // Negative positions draw as 0 and are stored so.
    spinner->setHeadAnglePer(-1);
    spinner->setEndAnglePer(-2);
    KVRenderViewToContext(canvas, 2);
    EXPECT_EQ(spinner->headAnglePer(), 0);
    EXPECT_EQ(spinner->endAnglePer(), 0);
}

}  // namespace

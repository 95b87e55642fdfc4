// The capturing button's ripple: rings that grow out from under the white
// disc one second after another and fade as they reach their full size.
#include <gtest/gtest.h>

#include <vector>

#include "JQUI/Capture/JQVideoCapturingButtonView.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/KVViewRenderer.h"
#include "UIKit/UIWindow.h"
#include "support/TestSupport.h"

namespace {

// A ring seen on the line from the middle rightwards: where it starts and
// ends (points from the middle) and how bright its brightest pixel is.
struct Ring {
    int from = 0, to = 0;
    int peak = 0;
};

// The rings outside the disc (a radius of 25) on a black ground, rendered
// at one pixel a point.
std::vector<Ring> ringsOf(const std::shared_ptr<UIView>& host) {
    auto context = KVRenderViewToContext(host, 1);
    std::vector<Ring> rings;
    bool inside = false;
    for (int x = 50 + 27; x < 100; ++x) {
        const int green = context->pixelAt(size_t(x), 50).g;
        if (green > 8) {
            if (!inside) rings.push_back({x - 50, x - 50, 0});
            inside = true;
            rings.back().to = x - 50;
            rings.back().peak = std::max(rings.back().peak, green);
        } else {
            inside = false;
        }
    }
    return rings;
}

TEST(CapturingButtonTest, RingsGrowOutFromUnderTheDiscOneSecondAfterAnother) {
    KVTestDriver::prepareEnvironment();
    KVTestDriver driver;
    auto window = std::make_shared<UIWindow>();
    window->setRootViewController(std::make_shared<UIViewController>());
    window->makeKeyAndVisible();
    auto host = std::make_shared<UIView>(CGRectMake(100, 300, 100, 100));
    host->setBackgroundColor(UIColor::blackColor());
    window->rootViewController()->view()->addSubview(host);
    auto button = std::make_shared<JQVideoCapturingButtonView>();
    host->addSubview(button);
    ASSERT_EQ(button->replicatorLayer()->instanceCount(), 20);
    ASSERT_EQ(button->replicatorLayer()->instanceDelay(), 1.0);

    // Frames at moments of the first two seconds, and the same moments a
    // second and two later: each second's ring repeats the one before.
    std::vector<std::vector<Ring>> frames;
    double now = 0;
    for (const double at : {0.5, 1.3, 1.5, 2.3, 3.5}) {
        driver.advance(at - now);
        now = at;
        frames.push_back(ringsOf(host));
        if (at == 1.3) EXPECT_TRUE(KVRenderViewToPNG(host, (kvtest::pictureDir("JQUIRecord") / "capturing-button.png").string(), 4));
    }
    const auto& early = frames[0];
    const auto& overlap = frames[1];
    ASSERT_EQ(early.size(), 1u) << "half a second in: the first ring has left the disc";
    ASSERT_EQ(overlap.size(), 2u) << "the first ring fades far out while the second leaves the disc";
    EXPECT_GT(overlap[1].from, early[0].to) << "the first ring has grown on";
    EXPECT_LT(overlap[1].peak, early[0].peak) << "and is fading";
    EXPECT_LT(overlap[0].to, overlap[1].from);
    for (size_t i : {size_t(2), size_t(4)}) {
        const double at = i == 2 ? 1.5 : 3.5;
        ASSERT_EQ(frames[i].size(), 1u) << at << " s";
        EXPECT_NEAR(frames[i][0].from, early[0].from, 1) << at << " s: where the ring of 0.5 s was";
        EXPECT_NEAR(frames[i][0].to, early[0].to, 1) << at << " s";
        EXPECT_NEAR(frames[i][0].peak, early[0].peak, 3) << at << " s";
    }
    ASSERT_EQ(frames[3].size(), overlap.size()) << "2.3 s looks as 1.3 s did";
    for (size_t k = 0; k < overlap.size(); ++k) EXPECT_NEAR(frames[3][k].from, overlap[k].from, 1) << k;
    // No ring goes past the 79-point circle.
    for (const auto& frame : frames)
        for (const auto& ring : frame) EXPECT_LE(ring.to, 43);
    KVTestDriver::resetUIState();
}

}  // namespace

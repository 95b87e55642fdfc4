// The blurred background view, rendered over sharp content.
#include <gtest/gtest.h>

#include <memory>

#include "UIKit/KVTestDriver.h"
#include "UIKit/KVViewRenderer.h"
#include "LWCommonUtility/MCBlurView.h"

namespace {

// A 100 x 40 scene: black on the left half, white on the right.
std::shared_ptr<UIView> scene() {
    // The halves meet at x = 50, so at scale 1 pixel 49 is the last black column and pixel 50 the
    // first white one. The sample positions in the tests below rely on this.
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 100, 40));
    auto black = std::make_shared<UIView>(CGRectMake(0, 0, 50, 40));
    black->setBackgroundColor(UIColor::blackColor());
    auto white = std::make_shared<UIView>(CGRectMake(50, 0, 50, 40));
    white->setBackgroundColor(UIColor::whiteColor());
    root->addSubview(black);
    root->addSubview(white);
    return root;
}

// One channel is enough because the scene holds only black, white and shades between them. Row 20
// is the middle of the 40-point height, away from the top and bottom edges.
int grey(const CGContextRef& context, size_t x) { return context->pixelAt(x, 20).g; }

class MCBlurViewTest : public ::testing::Test {
protected:
    void SetUp() override { KVTestDriver::prepareEnvironment(); }
    void TearDown() override { KVTestDriver::resetUIState(); }
};

TEST_F(MCBlurViewTest, WhatLiesBehindIsBlurredAcrossTheEdge) {
    // The scene without a blur is the control: it must jump from 0 to 255 between neighbouring
    // pixels, or the smoothness checks further down would prove nothing.
    const auto sharp = KVRenderViewToContext(scene(), 1);
    ASSERT_EQ(grey(sharp, 49), 0);
    ASSERT_EQ(grey(sharp, 50), 255);

    auto root = scene();
    auto blur = std::make_shared<MCBlurView>(CGRectMake(0, 0, 100, 40));
    // Added last, so the blur lies above both halves and has them as its background.
    root->addSubview(blur);
    const auto context = KVRenderViewToContext(root, 1);
    ASSERT_TRUE(context);
    // Far from the edge: the light wash over black and over white.
    const int left = grey(context, 3), right = grey(context, 96);
    EXPECT_GT(left, 100);
    EXPECT_LT(left, 200);
    EXPECT_GT(right, 240);
    // Across the edge the shades climb step by step instead of jumping.
    EXPECT_LT(grey(context, 49) - grey(context, 48), 40);
    // The difference is signed, so this limits only the rise; a fall in brightness is caught by
    // the loop at the end.
    EXPECT_LT(grey(context, 50) - grey(context, 49), 40);
    EXPECT_GT(grey(context, 45), left);
    EXPECT_LT(grey(context, 54), right);
    // Compares each pixel from 40 to 59 with its right neighbour. Equal values pass, since two
    // neighbouring shades may round to the same byte.
    for (size_t x = 40; x < 60; ++x) EXPECT_LE(grey(context, x), grey(context, x + 1)) << x;
}

TEST_F(MCBlurViewTest, DarkStyleAndBlurOnlyInsideTheView) {
    auto root = scene();
    auto blur = std::make_shared<MCBlurView>(1, CGRectMake(50, 0, 50, 40));  // over the white half only
    EXPECT_EQ(blur->style(), 1u);
    root->addSubview(blur);
    const auto context = KVRenderViewToContext(root, 1);
    // Pixel 49 touches the left edge of the blur view, so a blur that spilled over by a single
    // column would lift it above 0.
    EXPECT_EQ(grey(context, 49), 0) << "outside the view nothing changes";
    const int dark = grey(context, 75);
    EXPECT_GT(dark, 60);
    EXPECT_LT(dark, 200) << "white darkened by the dark style";
    // The light style leaves white almost white.
    auto light = scene();
    light->addSubview(std::make_shared<MCBlurView>(0, CGRectMake(50, 0, 50, 40)));
    // The same pixel over the same white half, so only the style differs. The bound is relative:
    // with dark at 120, for example, the light result has to exceed 160.
    EXPECT_GT(grey(KVRenderViewToContext(light, 1), 75), dark + 40);
}

TEST_F(MCBlurViewTest, TintAndLayout) {
    auto blur = std::make_shared<MCBlurView>(CGRectMake(0, 0, 30, 20));
    EXPECT_EQ(blur->style(), 0u);
    EXPECT_EQ(blur->bgView()->superview(), blur);
    EXPECT_TRUE(blur->bgView()->clipsToBounds());
    EXPECT_EQ(blur->bgView()->style(), LWBlurEffectView::Style::ExtraLight);
    EXPECT_EQ(std::make_shared<MCBlurView>(1)->bgView()->style(), LWBlurEffectView::Style::Dark);

    blur->setBlurTintColor(UIColor::redColor());
    ASSERT_TRUE(blur->blurTintColor());
    EXPECT_EQ(blur->blurTintColor()->description(), UIColor::redColor().description());
    blur->setUnblurTintColor(UIColor::blueColor());
    EXPECT_FALSE(blur->unblurTintColor());

    auto mask = std::make_shared<UIView>();
    blur->setMaskView(mask);
    blur->setFrame(CGRectMake(5, 5, 80, 60));
    blur->layoutIfNeeded();
    // Both frames are in the blur view's own coordinates, so they start at 0, 0 although the view
    // itself sits at 5, 5. They are read after layoutIfNeeded, which gives pending layout the
    // chance to run.
    EXPECT_EQ(blur->bgView()->frame(), CGRectMake(0, 0, 80, 60));
    EXPECT_EQ(mask->frame(), CGRectMake(0, 0, 80, 60));

    // The tint shows over the blur.
    const auto context = KVRenderViewToContext(std::static_pointer_cast<UIView>(blur), 1);
    // The middle of the 80 x 60 view. Full red with no green means that none of the background
    // shows through the tint here.
    const KVRGBA tinted = context->pixelAt(40, 30);
    EXPECT_EQ(tinted.r, 255);
    EXPECT_EQ(tinted.g, 0);
}

}  // namespace

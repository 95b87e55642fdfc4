// Stretchable images carry the platform's caps, so whatever draws them
// (image views, button backgrounds, drawInRect) stretches only between the
// caps; rounded-corner masks of the view helpers show when rendered.
#include <gtest/gtest.h>

#include <memory>

#include "ImageTestSupport.h"
#include "JQFoundation/JQImageContext.h"
#include "JQFoundation/JQStretchableImage.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/KVViewRenderer.h"
#include "JQFoundation/UIImage+JQUtil.h"
#include "UIKit/UIKit.h"
#include "JQFoundation/UIView+JQUtil.h"

namespace {

using jqtest::pixelNear;

const KVRGBA kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};

class JQStretchableImageTest : public ::testing::Test {
protected:
    void SetUp() override { KVTestDriver::prepareEnvironment(); }
    void TearDown() override {
        KVTestDriver::resetUIState();
        KVDeviceProfile::resetCurrent();
    }
};

// 10 x 4 points at 2x: red columns 0..3, green column 4, blue 5..9.
std::shared_ptr<UIImage> bandImage() {
    return jqtest::makeImage(
        20, 8, [](size_t x, size_t) { return x < 8 ? kRed : x < 10 ? kGreen : kBlue; }, 2);
}

TEST_F(JQStretchableImageTest, CapsAreThePlatformsAndImageViewsStretchBetweenThem) {
    const auto image = jq_stretchableImage(bandImage(), 4, 0);
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->kvIsResizable());
    EXPECT_EQ(image->leftCapWidth(), 4);
    EXPECT_EQ(image->topCapHeight(), 0);
    EXPECT_EQ(image->capInsets(), UIEdgeInsetsMake(0, 4, 0, 5));
    EXPECT_EQ(image->resizingMode(), UIImageResizingModeStretch);
    EXPECT_EQ(image->size(), CGSizeMake(10, 4));
    // Caps past the picture are clamped; no pixels, no image.
    EXPECT_EQ(jq_stretchableImage(bandImage(), 50, 50)->capInsets(), UIEdgeInsetsMake(3, 9, 0, 0));
    EXPECT_EQ(jq_stretchableImage(nullptr, 1, 1), nullptr);

    // Three times as wide in an image view: the green column takes the
    // growth, the blue right cap keeps its 5 points.
    auto view = std::make_shared<UIImageView>(CGRectMake(0, 0, 30, 4));
    view->setImage(image);
    auto c = KVRenderViewToContext(view, 2);
    ASSERT_TRUE(c);
    EXPECT_TRUE(pixelNear(c->pixelAtPoint(CGPointMake(3.5, 2)), kRed, 4));
    EXPECT_TRUE(pixelNear(c->pixelAtPoint(CGPointMake(5, 2)), kGreen, 4));
    EXPECT_TRUE(pixelNear(c->pixelAtPoint(CGPointMake(24.5, 2)), kGreen, 4));
    EXPECT_TRUE(pixelNear(c->pixelAtPoint(CGPointMake(25.5, 2)), kBlue, 4));
    EXPECT_TRUE(pixelNear(c->pixelAtPoint(CGPointMake(29.5, 2)), kBlue, 4));

    // jq_drawImageInRect and drawInRect agree.
    jqf::ImageContext canvas(CGSizeMake(30, 4), false, 1);
    jq_drawImageInRect(image, CGRectMake(0, 0, 30, 4));
    const auto drawn = canvas.image();
    EXPECT_TRUE(pixelNear(jqtest::pixel(drawn, 2, 2), kRed, 4));
    EXPECT_TRUE(pixelNear(jqtest::pixel(drawn, 15, 2), kGreen, 4));
    EXPECT_TRUE(pixelNear(jqtest::pixel(drawn, 27, 2), kBlue, 4));
}

TEST_F(JQStretchableImageTest, TwoPartStretchDrawsStretchedInAButtonBackground) {
    ASSERT_TRUE(KVDeviceProfile::setCurrent("iPhone8"));  // 2x canvas
    // A bubble background: stretched left of its quarter point and right of
    // it once it fills a 100-point container.
    const auto image = jqtest::makeImage(20, 10, [](size_t x, size_t) { return x == 15 ? kGreen : kRed; });
    const auto bubble = jq_stretchLeftAndRightWithContainerSize(image, CGSizeMake(100, 30), 0.25, 0.5);
    ASSERT_TRUE(bubble);
    EXPECT_TRUE(bubble->kvIsResizable());
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(0, 0, 100, 10));
    button->setBackgroundImage(bubble, UIControlStateNormal);
    button->layoutIfNeeded();
    auto c = KVRenderViewToContext(button, 2);
    ASSERT_TRUE(c);
    // The 60-point drawing grows at its column 5 (red): the stretched green
    // band (15..56 of 60) moves right by the 40 extra points.
    EXPECT_TRUE(pixelNear(c->pixelAtPoint(CGPointMake(30, 5)), kRed, 4));
    EXPECT_TRUE(pixelNear(c->pixelAtPoint(CGPointMake(60, 5)), kGreen, 4));
    EXPECT_TRUE(pixelNear(c->pixelAtPoint(CGPointMake(98, 5)), kRed, 4));
}

TEST_F(JQStretchableImageTest, RoundedCornerMaskShowsWhenRendered) {
    auto canvas = std::make_shared<UIView>(CGRectMake(0, 0, 60, 60));
    canvas->setBackgroundColor(UIColor::whiteColor());
    auto card = std::make_shared<UIView>(CGRectMake(10, 10, 40, 40));
    card->setBackgroundColor(UIColor::redColor());
    canvas->addSubview(card);
    addRoundedCornersWithRadii(*card, UIRectCornerTopLeft | UIRectCornerTopRight, CGSizeMake(10, 10));
    auto c = KVRenderViewToContext(canvas, 2);
    ASSERT_TRUE(c);
    EXPECT_TRUE(pixelNear(c->pixelAtPoint(CGPointMake(10.5, 10.5)), kWhite, 4));
    EXPECT_TRUE(pixelNear(c->pixelAtPoint(CGPointMake(49.5, 10.5)), kWhite, 4));
    EXPECT_TRUE(pixelNear(c->pixelAtPoint(CGPointMake(10.5, 49.5)), kRed, 4));
    EXPECT_TRUE(pixelNear(c->pixelAtPoint(CGPointMake(30, 30)), kRed, 4));
    // A rect of its own: only that part of the view shows.
    addRoundedCornersWithRadiiViewRect(*card, UIRectCornerAllCorners, CGSizeMake(0, 0), CGRectMake(0, 0, 20, 40));
    auto half = KVRenderViewToContext(canvas, 2);
    EXPECT_TRUE(pixelNear(half->pixelAtPoint(CGPointMake(15, 30)), kRed, 4));
    EXPECT_TRUE(pixelNear(half->pixelAtPoint(CGPointMake(40, 30)), kWhite, 4));
}

}  // namespace

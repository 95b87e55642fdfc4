// What the small views look like once rendered: the custom label's text
// inside its insets, the padded label's text, rounded corners by mask.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>

#include "JQUI/Views/JQCustomLabel.h"
#include "JQUI/Views/JQExtraPaddingLabel.h"
#include "UIKit/KVViewRenderer.h"
#include "JQUI/Views/UIView+JQRoundCorner.h"
#include "support/ViewsTestSupport.h"
#include "support/TestSupport.h"

namespace {

using LabelCornerRenderTest = views_test::ViewsTest;

// Left and top edges (points) of the dark ink inside rect, or nullopt.
std::optional<CGPoint> firstInk(const CGContextRef& c, CGRect rect) {
    const double s = c->scale();
    double minX = 1e9, minY = 1e9;
    for (size_t y = static_cast<size_t>(rect.origin.y * s); y < static_cast<size_t>(CGRectGetMaxY(rect) * s); ++y) {
        for (size_t x = static_cast<size_t>(rect.origin.x * s); x < static_cast<size_t>(CGRectGetMaxX(rect) * s); ++x) {
            const KVRGBA p = c->pixelAt(x, y);
            if (p.r > 128 || p.g > 128 || p.b > 128) continue;
            minX = std::min<double>(minX, x);
            minY = std::min<double>(minY, y);
        }
    }
    if (minX > 1e8) return std::nullopt;
    return CGPointMake(minX / s, minY / s);
}

std::filesystem::path eyeDir() {
    return kvtest::pictureDir("JQUI");
}

TEST_F(LabelCornerRenderTest, CustomLabelDrawsInsideItsInsetsAndKeepsItsFit) {
    auto canvas = std::make_shared<UIView>(CGRectMake(0, 0, 200, 100));
    canvas->setBackgroundColor(UIColor::whiteColor());
    auto plain = std::make_shared<JQCustomLabel>(CGRectMake(0, 0, 200, 40));
    plain->setText("EEE");
    plain->setFont(UIFont::boldSystemFontOfSize(18));
    canvas->addSubview(plain);
    auto inset = std::make_shared<JQCustomLabel>(CGRectMake(0, 50, 200, 50));
    inset->setText("EEE");
    inset->setFont(UIFont::boldSystemFontOfSize(18));
    inset->setTextInsets(UIEdgeInsetsMake(0, 40, 20, 0));  // text in the top 30 points, from x 40
    canvas->addSubview(inset);

    // Only the drawing moves: the fitting size is the plain label's.
    EXPECT_EQ(inset->sizeThatFits(CGSizeZero), plain->sizeThatFits(CGSizeZero));

    ASSERT_TRUE(KVRenderViewToPNG(canvas, (eyeDir() / "custom-label.png").string(), 2));
    auto c = KVRenderViewToContext(canvas, 2);
    ASSERT_TRUE(c);
    const auto plainInk = firstInk(c, plain->frame());
    const auto insetInk = firstInk(c, inset->frame());
    ASSERT_TRUE(plainInk && insetInk);
    EXPECT_LT(plainInk->x, 4);
    EXPECT_GE(insetInk->x, 40);
    EXPECT_LT(insetInk->x, 44);
    // Centred in the 30 points left above the bottom inset, not in all 50.
    EXPECT_LT(insetInk->y - 50, 12);
    EXPECT_FALSE(firstInk(c, CGRectMake(0, 80, 200, 20))) << "nothing in the bottom inset";
}

TEST_F(LabelCornerRenderTest, ExtraPaddingLabelShowsItsTextInTheWiderFit) {
    auto label = std::make_shared<JQExtraPaddingLabel>();
    label->setText("EE");
    label->setFont(UIFont::boldSystemFontOfSize(18));
    label->setTextAlignment(NSTextAlignmentCenter);
    label->setBackgroundColor(UIColor::whiteColor());
    label->setExtraPaddingWidth(30);
    label->sizeToFit();
    const CGSize plain = label->UILabel::sizeThatFits(CGSizeZero);
    EXPECT_EQ(label->bounds().size.width, plain.width + 30);
    auto c = KVRenderViewToContext(label, 2);
    ASSERT_TRUE(c);
    // Centred text leaves half the padding on its left.
    const auto ink = firstInk(c, label->bounds());
    ASSERT_TRUE(ink);
    EXPECT_GE(ink->x, 15);
    EXPECT_LT(ink->x, 19);
}

TEST_F(LabelCornerRenderTest, RoundCornersMaskTheMarkedCornersUntilRemoved) {
    auto canvas = std::make_shared<UIView>(CGRectMake(0, 0, 100, 60));
    canvas->setBackgroundColor(UIColor::whiteColor());
    auto card = std::make_shared<UIView>(CGRectMake(10, 10, 80, 40));
    card->setBackgroundColor(UIColor::blueColor());
    canvas->addSubview(card);
    setJqRoundCorners(*card, std::vector<double>{12, 0, 6, 0});  // top-left and bottom-right, radius 6
    addCorner(*card);

    ASSERT_TRUE(KVRenderViewToPNG(canvas, (eyeDir() / "round-corner.png").string(), 2));
    auto c = KVRenderViewToContext(canvas, 2);
    ASSERT_TRUE(c);
    const auto blue = [&](CGFloat x, CGFloat y) {
        const KVRGBA p = c->pixelAtPoint(CGPointMake(x, y));
        return p.b > 240 && p.r < 15;
    };
    EXPECT_FALSE(blue(10.5, 10.5));  // top-left rounded
    EXPECT_TRUE(blue(89.5, 10.5));   // top-right square
    EXPECT_FALSE(blue(89.5, 49.5));  // bottom-right rounded
    EXPECT_TRUE(blue(10.5, 49.5));   // bottom-left square
    EXPECT_TRUE(blue(13, 13));       // inside a radius of 6, not of 12
    EXPECT_TRUE(blue(50, 30));

    removeCorner(*card);
    auto after = KVRenderViewToContext(canvas, 2);
    const KVRGBA corner = after->pixelAtPoint(CGPointMake(10.5, 10.5));
    EXPECT_GT(corner.b, 240);
    EXPECT_LT(corner.r, 15);
}

}  // namespace

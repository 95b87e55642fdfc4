#include <gtest/gtest.h>

#include <limits>
#include <numbers>

#include "Graphics/CGContext.h"
#include "Graphics/ImageIO.h"
#include "Graphics/KVDrawing.h"
#include "support/TestSupport.h"
#include "Graphics/UIBezierPath.h"
#include "UIKit/UIImage.h"

namespace {

constexpr double kPi = std::numbers::pi;
const KVRGBA kClear{0, 0, 0, 0};
const KVRGBA kRed{255, 0, 0, 255};
const KVRGBA kBlue{0, 0, 255, 255};
const KVRGBA kGreen{0, 255, 0, 255};
const KVRGBA kWhite{255, 255, 255, 255};

std::string str(KVRGBA p) {
    return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + "," + std::to_string(p.a) + ")";
}

#define EXPECT_PIXEL(ctx, x, y, expected) EXPECT_EQ(str((ctx)->pixelAtPoint({x, y})), str(expected)) << "at " << x << "," << y

// A transparent image context that is current for the test's duration.
class ImageContext {
public:
    explicit ImageContext(CGSize size, CGFloat scale = 1, bool opaque = false) {
        UIGraphicsBeginImageContextWithOptions(size, opaque, scale);
        context_ = UIGraphicsGetCurrentContext();
    }
    ~ImageContext() { UIGraphicsEndImageContext(); }
    const CGContextRef& operator*() const { return context_; }
    CGContext* operator->() const { return context_.get(); }

private:
    CGContextRef context_;
};

TEST(Drawing, FillAndStrokeAtScale) {
    ImageContext c({20, 20}, 2);
    ASSERT_TRUE(*c);
    EXPECT_EQ(c->pixelWidth(), 40u);
    EXPECT_EQ(c->size(), (CGSize{20, 20}));
    UIColor::redColor().setFill();
    CGContextFillRect(*c, CGRectMake(2, 2, 6, 6));
    EXPECT_PIXEL(*c, 2, 2, kRed);
    EXPECT_PIXEL(*c, 7.9, 7.9, kRed);
    EXPECT_PIXEL(*c, 8.1, 5, kClear);
    EXPECT_PIXEL(*c, 1.9, 5, kClear);
    // Pixels, not points: (4,4) is the first red pixel at scale 2.
    EXPECT_EQ(c->pixelAt(4, 4), kRed);
    EXPECT_EQ(c->pixelAt(3, 4), kClear);

    // A 4-point stroke straddles the outline: 2 points out, 2 points in.
    UIColor::blueColor().setStroke();
    CGContextSetLineWidth(*c, 4);
    CGContextStrokeRect(*c, CGRectMake(10, 10, 8, 8));
    EXPECT_PIXEL(*c, 8.5, 14, kBlue);
    EXPECT_PIXEL(*c, 11.5, 14, kBlue);
    EXPECT_PIXEL(*c, 14, 14, kClear);
    EXPECT_PIXEL(*c, 7.5, 14, kClear);
}

TEST(Drawing, RoundedCornersMaskAndHitTesting) {
    ImageContext c({40, 40});
    const UIBezierPath path = UIBezierPath::bezierPathWithRoundedRectByRoundingCornersCornerRadii(
        CGRectMake(0, 0, 40, 40), UIRectCornerTopLeft | UIRectCornerBottomRight, {10, 10});
    UIColor::greenColor().setFill();
    path.fill();
    EXPECT_PIXEL(*c, 0.5, 0.5, kClear);    // rounded
    EXPECT_PIXEL(*c, 39.5, 39.5, kClear);  // rounded
    EXPECT_PIXEL(*c, 39.5, 0.5, kGreen);   // square
    EXPECT_PIXEL(*c, 0.5, 39.5, kGreen);   // square
    EXPECT_PIXEL(*c, 3, 3, kGreen);        // inside the arc
    EXPECT_FALSE(path.containsPoint({1, 1}));
    EXPECT_TRUE(path.containsPoint({39, 1}));
    EXPECT_TRUE(path.containsPoint({20, 20}));
    EXPECT_FALSE(path.containsPoint({41, 20}));
    // A radius beyond half the side is held at half: a circle.
    const UIBezierPath pill = UIBezierPath::bezierPathWithRoundedRectCornerRadius(CGRectMake(0, 0, 20, 20), 100);
    EXPECT_FALSE(pill.containsPoint({1.5, 1.5}));
    EXPECT_TRUE(pill.containsPoint({10, 1}));
    const CGRect bounds = pill.bounds();
    EXPECT_NEAR(bounds.origin.x, 0, 1e-9);
    EXPECT_NEAR(bounds.origin.y, 0, 1e-9);
    EXPECT_NEAR(bounds.size.width, 20, 1e-9);
    EXPECT_NEAR(bounds.size.height, 20, 1e-9);
}

TEST(Drawing, FillRulesOfNestedSubpaths) {
    // Two circles in the same direction: even-odd leaves a hole, non-zero does not.
    UIBezierPath ring = UIBezierPath::bezierPathWithOvalInRect(CGRectMake(0, 0, 40, 40));
    ring.appendPath(UIBezierPath::bezierPathWithOvalInRect(CGRectMake(10, 10, 20, 20)));
    EXPECT_TRUE(ring.containsPoint({20, 20}));
    EXPECT_TRUE(ring.containsPoint({5, 20}));
    ring.setUsesEvenOddFillRule(true);
    EXPECT_FALSE(ring.containsPoint({20, 20}));
    EXPECT_TRUE(ring.containsPoint({5, 20}));

    ImageContext c({40, 40});
    UIColor::redColor().setFill();
    ring.fill();
    EXPECT_PIXEL(*c, 20, 20, kClear);
    EXPECT_PIXEL(*c, 5, 20, kRed);
}

TEST(Drawing, ArcDirections) {
    // UIBezierPath's clockwise is on screen: 0 to pi/2 clockwise sweeps the
    // lower right quarter (y down).
    UIBezierPath pie;
    pie.moveToPoint({20, 20});
    pie.addArcWithCenter({20, 20}, 15, 0, kPi / 2, true);
    pie.closePath();
    EXPECT_TRUE(pie.containsPoint({27, 27}));
    EXPECT_FALSE(pie.containsPoint({27, 13}));
    // The same sweep counterclockwise covers the other three quarters.
    UIBezierPath rest;
    rest.moveToPoint({20, 20});
    rest.addArcWithCenter({20, 20}, 15, 0, kPi / 2, false);
    rest.closePath();
    EXPECT_FALSE(rest.containsPoint({27, 27}));
    EXPECT_TRUE(rest.containsPoint({27, 13}));
    EXPECT_TRUE(rest.containsPoint({13, 27}));
    // CGPathAddArc counts clockwise in the y-up sense: the opposite sweep.
    CGPath cg;
    cg.moveTo({20, 20});
    CGPathAddArc(cg, nullptr, 20, 20, 15, 0, kPi / 2, true);
    cg.close();
    EXPECT_FALSE(CGPathContainsPoint(cg, nullptr, {27, 27}, false));
    EXPECT_TRUE(CGPathContainsPoint(cg, nullptr, {27, 13}, false));
    // The tight box of a quarter arc ends at the arc, control points do not.
    UIBezierPath quarter = UIBezierPath::bezierPathWithArcCenter({0, 0}, 10, 0, kPi / 2, true);
    const CGRect tight = CGPathGetPathBoundingBox(quarter.CGPath());
    EXPECT_NEAR(tight.size.width, 10, 1e-9);
    EXPECT_NEAR(tight.size.height, 10, 1e-9);
}

TEST(Drawing, ClippingAndState) {
    ImageContext c({30, 30});
    CGContextSaveGState(*c);
    CGContextClipToRect(*c, CGRectMake(10, 10, 10, 10));
    EXPECT_EQ(CGContextGetClipBoundingBox(*c), CGRectMake(10, 10, 10, 10));
    UIColor::redColor().setFill();
    CGContextFillRect(*c, CGRectMake(0, 0, 30, 30));
    CGContextRestoreGState(*c);
    EXPECT_PIXEL(*c, 15, 15, kRed);
    EXPECT_PIXEL(*c, 5, 15, kClear);
    EXPECT_PIXEL(*c, 25, 25, kClear);
    // The fill colour set inside the saved state was restored with it; the clip too.
    EXPECT_EQ(c->state().fill, CGColorCreateSRGB(0, 0, 0, 1));
    CGContextFillRect(*c, CGRectMake(0, 0, 3, 3));
    EXPECT_PIXEL(*c, 1, 1, (KVRGBA{0, 0, 0, 255}));

    // A rounded clip from a path.
    CGContextSaveGState(*c);
    KVClipToRoundedRect(*c, CGRectMake(0, 0, 30, 30), 15);
    UIColor::blueColor().setFill();
    CGContextFillRect(*c, CGRectMake(0, 0, 30, 30));
    CGContextRestoreGState(*c);
    EXPECT_PIXEL(*c, 29.5, 0.5, kClear);
    EXPECT_PIXEL(*c, 15, 1, kBlue);
}

TEST(Drawing, TransformsAndFlattenedSpace) {
    ImageContext c({20, 20});
    UIColor::redColor().setFill();
    CGContextSaveGState(*c);
    CGContextTranslateCTM(*c, 10, 0);
    CGContextScaleCTM(*c, 2, 2);
    CGContextFillRect(*c, CGRectMake(0, 0, 2, 2));  // lands on 10..14
    CGContextRestoreGState(*c);
    EXPECT_PIXEL(*c, 13.5, 3.5, kRed);
    EXPECT_PIXEL(*c, 9.5, 1, kClear);

    // A zero scale draws nothing and leaves the context usable.
    CGContextSaveGState(*c);
    CGContextScaleCTM(*c, 0, 1);
    CGContextFillRect(*c, CGRectMake(0, 0, 20, 20));
    CGContextRestoreGState(*c);
    EXPECT_PIXEL(*c, 2, 15, kClear);
    CGContextFillRect(*c, CGRectMake(0, 14, 4, 4));
    EXPECT_PIXEL(*c, 2, 15, kRed);
}

TEST(Drawing, NonFiniteNumbersLeaveTheContextUsable) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    ImageContext c({10, 10});
    UIColor::redColor().setFill();
    const CGGradient g = CGGradientCreateWithColors({UIColor::redColor().CGColor(), UIColor::blueColor().CGColor()});
    const CGImageRef image = CGBitmapContextCreateImage(*c);
    for (double bad : {nan, inf, -inf}) {
        CGContextSaveGState(*c);
        CGContextFillRect(*c, CGRectMake(bad, 0, 5, 5));
        CGContextFillRect(*c, CGRectMake(0, 0, bad, bad));
        CGContextSetLineWidth(*c, bad);
        CGContextSetLineDash(*c, bad, {bad, 1});
        CGContextStrokeEllipseInRect(*c, CGRectMake(0, 0, bad, 3));
        CGContextDrawLinearGradient(*c, g, {bad, 0}, {10, 0}, 0);
        CGContextDrawRadialGradient(*c, g, {5, 5}, bad, {5, bad}, 5, 0);
        CGContextDrawImage(*c, CGRectMake(0, 0, bad, 4), image);
        CGContextClipToRect(*c, CGRectMake(bad, bad, 1, 1));
        CGContextTranslateCTM(*c, bad, 0);
        CGContextRotateCTM(*c, bad);
        CGContextFillRect(*c, CGRectMake(0, 0, 10, 10));
        CGContextRestoreGState(*c);
        EXPECT_EQ(c->pixelAtPoint({bad, 1}), kClear);
    }
    CGContextFillRect(*c, CGRectMake(0, 0, 4, 4));
    EXPECT_PIXEL(*c, 2, 2, kRed);
    EXPECT_FALSE(CGImageCreateWithImageInRect(image, CGRectMake(nan, 0, 2, 2)));
}

TEST(Drawing, LinearGradientAndItsExtension) {
    const CGGradient g = CGGradientCreateWithColors({UIColor::redColor().CGColor(), UIColor::blueColor().CGColor()});
    ImageContext c({100, 10});
    CGContextDrawLinearGradient(*c, g, {20, 0}, {80, 0}, 0);
    EXPECT_PIXEL(*c, 10, 5, kClear);  // before the start: not painted
    EXPECT_PIXEL(*c, 90, 5, kClear);  // after the end: not painted
    const KVRGBA start = c->pixelAtPoint({20.5, 5}), mid = c->pixelAtPoint({50, 5}), end = c->pixelAtPoint({79.5, 5});
    EXPECT_GT(start.r, 245);
    EXPECT_LT(end.r, 10);
    EXPECT_NEAR(mid.r, 128, 6);
    EXPECT_NEAR(mid.b, 128, 6);
    EXPECT_EQ(mid.a, 255);

    ImageContext after({100, 10});
    CGContextDrawLinearGradient(*after, g, {20, 0}, {80, 0}, kCGGradientDrawsAfterEndLocation);
    EXPECT_PIXEL(*after, 10, 5, kClear);
    EXPECT_PIXEL(*after, 95, 5, kBlue);

    ImageContext both({100, 10});
    CGContextClipToRect(*both, CGRectMake(0, 0, 50, 10));
    CGContextDrawLinearGradient(*both, g, {20, 0}, {80, 0},
                                kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation);
    EXPECT_PIXEL(*both, 5, 5, kRed);
    EXPECT_PIXEL(*both, 60, 5, kClear);  // clipped
}

TEST(Drawing, RadialGradient) {
    const CGFloat comps[] = {1, 1, 1, 1, 0, 0, 0, 1};
    const CGFloat locs[] = {0, 1};
    const CGGradient g = CGGradientCreateWithColorComponents(comps, locs, 2);
    ImageContext c({40, 40});
    CGContextDrawRadialGradient(*c, g, {20, 20}, 0, {20, 20}, 20, 0);
    EXPECT_GT(c->pixelAtPoint({20, 20}).r, 240);
    const KVRGBA half = c->pixelAtPoint({30, 20});
    EXPECT_NEAR(half.r, 128, 10);
    EXPECT_EQ(half.a, 255);
    EXPECT_EQ(c->pixelAtPoint({0.5, 0.5}).a, 0);  // beyond the end circle
}

TEST(Drawing, AlphaBlendingAndTransparencyLayers) {
    ImageContext c({30, 10});
    CGContextSetAlpha(*c, 0.5);
    UIColor::whiteColor().setFill();
    CGContextFillRect(*c, CGRectMake(0, 0, 10, 10));
    CGContextFillRect(*c, CGRectMake(5, 0, 10, 10));
    // Two half-transparent fills add up where they overlap.
    EXPECT_NEAR(c->pixelAtPoint({2, 5}).a, 128, 1);
    EXPECT_NEAR(c->pixelAtPoint({7, 5}).a, 191, 1);

    ImageContext layered({30, 10});
    CGContextSetAlpha(*layered, 0.5);
    CGContextBeginTransparencyLayer(*layered);
    UIColor::whiteColor().setFill();
    CGContextFillRect(*layered, CGRectMake(0, 0, 10, 10));
    CGContextFillRect(*layered, CGRectMake(5, 0, 10, 10));
    CGContextEndTransparencyLayer(*layered);
    // In a layer the group is composited once: the overlap is no darker.
    EXPECT_NEAR(layered->pixelAtPoint({2, 5}).a, 128, 1);
    EXPECT_NEAR(layered->pixelAtPoint({7, 5}).a, 128, 1);
    EXPECT_EQ(layered->pixelAtPoint({20, 5}).a, 0);

    // Clearing ignores blend and alpha.
    CGContextClearRect(*layered, CGRectMake(0, 0, 4, 10));
    EXPECT_EQ(layered->pixelAtPoint({2, 5}).a, 0);
    EXPECT_NEAR(layered->pixelAtPoint({6, 5}).a, 128, 1);
}

TEST(Drawing, ImageContextStack) {
    EXPECT_FALSE(UIGraphicsGetCurrentContext());
    EXPECT_FALSE(UIGraphicsGetImageFromCurrentImageContext());
    UIImage::setPreferredScale(2);
    UIGraphicsBeginImageContextWithOptions({10, 5}, true, 0);  // scale 0: the screen's
    const CGContextRef outer = UIGraphicsGetCurrentContext();
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->scale(), 2);
    UIColor::redColor().setFill();
    CGContextFillRect(outer, CGRectMake(0, 0, 10, 5));

    UIGraphicsBeginImageContext({3, 3});
    EXPECT_NE(UIGraphicsGetCurrentContext(), outer);
    UIGraphicsBeginImageContextWithOptions({0, 10}, false, 1);  // no pixels: no context
    EXPECT_FALSE(UIGraphicsGetCurrentContext());
    EXPECT_FALSE(UIGraphicsGetImageFromCurrentImageContext());
    UIGraphicsEndImageContext();
    UIGraphicsEndImageContext();
    EXPECT_EQ(UIGraphicsGetCurrentContext(), outer);

    const auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    EXPECT_FALSE(UIGraphicsGetCurrentContext());
    UIImage::setPreferredScale(3);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->scale(), 2);
    EXPECT_EQ(image->size(), (CGSize{10, 5}));
    EXPECT_EQ(image->pixelWidth(), 20);
    EXPECT_TRUE(image->CGImage()->isOpaque());
    EXPECT_EQ(image->CGImage()->pixelAt(19, 9), kRed);

    // A context pushed by hand is current but is no image context.
    const CGContextRef plain = CGBitmapContextCreate(4, 4);
    UIGraphicsPushContext(plain);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), plain);
    EXPECT_FALSE(UIGraphicsGetImageFromCurrentImageContext());
    UIGraphicsPopContext();
    EXPECT_FALSE(CGBitmapContextCreate(0, 4));
    EXPECT_FALSE(CGBitmapContextCreate(1u << 20, 1u << 20));
}

TEST(Drawing, LayerBoxesWithBorders) {
    ImageContext c({40, 40});
    KVDrawBox(*c, CGRectMake(0, 0, 40, 40), 10, UIColor::whiteColor(), 4, UIColor::redColor());
    EXPECT_PIXEL(*c, 20, 1, kRed);     // border, inside the top edge
    EXPECT_PIXEL(*c, 20, 3.5, kRed);   // still the border
    EXPECT_PIXEL(*c, 20, 4.5, kWhite); // background inside the border
    EXPECT_PIXEL(*c, 20, 20, kWhite);
    EXPECT_PIXEL(*c, 0.5, 0.5, kClear);  // outside the rounded corner
    EXPECT_PIXEL(*c, 39.5, 20, kRed);

    ImageContext open({20, 20});
    KVDrawBox(*open, CGRectMake(0, 0, 20, 20), 0, std::nullopt, 2, UIColor::blueColor());
    EXPECT_PIXEL(*open, 0.5, 0.5, kBlue);  // square corner
    EXPECT_PIXEL(*open, 10, 10, kClear);   // no background
}

TEST(Drawing, ContentModesPlaceContent) {
    const CGRect bounds = CGRectMake(10, 10, 100, 50);
    const CGSize content{20, 20};
    struct Case {
        KVContentMode mode;
        CGRect expected;
    };
    const Case cases[] = {
        {KVContentMode::ScaleToFill, bounds},
        {KVContentMode::ScaleAspectFit, CGRectMake(35, 10, 50, 50)},
        {KVContentMode::ScaleAspectFill, CGRectMake(10, -15, 100, 100)},
        {KVContentMode::Center, CGRectMake(50, 25, 20, 20)},
        {KVContentMode::Top, CGRectMake(50, 10, 20, 20)},
        {KVContentMode::BottomRight, CGRectMake(90, 40, 20, 20)},
        {KVContentMode::Left, CGRectMake(10, 25, 20, 20)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KVContentRect(content, bounds, c.mode), c.expected) << static_cast<int>(c.mode);
    }
}

CGImageRef twoColourImage() {
    // 4 x 2: left half red, right half blue.
    std::vector<uint8_t> px;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            const bool left = x < 2;
            px.insert(px.end(), {static_cast<uint8_t>(left ? 255 : 0), 0, static_cast<uint8_t>(left ? 0 : 255), 255});
        }
    }
    return CGImage::createWithRGBA(4, 2, px.data());
}

TEST(Drawing, ImagesDrawnByContentModeAndOrientation) {
    const CGImageRef image = twoColourImage();
    ImageContext c({40, 40});
    // Aspect fit of a 2:1 picture into a square: 40 x 20 centred.
    KVDrawImageInRect(*c, image, UIImageOrientationUp, {4, 2}, CGRectMake(0, 0, 40, 40), KVContentMode::ScaleAspectFit);
    EXPECT_PIXEL(*c, 5, 5, kClear);
    EXPECT_PIXEL(*c, 5, 20, kRed);
    EXPECT_PIXEL(*c, 35, 20, kBlue);

    // Turned right (clockwise): the red half comes out on top.
    ImageContext turned({20, 40});
    KVContextDrawImage(*turned, CGRectMake(0, 0, 20, 40), image, UIImageOrientationRight);
    EXPECT_PIXEL(*turned, 10, 5, kRed);
    EXPECT_PIXEL(*turned, 10, 35, kBlue);

    ImageContext faded({4, 2});
    KVContextDrawImage(*faded, CGRectMake(0, 0, 4, 2), image, UIImageOrientationUp, kCGBlendModeNormal, 0.5);
    EXPECT_NEAR(faded->pixelAt(0, 0).a, 128, 1);
    EXPECT_EQ(faded->pixelAt(0, 0).r, 255);
}

TEST(Drawing, ContextsWrittenAsPNGFiles) {
    const CGContextRef c = CGBitmapContextCreate(8, 6);
    CGContextSetRGBFillColor(c, 0, 0.5, 1, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 4, 6));
    kvtest::TempDir dir("kv-png");
    const std::string path = (dir.path() / "out.png").string();
    ASSERT_TRUE(KVWritePNGFile(c, path));
    EXPECT_FALSE(KVWritePNGFile(c, (dir.path() / "missing-dir" / "x.png").string()));
    const std::string bytes = kvtest::readFile(path);
    const auto source = CGImageSourceCreateWithData(NSData(bytes.begin(), bytes.end()));
    ASSERT_TRUE(source);
    EXPECT_EQ(CGImageSourceGetType(source), "public.png");
    const CGImageRef back = source->imageAtIndex(0);
    EXPECT_EQ(back->width(), 8u);
    EXPECT_EQ(back->height(), 6u);
    EXPECT_EQ(back->pixelAt(1, 1), c->pixelAt(1, 1));
    EXPECT_EQ(back->pixelAt(6, 1), kClear);
}

}  // namespace

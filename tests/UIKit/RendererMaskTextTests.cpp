// Rendering what screens set beyond boxes and plain labels: layer masks,
// labels that move their text, text views, and images with caps. Each
// group also writes a PNG under kvtest::pictureDir("UIKit") for a look by
// eye.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UIKit/KVTestDriver.h"
#include "UIKit/KVViewRenderer.h"
#include "Graphics/UIBezierPath.h"
#include "UIKit/UIKit.h"
#include "support/TestSupport.h"

namespace {

const KVRGBA kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kBlack{0, 0, 0, 255}, kYellow{255, 255, 0, 255}, kMagenta{255, 0, 255, 255}, kCyan{0, 255, 255, 255},
    kGray{128, 128, 128, 255};

std::shared_ptr<UIView> box(CGRect frame, std::optional<UIColor> color) {
    auto view = std::make_shared<UIView>(frame);
    view->setBackgroundColor(std::move(color));
    return view;
}

::testing::AssertionResult pixelIs(const CGContextRef& c, CGFloat x, CGFloat y, KVRGBA want, int tolerance = 4) {
    const KVRGBA p = c->pixelAtPoint(CGPointMake(x, y));
    if (std::abs(p.r - want.r) <= tolerance && std::abs(p.g - want.g) <= tolerance &&
        std::abs(p.b - want.b) <= tolerance && std::abs(p.a - want.a) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "at (" << x << ", " << y << ") got " << int(p.r) << "," << int(p.g) << ","
                                         << int(p.b) << "," << int(p.a) << " want " << int(want.r) << ","
                                         << int(want.g) << "," << int(want.b) << "," << int(want.a);
}

// Dark pixels (text ink on white) inside a rectangle of points.
bool isInk(KVRGBA p) { return p.a > 0 && p.r < 128 && p.g < 128 && p.b < 128; }

// The ink's bounding box in points, or nullopt when the rect holds none.
std::optional<CGRect> inkBox(const CGContextRef& c, CGRect rect) {
    const double s = c->scale();
    double minX = 1e9, minY = 1e9, maxX = -1, maxY = -1;
    for (size_t y = static_cast<size_t>(rect.origin.y * s); y < static_cast<size_t>(CGRectGetMaxY(rect) * s); ++y) {
        for (size_t x = static_cast<size_t>(rect.origin.x * s); x < static_cast<size_t>(CGRectGetMaxX(rect) * s); ++x) {
            if (x >= c->pixelWidth() || y >= c->pixelHeight() || !isInk(c->pixelAt(x, y))) continue;
            minX = std::min<double>(minX, x);
            minY = std::min<double>(minY, y);
            maxX = std::max<double>(maxX, x);
            maxY = std::max<double>(maxY, y);
        }
    }
    if (maxX < 0) return std::nullopt;
    return CGRectMake(minX / s, minY / s, (maxX + 1 - minX) / s, (maxY + 1 - minY) / s);
}

// An image of w x h pixels at `scale`, coloured by `colour(x, y)` per pixel.
template <class F>
std::shared_ptr<UIImage> makeImage(size_t w, size_t h, double scale, F colour) {
    std::vector<uint8_t> rgba;
    for (size_t y = 0; y < h; ++y) {
        for (size_t x = 0; x < w; ++x) {
            const KVRGBA p = colour(x, y);
            rgba.insert(rgba.end(), {p.r, p.g, p.b, p.a});
        }
    }
    return UIImage::imageWithCGImage(CGImage::createWithRGBA(w, h, rgba.data()), scale);
}

// 9 x 9 pixels in nine 3 x 3 blocks: red corners, green top and bottom
// edges, blue left and right edges, a yellow centre.
std::shared_ptr<UIImage> nineBlockImage(double scale = 1) {
    return makeImage(9, 9, scale, [](size_t x, size_t y) {
        const bool midX = x >= 3 && x < 6, midY = y >= 3 && y < 6;
        if (midX && midY) return kYellow;
        if (midX) return kGreen;
        if (midY) return kBlue;
        return kRed;
    });
}

class RendererMaskTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        eyeDir = kvtest::pictureDir("UIKit");
    }
    void TearDown() override { KVTestDriver::resetUIState(); }

    void writeForEye(const std::shared_ptr<UIView>& view, const std::string& name) {
        EXPECT_TRUE(KVRenderViewToPNG(view, (eyeDir / name).string(), 2));
    }

    std::filesystem::path eyeDir;
};

// ====================================================================== masks

TEST_F(RendererMaskTextTest, ShapeMaskClipsTheLayerItsSublayersAndSubviews) {
    auto root = box(CGRectMake(0, 0, 200, 100), UIColor::whiteColor());
    auto card = box(CGRectMake(10, 10, 80, 80), UIColor::redColor());
    // A subview and a sublayer reaching past the rounded corners.
    card->addSubview(box(CGRectMake(-10, 60, 100, 30), UIColor::blueColor()));
    auto stripe = CALayer::layer();
    stripe->setFrame(CGRectMake(0, 0, 80, 10));
    stripe->setBackgroundColor(UIColor::greenColor().CGColor());
    card->layer()->addSublayer(stripe);
    // Rounded corners as the view helpers make them: a mask layer with no
    // frame of its own, the path in the card's coordinates.
    auto mask = CAShapeLayer::layer();
    mask->path = UIBezierPath::bezierPathWithRoundedRectByRoundingCornersCornerRadii(
                     card->bounds(), UIRectCornerTopLeft | UIRectCornerBottomRight, CGSizeMake(20, 20))
                     .CGPath();
    card->layer()->setMask(mask);
    root->addSubview(card);

    // A second card masked by a triangle, with a border: the border is cut too.
    auto arrow = box(CGRectMake(110, 10, 80, 80), UIColor::blackColor());
    arrow->layer()->setBorderWidth(4);
    arrow->layer()->setBorderColor(UIColor::greenColor().CGColor());
    auto triangle = CAShapeLayer::layer();
    triangle->setFrame(arrow->bounds());
    CGPath path;
    path.moveTo(CGPointMake(0, 80));
    path.lineTo(CGPointMake(40, 0));
    path.lineTo(CGPointMake(80, 80));
    path.close();
    triangle->path = path;
    arrow->layer()->setMask(triangle);
    root->addSubview(arrow);

    writeForEye(root, "mask-shape.png");
    auto c = KVRenderViewToContext(root, 2);
    ASSERT_TRUE(c);
    // Masked corners show what is behind; the corners left square do not.
    EXPECT_TRUE(pixelIs(c, 11, 11, kWhite));
    EXPECT_TRUE(pixelIs(c, 89, 89, kWhite));  // the subview's pixels there are gone too
    EXPECT_TRUE(pixelIs(c, 88.5, 11, kGreen));  // top-right corner kept, sublayer drawn
    EXPECT_TRUE(pixelIs(c, 11, 88.5, kBlue));   // bottom-left corner kept, subview drawn
    EXPECT_TRUE(pixelIs(c, 50, 50, kRed));
    // The subview reaches left of the card; the mask cuts it at the card.
    EXPECT_TRUE(pixelIs(c, 5, 80, kWhite));
    // Triangle: the apex column is filled, the top corners are not, border
    // kept along the bottom edge only inside the triangle.
    EXPECT_TRUE(pixelIs(c, 150, 50, kBlack));
    EXPECT_TRUE(pixelIs(c, 112, 12, kWhite));
    EXPECT_TRUE(pixelIs(c, 188, 12, kWhite));
    EXPECT_TRUE(pixelIs(c, 150, 88.5, kGreen));
}

TEST_F(RendererMaskTextTest, PlainLayerMaskKeepsItsBoxByItsAlpha) {
    auto root = box(CGRectMake(0, 0, 120, 60), UIColor::whiteColor());
    // Left half opaque, right half at half alpha, right of that nothing.
    auto strip = box(CGRectMake(0, 0, 120, 60), UIColor::blackColor());
    auto mask = CALayer::layer();
    mask->setFrame(CGRectMake(0, 0, 80, 60));
    auto half = CALayer::layer();
    half->setFrame(CGRectMake(40, 0, 40, 60));
    half->setBackgroundColor(UIColor::colorWithWhite(0, 0.5).CGColor());
    auto full = CALayer::layer();
    full->setFrame(CGRectMake(0, 0, 40, 60));
    full->setBackgroundColor(UIColor::blueColor().CGColor());  // only its alpha counts
    mask->addSublayer(full);
    mask->addSublayer(half);
    strip->layer()->setMask(mask);
    root->addSubview(strip);

    // A mask with nothing drawn hides the view entirely.
    auto hidden = box(CGRectMake(100, 40, 20, 20), UIColor::redColor());
    hidden->layer()->setMask(CALayer::layer());
    root->addSubview(hidden);

    writeForEye(root, "mask-plain.png");
    auto c = KVRenderViewToContext(root, 2);
    ASSERT_TRUE(c);
    EXPECT_TRUE(pixelIs(c, 20, 30, kBlack));
    EXPECT_TRUE(pixelIs(c, 60, 30, KVRGBA{128, 128, 128, 255}, 3));
    EXPECT_TRUE(pixelIs(c, 90, 30, kWhite));
    EXPECT_TRUE(pixelIs(c, 110, 50, kWhite));
}

TEST_F(RendererMaskTextTest, MaskOnAFreeStandingLayerAndUnderViewAlpha) {
    auto root = box(CGRectMake(0, 0, 100, 100), UIColor::whiteColor());
    auto holder = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    auto layer = CALayer::layer();
    layer->setFrame(CGRectMake(20, 20, 60, 60));
    layer->setBackgroundColor(UIColor::blueColor().CGColor());
    auto circle = CAShapeLayer::layer();
    circle->setFrame(CGRectMake(0, 0, 60, 60));
    circle->path = CGPathCreateWithEllipseInRect(CGRectMake(0, 0, 60, 60), nullptr);
    layer->setMask(circle);
    holder->layer()->addSublayer(layer);
    holder->setAlpha(0.5);
    root->addSubview(holder);

    auto c = KVRenderViewToContext(root, 2);
    ASSERT_TRUE(c);
    EXPECT_TRUE(pixelIs(c, 50, 50, KVRGBA{128, 128, 255, 255}, 3));  // half blue over white
    EXPECT_TRUE(pixelIs(c, 22, 22, kWhite));                        // outside the circle
    EXPECT_TRUE(pixelIs(c, 50, 22, KVRGBA{128, 128, 255, 255}, 3));  // top of the circle
}

// ===================================================================== labels

// A label that pads its text as screens do: both the fitting rectangle and
// the drawing rectangle carry the insets.
class PaddedLabel : public UILabel {
public:
    using UILabel::UILabel;
    UIEdgeInsets padding{4, 30, 4, 10};
    CGRect textRectForBounds(CGRect bounds, size_t numberOfLines) const override {
        const CGRect inner = UILabel::textRectForBounds(UIEdgeInsetsInsetRect(bounds, padding), numberOfLines);
        return CGRectMake(inner.origin.x - padding.left, inner.origin.y - padding.top,
                          inner.size.width + padding.left + padding.right,
                          inner.size.height + padding.top + padding.bottom);
    }
    void drawTextInRect(CGRect rect) override { UILabel::drawTextInRect(UIEdgeInsetsInsetRect(rect, padding)); }
};

TEST_F(RendererMaskTextTest, LabelsDrawThroughTheirOwnTextRectangles) {
    auto root = box(CGRectMake(0, 0, 200, 90), UIColor::whiteColor());
    auto plain = std::make_shared<UILabel>(CGRectMake(0, 0, 200, 40));
    plain->setText("HHH");
    plain->setFont(UIFont::boldSystemFontOfSize(20));
    root->addSubview(plain);
    auto padded = std::make_shared<PaddedLabel>(CGRectMake(0, 50, 200, 40));
    padded->setText("HHH");
    padded->setFont(UIFont::boldSystemFontOfSize(20));
    root->addSubview(padded);

    // The fitting size goes through the text rectangle, so it carries the padding.
    const CGSize plainFit = plain->sizeThatFits(CGSizeZero);
    EXPECT_EQ(padded->sizeThatFits(CGSizeZero), CGSizeMake(plainFit.width + 40, plainFit.height + 8));
    EXPECT_EQ(padded->intrinsicContentSize(), padded->sizeThatFits(CGSizeZero));

    writeForEye(root, "label-insets.png");
    auto c = KVRenderViewToContext(root, 2);
    ASSERT_TRUE(c);
    const auto plainInk = inkBox(c, plain->frame());
    const auto paddedInk = inkBox(c, padded->frame());
    ASSERT_TRUE(plainInk && paddedInk);
    EXPECT_LT(plainInk->origin.x, 4);
    EXPECT_GE(paddedInk->origin.x, 30);
    EXPECT_LT(paddedInk->origin.x, 34);
    EXPECT_NEAR(paddedInk->size.width, plainInk->size.width, 0.6);
    // Still centred vertically in what is left: (4 + 36) / 2 from the top.
    EXPECT_NEAR(CGRectGetMidY(*paddedInk) - 50, 20, 2);
}

TEST_F(RendererMaskTextTest, TextRectOfAPlainLabel) {
    UILabel label(CGRectMake(0, 0, 300, 100));
    EXPECT_EQ(label.textRectForBounds(label.bounds(), 1), CGRectMake(0, 0, 0, 0));
    label.setText("Hello");
    const CGSize fit = label.sizeThatFits(CGSizeZero);
    // As wide and tall as the text, at the left edge, centred vertically.
    const CGRect r = label.textRectForBounds(CGRectMake(10, 20, 300, 100), 1);
    EXPECT_EQ(r, CGRectMake(10, 20 + (100 - fit.height) / 2, fit.width, fit.height));
    // Narrow bounds cut the width; short bounds cut the height.
    const CGRect cut = label.textRectForBounds(CGRectMake(0, 0, 10, 5), 1);
    EXPECT_LE(cut.size.width, 10);
    EXPECT_LE(cut.size.height, 5);
    // Several lines wrap at the bounds' width and stop at the line limit.
    label.setText("one two three four five six seven eight");
    label.setNumberOfLines(0);
    const CGRect wrapped = label.textRectForBounds(CGRectMake(0, 0, 60, CGFLOAT_MAX), 0);
    const CGRect two = label.textRectForBounds(CGRectMake(0, 0, 60, CGFLOAT_MAX), 2);
    EXPECT_LE(wrapped.size.width, 60);
    EXPECT_GT(wrapped.size.height, two.size.height);
    EXPECT_EQ(label.sizeThatFits(CGSizeMake(60, 0)), wrapped.size);
}

// ================================================================= text views

TEST_F(RendererMaskTextTest, TextViewDrawsItsTextInsideTheContainerInsets) {
    auto root = box(CGRectMake(0, 0, 240, 250), UIColor::whiteColor());
    auto view = std::make_shared<UITextView>(CGRectMake(0, 0, 240, 120));
    view->setBackgroundColor(UIColor::whiteColor());
    view->setText("Hello text view that wraps onto a second line");
    view->setFont(UIFont::systemFontOfSize(18));
    view->setTextColor(UIColor::blackColor());
    view->setTextContainerInset(UIEdgeInsetsMake(20, 30, 10, 30));
    root->addSubview(view);

    auto centred = std::make_shared<UITextView>(CGRectMake(0, 130, 240, 40));
    centred->setText("Mid");
    centred->setFont(UIFont::systemFontOfSize(18));
    centred->setTextAlignment(NSTextAlignmentCenter);
    centred->setTextContainerInset(UIEdgeInsetsMake(4, 0, 4, 0));
    root->addSubview(centred);

    auto coloured = std::make_shared<UITextView>(CGRectMake(0, 180, 240, 60));
    coloured->setText("Red");
    coloured->setFont(UIFont::boldSystemFontOfSize(30));
    coloured->setTextColor(UIColor::redColor());
    root->addSubview(coloured);

    writeForEye(root, "text-view.png");
    auto c = KVRenderViewToContext(root, 2);
    ASSERT_TRUE(c);
    const auto ink = inkBox(c, view->frame());
    ASSERT_TRUE(ink);
    EXPECT_GE(ink->origin.x, 30);
    EXPECT_LT(ink->origin.x, 34);
    EXPECT_GE(ink->origin.y, 20);
    EXPECT_LT(ink->origin.y, 28);
    EXPECT_LE(CGRectGetMaxX(*ink), 210);
    EXPECT_GT(ink->size.height, 30) << "the text wraps onto a second line";

    const auto mid = inkBox(c, centred->frame());
    ASSERT_TRUE(mid);
    EXPECT_NEAR(CGRectGetMidX(*mid), 120, 3);

    const auto red = inkBox(c, coloured->frame());
    EXPECT_FALSE(red) << "red text is no dark ink";
    bool sawRed = false;
    for (CGFloat x = 0; x < 120 && !sawRed; x += 0.5) {
        for (CGFloat y = 188; y < 225 && !sawRed; y += 0.5) sawRed = pixelIs(c, x, y, kRed, 10);
    }
    EXPECT_TRUE(sawRed);

    // Scrolled, the text moves up with the content.
    view->setContentOffset(CGPointMake(0, 10));
    auto scrolled = KVRenderViewToContext(root, 2);
    const auto moved = inkBox(scrolled, view->frame());
    ASSERT_TRUE(moved);
    EXPECT_NEAR(moved->origin.y, ink->origin.y - 10, 0.6);
}

// ================================================================ cap images

TEST_F(RendererMaskTextTest, StretchedCapImageKeepsCornersAndStretchesTheMiddle) {
    const auto source = nineBlockImage(1);
    const auto stretch = source->resizableImageWithCapInsetsResizingMode(UIEdgeInsetsMake(3, 3, 3, 3),
                                                                         UIImageResizingModeStretch);
    EXPECT_TRUE(stretch->kvIsResizable());
    EXPECT_FALSE(source->kvIsResizable());
    EXPECT_EQ(stretch->capInsets(), UIEdgeInsetsMake(3, 3, 3, 3));
    EXPECT_EQ(stretch->resizingMode(), UIImageResizingModeStretch);
    EXPECT_EQ(stretch->size(), source->size());

    auto root = box(CGRectMake(0, 0, 60, 30), UIColor::whiteColor());
    auto imageView = std::make_shared<UIImageView>(CGRectMake(0, 0, 27, 27));  // three times the image
    imageView->setImage(stretch);
    root->addSubview(imageView);
    // Smaller than its caps: the caps shrink in proportion.
    auto small = std::make_shared<UIImageView>(CGRectMake(40, 0, 4, 4));
    small->setImage(stretch);
    root->addSubview(small);

    writeForEye(root, "cap-stretch.png");
    auto c = KVRenderViewToContext(root, 2);
    ASSERT_TRUE(c);
    struct Probe {
        CGFloat x, y;
        KVRGBA colour;
    };
    const Probe probes[] = {
        {1, 1, kRed},       {2.5, 2.5, kRed},   {25.5, 1, kRed},  {1, 25.5, kRed},    {25.5, 25.5, kRed},
        {4, 1, kGreen},     {13.5, 1, kGreen},  {23, 26, kGreen}, {1, 4, kBlue},      {26, 20, kBlue},
        {4, 4, kYellow},    {13.5, 13.5, kYellow}, {23, 23, kYellow}, {41, 1, kRed}, {43, 3, kRed},
        {30, 10, kWhite},
    };
    for (const Probe& p : probes) EXPECT_TRUE(pixelIs(c, p.x, p.y, p.colour, 8));

    // The same image drawn by drawInRect (image contexts) and at 2x.
    const auto hiRes = nineBlockImage(3)->resizableImageWithCapInsetsResizingMode(UIEdgeInsetsMake(1, 1, 1, 1),
                                                                                  UIImageResizingModeStretch);
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(30, 30), false, 1);
    hiRes->drawInRect(CGRectMake(0, 0, 30, 30));
    const auto drawn = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_TRUE(drawn);
    const auto px = [&](size_t x, size_t y) { return drawn->CGImage()->pixelAt(x, y); };
    EXPECT_EQ(px(0, 0), kRed);
    EXPECT_EQ(px(29, 29), kRed);
    EXPECT_EQ(px(15, 0), kGreen);
    EXPECT_EQ(px(0, 15), kBlue);
    EXPECT_EQ(px(15, 15), kYellow);
    EXPECT_EQ(px(1, 1), kYellow);  // one point of cap, at 1 px a point
}

TEST_F(RendererMaskTextTest, TiledCapImageRepeatsItsMiddle) {
    // 2 px caps of grey round a 2 x 2 checker of magenta and cyan.
    const auto source = makeImage(6, 6, 1, [](size_t x, size_t y) {
        if (x < 2 || x >= 4 || y < 2 || y >= 4) return kGray;
        return (x + y) % 2 ? kCyan : kMagenta;
    });
    const auto tiled = source->resizableImageWithCapInsets(UIEdgeInsetsMake(2, 2, 2, 2));
    EXPECT_EQ(tiled->resizingMode(), UIImageResizingModeTile);
    auto imageView = std::make_shared<UIImageView>(CGRectMake(0, 0, 14, 14));
    imageView->setImage(tiled);

    auto c = KVRenderViewToContext(imageView, 1);
    ASSERT_TRUE(c);
    const auto at = [&](size_t x, size_t y) { return c->pixelAt(x, y); };
    EXPECT_EQ(at(0, 0), kGray);
    EXPECT_EQ(at(13, 13), kGray);
    EXPECT_EQ(at(12, 7), kGray);
    // The checker repeats at its own size across the 10 x 10 middle.
    for (size_t y = 2; y < 12; ++y) {
        for (size_t x = 2; x < 12; ++x) EXPECT_EQ(at(x, y), (x + y) % 2 ? kCyan : kMagenta) << x << "," << y;
    }
    writeForEye(imageView, "cap-tile.png");

    // Zero caps tile the whole picture.
    const auto whole = source->resizableImageWithCapInsets(UIEdgeInsetsZero);
    imageView->setImage(whole);
    auto w = KVRenderViewToContext(imageView, 1);
    EXPECT_EQ(w->pixelAt(6, 6), kGray);
    EXPECT_EQ(w->pixelAt(8, 8), kMagenta);
    EXPECT_EQ(w->pixelAt(9, 8), kCyan);
}

TEST_F(RendererMaskTextTest, StretchableLeftAndTopCapsAndButtonBackgrounds) {
    const auto source = nineBlockImage(1);
    struct Case {
        long left, top;
        UIEdgeInsets insets;
        long wantLeft, wantTop;
    };
    const Case cases[] = {
        {3, 3, UIEdgeInsetsMake(3, 3, 5, 5), 3, 3},
        {0, 4, UIEdgeInsetsMake(4, 0, 4, 0), 0, 4},      // 0: that axis stretches whole
        {20, -2, UIEdgeInsetsMake(0, 8, 0, 0), 8, 0},    // clamped to the picture
    };
    for (const Case& k : cases) {
        const auto image = source->stretchableImageWithLeftCapWidth(k.left, k.top);
        EXPECT_EQ(image->capInsets(), k.insets) << k.left << "," << k.top;
        EXPECT_EQ(image->leftCapWidth(), k.wantLeft);
        EXPECT_EQ(image->topCapHeight(), k.wantTop);
        EXPECT_EQ(image->resizingMode(), UIImageResizingModeStretch);
    }

    // A button background stretches by its caps: only the column and the
    // row after the 3-point caps grow; the 5-point right and bottom caps
    // (two middle columns, then three red ones) keep their size.
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(0, 0, 45, 27));
    button->setBackgroundImage(source->stretchableImageWithLeftCapWidth(3, 3), UIControlStateNormal);
    button->layoutIfNeeded();
    writeForEye(button, "cap-button.png");
    auto c = KVRenderViewToContext(button, 2);
    ASSERT_TRUE(c);
    EXPECT_TRUE(pixelIs(c, 1, 1, kRed, 8));
    EXPECT_TRUE(pixelIs(c, 20, 1, kGreen, 8));   // the one green column stretched along the top
    EXPECT_TRUE(pixelIs(c, 20, 20, kYellow, 8));
    EXPECT_TRUE(pixelIs(c, 41, 1, kGreen, 8));
    EXPECT_TRUE(pixelIs(c, 43.5, 1, kRed, 8));
    EXPECT_TRUE(pixelIs(c, 1, 23, kBlue, 8));
    EXPECT_TRUE(pixelIs(c, 1, 25.5, kRed, 8));
}

}  // namespace

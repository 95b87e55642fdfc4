// Rendering a view tree offscreen: what each kind of view puts on screen,
// and the PNG file round trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <unistd.h>

#include "UIKit/KVTestDriver.h"
#include "UIKit/KVViewRenderer.h"
#include "UIKit/UIKit.h"

namespace {

// Passing std::nullopt as the color leaves the view with no background. The argument is taken by
// value so that it can be moved into the setter.
std::shared_ptr<UIView> box(CGRect frame, std::optional<UIColor> color) {
    auto view = std::make_shared<UIView>(frame);
    view->setBackgroundColor(std::move(color));
    return view;
}

// Each colour channel may be off by up to the tolerance, but alpha must be exactly 255. Against a
// wanted 128 with the default of 3, 125 passes and 124 fails, and a pixel with the right colour
// but partial coverage fails too.
bool near(KVRGBA p, int r, int g, int b, int tolerance = 3) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance &&
           p.a == 255;
}

::testing::AssertionResult pixelIs(const CGContextRef& c, CGFloat x, CGFloat y, int r, int g, int b) {
    // The half-point coordinates used by the callers aim at pixel centres: at scale 1, 30.5 is the
    // middle of pixel 30, so a probe does not sit on a boundary between two pixels.
    const KVRGBA p = c->pixelAtPoint(CGPointMake(x, y));
    if (near(p, r, g, b)) return ::testing::AssertionSuccess();
    // The result object carries the position and both colours into the test log, which a plain
    // bool could not. The int casts keep byte-sized channels from being printed as characters.
    return ::testing::AssertionFailure() << "at (" << x << ", " << y << ") got " << int(p.r) << "," << int(p.g)
                                         << "," << int(p.b) << "," << int(p.a) << " want " << r << "," << g << "," << b;
}

// Builds side * side identical pixels of four bytes, so a side of 4 gives 64 bytes. With one flat
// colour, a probe inside the stretched image does not depend on how scaling samples it.
std::shared_ptr<UIImage> solidImage(size_t side, KVRGBA colour) {
    std::vector<uint8_t> rgba;
    for (size_t i = 0; i < side * side; ++i) rgba.insert(rgba.end(), {colour.r, colour.g, colour.b, colour.a});
    return UIImage::imageWithCGImage(CGImage::createWithRGBA(side, side, rgba.data()));
}

// A 120 x 120 white root holding one of each thing the renderer draws.
class RendererTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so tests may alter this tree freely.
    // The probe coordinates in the tests are worked out from the frames below; moving a view means
    // recomputing them.
    void SetUp() override {
        root = box(CGRectMake(0, 0, 120, 120), UIColor::whiteColor());

        rounded = box(CGRectMake(10, 10, 40, 40), UIColor::colorWithRed(1, 0, 0, 1));
        // The corner arc is centred at (20, 20) in root coordinates. The pixel centre (10.5, 10.5)
        // is about 13.4 points from it, beyond the radius of 10, so the white root must show
        // there.
        rounded->layer()->setCornerRadius(10);
        rounded->layer()->setBorderWidth(2);
        rounded->layer()->setBorderColor(UIColor::colorWithRed(0, 0, 1, 1).CGColor());
        root->addSubview(rounded);

        clipper = box(CGRectMake(60, 10, 30, 30), UIColor::colorWithRed(0, 1, 0, 1));
        clipper->setClipsToBounds(true);
        // In root coordinates this child spans x 80 to 110 and y 30 to 60, while its parent ends
        // at x 90 and y 40. Clipping leaves just the 10 x 10 overlap visible.
        clipper->addSubview(box(CGRectMake(20, 20, 30, 30), UIColor::blackColor()));
        root->addSubview(clipper);

        auto faded = box(CGRectMake(10, 60, 20, 20), UIColor::blackColor());
        faded->setAlpha(0.5);
        root->addSubview(faded);

        auto hidden = box(CGRectMake(40, 60, 20, 20), UIColor::colorWithRed(1, 0, 0, 1));
        hidden->setHidden(true);
        root->addSubview(hidden);

        auto moved = box(CGRectMake(70, 60, 10, 10), UIColor::colorWithRed(0, 0, 1, 1));
        // The translation shifts the drawn square from x 70-80 to x 80-90 without touching its y
        // range. That is why 85.5 is expected to be blue and 72.5 to be white.
        moved->setTransform(CGAffineTransformMakeTranslation(10, 0));
        root->addSubview(moved);

        auto image = std::make_shared<UIImageView>(CGRectMake(100, 0, 20, 20));
        image->setImage(solidImage(4, {255, 0, 255, 255}));
        root->addSubview(image);

        label = std::make_shared<UILabel>(CGRectMake(0, 90, 120, 30));
        label->setText("MMMM");
        label->setFont(UIFont::boldSystemFontOfSize(20));
        root->addSubview(label);
    }

    // Steps one point at a time and samples at the centre of each step. The tests call it on scale
    // 1 contexts, where one step is one pixel; at a higher scale it would skip pixels and the
    // thresholds would mean something else.
    size_t darkPixels(const CGContextRef& c, CGRect area) const {
        size_t count = 0;
        for (CGFloat y = area.origin.y; y < CGRectGetMaxY(area); ++y)
            for (CGFloat x = area.origin.x; x < CGRectGetMaxX(area); ++x)
                if (c->pixelAtPoint(CGPointMake(x + 0.5, y + 0.5)).r < 100) ++count;
        return count;
    }

    std::shared_ptr<UIView> root, rounded, clipper;
    std::shared_ptr<UILabel> label;
};

TEST_F(RendererTest, DrawsBoxesClipsAlphaHiddenTransformsAndImages) {
    const auto c = KVRenderViewToContext(root, 1);
    // A fatal assertion is needed because the lines after it dereference the context.
    ASSERT_TRUE(c);
    EXPECT_EQ(c->pixelWidth(), 120u);
    EXPECT_EQ(c->pixelHeight(), 120u);

    EXPECT_TRUE(pixelIs(c, 30.5, 30.5, 255, 0, 0));   // rounded box fill
    EXPECT_TRUE(pixelIs(c, 10.5, 30.5, 0, 0, 255));   // border inside its edge
    EXPECT_TRUE(pixelIs(c, 30.5, 48.5, 0, 0, 255));
    EXPECT_TRUE(pixelIs(c, 10.5, 10.5, 255, 255, 255));  // corner cut away

    EXPECT_TRUE(pixelIs(c, 65.5, 15.5, 0, 255, 0));   // clipping parent
    EXPECT_TRUE(pixelIs(c, 85.5, 35.5, 0, 0, 0));     // child inside the parent
    EXPECT_TRUE(pixelIs(c, 85.5, 45.5, 255, 255, 255));  // child beyond it is clipped

    // Black at alpha 0.5 over white gives 255 * 0.5 = 127.5 per channel, hence 128 with a small
    // tolerance for rounding.
    const KVRGBA half = c->pixelAtPoint(CGPointMake(20.5, 70.5));
    EXPECT_NEAR(half.r, 128, 3);
    EXPECT_TRUE(pixelIs(c, 50.5, 70.5, 255, 255, 255));  // hidden view not drawn

    EXPECT_TRUE(pixelIs(c, 85.5, 65.5, 0, 0, 255));   // translated view at its new place
    EXPECT_TRUE(pixelIs(c, 72.5, 65.5, 255, 255, 255));

    EXPECT_TRUE(pixelIs(c, 110.5, 10.5, 255, 0, 255));  // image stretched to the view

    EXPECT_GT(darkPixels(c, label->frame()), 20u);  // label text drawn
}

TEST_F(RendererTest, RoundedClipAndBorderOverSubviews) {
    // A clipping parent with round corners cuts its children at the corner;
    // the border lies over the children.
    rounded->setClipsToBounds(true);
    // The child reaches 10 points beyond its parent on all four sides, so it covers the border and
    // the corners completely. Without the rounded clip the corner probe would be green, and with
    // the border drawn under the children the edge probe would be green as well.
    rounded->addSubview(box(CGRectMake(-10, -10, 60, 60), UIColor::colorWithRed(0, 1, 0, 1)));
    const auto c = KVRenderViewToContext(root, 1);
    ASSERT_TRUE(c);
    EXPECT_TRUE(pixelIs(c, 30.5, 30.5, 0, 255, 0));
    EXPECT_TRUE(pixelIs(c, 10.5, 10.5, 255, 255, 255));
    EXPECT_TRUE(pixelIs(c, 10.5, 30.5, 0, 0, 255));
}

TEST_F(RendererTest, ScaleAlphaGroupAndLabelAlignment) {
    // A half-transparent parent fades its overlapping children as one group:
    // the child over the parent shows the child's colour at half strength.
    auto parent = box(CGRectMake(0, 0, 20, 20), UIColor::colorWithRed(1, 0, 0, 1));
    // As a group, opaque blue hides the red first and the result is then mixed with white: (128,
    // 128, 255). Fading the two views one after the other would give about (128, 64, 191) instead,
    // so the green and blue checks tell the two methods apart.
    parent->setAlpha(0.5);
    parent->addSubview(box(CGRectMake(0, 0, 10, 10), UIColor::colorWithRed(0, 0, 1, 1)));
    auto host = box(CGRectMake(0, 0, 20, 20), UIColor::whiteColor());
    host->addSubview(parent);
    const auto c = KVRenderViewToContext(host, 2);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->pixelWidth(), 40u);
    const KVRGBA p = c->pixelAtPoint(CGPointMake(5, 5));
    EXPECT_NEAR(p.r, 128, 3);
    EXPECT_NEAR(p.g, 128, 3);
    EXPECT_NEAR(p.b, 255, 3);

    // Right-aligned text lands in the right half, left-aligned in the left.
    label->setText("M");
    // The label was already part of the tree, so changing it and rendering again is enough. Each
    // render yields a separate context, and the two alignments are compared on independent
    // bitmaps.
    label->setTextAlignment(NSTextAlignmentRight);
    auto rightCtx = KVRenderViewToContext(root, 1);
    EXPECT_GT(darkPixels(rightCtx, CGRectMake(60, 90, 60, 30)), 5u);
    EXPECT_EQ(darkPixels(rightCtx, CGRectMake(0, 90, 60, 30)), 0u);
    label->setTextAlignment(NSTextAlignmentLeft);
    auto leftCtx = KVRenderViewToContext(root, 1);
    EXPECT_GT(darkPixels(leftCtx, CGRectMake(0, 90, 60, 30)), 5u);
    EXPECT_EQ(darkPixels(leftCtx, CGRectMake(60, 90, 60, 30)), 0u);
}

TEST_F(RendererTest, ButtonsTextFieldsAndGradientLayers) {
    auto host = box(CGRectMake(0, 0, 100, 100), UIColor::whiteColor());
    auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 100, 30));
    button->setBackgroundImage(solidImage(2, {0, 255, 0, 255}), UIControlStateNormal);
    button->setTitle("WWW", UIControlStateNormal);
    button->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
    host->addSubview(button);

    auto field = std::make_shared<UITextField>(CGRectMake(0, 40, 100, 30));
    field->setPlaceholder("Name");
    host->addSubview(field);

    auto gradient = CAGradientLayer::layer();
    gradient->setFrame(CGRectMake(0, 80, 100, 20));
    gradient->colors = {UIColor::colorWithRed(1, 0, 0, 1).CGColor(), UIColor::colorWithRed(0, 0, 1, 1).CGColor()};
    // Start and end points are fractions of the layer's size, so the colours run horizontally from
    // left to right at mid height. At x 1.5 of 100 the red is still about 251 and the blue about
    // 4, inside the limits tested at the end.
    gradient->startPoint = CGPointMake(0, 0.5);
    gradient->endPoint = CGPointMake(1, 0.5);
    // The gradient is attached to the layer tree directly, with no view of its own, so this also
    // covers drawing of bare sublayers.
    host->layer()->addSublayer(gradient);

    const auto c = KVRenderViewToContext(host, 1);
    ASSERT_TRUE(c);
    EXPECT_TRUE(pixelIs(c, 2.5, 2.5, 0, 255, 0));      // background image fills the button
    EXPECT_GT(darkPixels(c, CGRectMake(0, 0, 100, 30)), 10u);  // title over it
    // The placeholder is drawn in light grey: visible, but not dark.
    int faintest = 255;
    // Keeps the lowest red value found in the field, starting from white. Together with the two
    // checks below, the placeholder's darkest pixel must lie from 100 to 229. The explicit int
    // argument lets std::min compare an int with a channel of another type.
    for (CGFloat x = 0; x < 100; ++x)
        for (CGFloat y = 40; y < 70; ++y) faintest = std::min<int>(faintest, c->pixelAtPoint(CGPointMake(x + 0.5, y + 0.5)).r);
    EXPECT_EQ(darkPixels(c, CGRectMake(0, 40, 100, 30)), 0u);
    EXPECT_LT(faintest, 230);

    // The context c remains a picture of the tree before this change, so the gradient checks
    // further down can still read from it.
    field->setText("Hello");
    const auto typed = KVRenderViewToContext(host, 1);
    EXPECT_GT(darkPixels(typed, CGRectMake(0, 40, 100, 30)), 10u);

    const KVRGBA left = c->pixelAtPoint(CGPointMake(1.5, 90.5));
    const KVRGBA right = c->pixelAtPoint(CGPointMake(98.5, 90.5));
    EXPECT_GT(left.r, 240);
    EXPECT_LT(left.b, 15);
    EXPECT_GT(right.b, 240);
    EXPECT_LT(right.r, 15);
}

TEST_F(RendererTest, WritesPngThatReadsBack) {
    // The process id in the directory name keeps test processes running at the same time from
    // overwriting each other's files.
    const auto dir = std::filesystem::temp_directory_path() / ("kv-render-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "tree.png").string();
    ASSERT_TRUE(KVRenderViewToPNG(root, path, 2));
    const auto image = UIImage::imageWithContentsOfFile(path);
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->CGImage());
    EXPECT_EQ(image->pixelWidth(), 240);
    EXPECT_EQ(image->pixelHeight(), 240);
    // At scale 2, pixel (60, 60) is point (30, 30) inside the red box, and (220, 20) is point
    // (110, 10) inside the image. PNG is lossless and both places are flat colour, so exact
    // equality is expected.
    const KVRGBA red = image->CGImage()->pixelAt(60, 60);
    EXPECT_EQ(red, (KVRGBA{255, 0, 0, 255}));
    const KVRGBA magenta = image->CGImage()->pixelAt(220, 20);
    EXPECT_EQ(magenta, (KVRGBA{255, 0, 255, 255}));

    // The parent directory "missing" was not created, so the write must fail and report it through
    // the return value. The zero-size view below must likewise produce no result.
    EXPECT_FALSE(KVRenderViewToPNG(root, (dir / "missing" / "x.png").string(), 1));
    EXPECT_FALSE(KVRenderView(box(CGRectZero, UIColor::whiteColor()), 1));
    std::filesystem::remove_all(dir);
}

TEST_F(RendererTest, DriverWritesItsWindow) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 30, 20));
    window->setBackgroundColor(UIColor::colorWithRed(0, 0, 1, 1));
    window->addSubview(box(CGRectMake(0, 0, 10, 20), UIColor::colorWithRed(1, 0, 0, 1)));
    window->setHidden(false);
    const KVTestDriver driver(window);
    const auto path = std::filesystem::temp_directory_path() / ("kv-driver-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(driver.renderToPNG(path.string()));
    window->setHidden(true);
    const auto image = UIImage::imageWithContentsOfFile(path.string());
    // The file is removed before the assertion on the image, so a failed load does not leave it
    // behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(image);
    // The driver takes no scale here, so the expected size comes from the current screen scale: at
    // scale 3 the 30-point window is 90 pixels wide. Multiplying the second probe by it keeps it
    // at point (20, 10), right of the red strip.
    const size_t scale = static_cast<size_t>(KVGraphicsScreenScale());
    EXPECT_EQ(image->pixelWidth(), static_cast<int>(30 * scale));
    EXPECT_EQ(image->CGImage()->pixelAt(1, 1), (KVRGBA{255, 0, 0, 255}));
    EXPECT_EQ(image->CGImage()->pixelAt(20 * scale, 10 * scale), (KVRGBA{0, 0, 255, 255}));
}

}  // namespace

namespace {

// Renders and image contexts opened without a scale follow the device
// profile: a scale-2 phone must not get scale-3 bitmaps.
TEST(RendererScaleTest, DefaultScaleFollowsTheDeviceProfile) {
    struct Case {
        const char* device;
        size_t scale;
    };
    // Going from scale 2 to 3 and back to 2 shows that the value is looked up anew after each
    // profile change and not kept from the first render.
    for (const Case& c : {Case{"iPhoneSE", 2}, Case{"iPhoneXSMax", 3}, Case{"iPhone8", 2}}) {
        ASSERT_TRUE(KVDeviceProfile::setCurrent(c.device));
        const auto context = KVRenderViewToContext(box(CGRectMake(0, 0, 30, 20), UIColor::whiteColor()));
        ASSERT_TRUE(context);
        EXPECT_EQ(context->pixelWidth(), 30 * c.scale) << c.device;
        EXPECT_EQ(UIImage::preferredScale(), static_cast<double>(c.scale)) << c.device;
    }
    // The profile is shared state that outlives this test, so it is put back for the tests that
    // follow. The last check compares against the restored profile and assumes no fixed scale.
    KVDeviceProfile::resetCurrent();
    EXPECT_EQ(KVGraphicsScreenScale(), KVDeviceProfile::current().scale);
}

}  // namespace

/*
 * Draws small images of known colours through the UIImage helpers and reads single pixels back.
 * The fixture fixes a device of scale 3, so the results show which helpers draw at screen scale,
 * which at scale 1 and which keep the source's scale. Sample points lie away from seams, where
 * stretching blends neighbouring colours. One test also changes the shared foundation settings and
 * has to restore them itself.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ImageTestSupport.h"
#include "JQFoundation/JQFConfig.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQFoundation/UIImage+JQUtil.h"

namespace {

using jqtest::makeImage;
using jqtest::pixel;
using jqtest::pixelNear;
using jqtest::solidImage;

// Channels are either 0 or 255, so a wrong colour misses by far more than the tolerance of
// pixelNear.
constexpr KVRGBA kRed{255, 0, 0, 255};
constexpr KVRGBA kBlue{0, 0, 255, 255};
constexpr KVRGBA kGreen{0, 255, 0, 255};
constexpr KVRGBA kClear{0, 0, 0, 0};

// Left half red, right half blue.
std::shared_ptr<UIImage> redBlue(size_t width, size_t height, double scale = 1) {
    // Integer division sets the seam: for an odd width such as 3, one column is red and two are
    // blue.
    return makeImage(width, height, [&](size_t x, size_t) { return x < width / 2 ? kRed : kBlue; }, scale);
}

class ImageUtilTest : public jqtest::DeviceProfileTest {
protected:
    // A failed assertion in SetUp skips the test body, so no test runs with a scale other than 3.
    void SetUp() override { ASSERT_TRUE(KVDeviceProfile::setCurrent("iPhoneX")); }
};

TEST_F(ImageUtilTest, StretchingCanvasesDifferInScaleAndOpacity) {
    // Half transparent: the opaque thumbnail turns the clear half black.
    const auto source = makeImage(4, 4, [](size_t x, size_t) { return x < 2 ? kRed : kClear; });

    // 8 points at scale 3 are 24 pixels, so each source column spreads over 6. Column 2 lies in
    // the first red one and column 21 in the last clear one, both far from the seam at 12.
    const auto thumb = thumbnailWithSize(source, CGSizeMake(8, 8));
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->scale(), 3);
    EXPECT_EQ(thumb->pixelWidth(), 24);
    EXPECT_TRUE(pixelNear(pixel(thumb, 2, 2), kRed));
    EXPECT_TRUE(pixelNear(pixel(thumb, 21, 2), {0, 0, 0, 255}));

    const auto resized = resizeImageWithSize(source, CGSizeMake(8, 8));
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->scale(), 3);
    // The same pixel that is opaque black in the thumbnail stays transparent here: this canvas
    // keeps alpha.
    EXPECT_TRUE(pixelNear(pixel(resized, 21, 2), kClear));

    // This helper draws at scale 1, so points and pixels are the same number whatever the device.
    const auto scaled = UIImage_scaleToSize(source, CGSizeMake(8, 6));
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->scale(), 1);
    EXPECT_EQ(scaled->pixelWidth(), 8);
    EXPECT_EQ(scaled->pixelHeight(), 6);

    // An empty target size and a null source both give null.
    EXPECT_EQ(thumbnailWithSize(source, CGSizeMake(0, 8)), nullptr);
    EXPECT_EQ(UIImage_scaleToSize(nullptr, CGSizeMake(8, 8)), nullptr);
}

TEST_F(ImageUtilTest, BackgroundColourShowsThroughTransparentParts) {
    // 4 x 2 pixels at scale 2 are 2 x 1 points. Each result pixel therefore covers a 2 x 2 block
    // of one colour, and nothing blends.
    const auto source = makeImage(4, 2, [](size_t x, size_t) { return x < 2 ? kRed : kClear; }, 2);
    const auto filled = imageWithReplaceBkgColor(source, UIColor::greenColor());
    ASSERT_TRUE(filled);
    // The image's point size at scale 1.
    EXPECT_EQ(filled->scale(), 1);
    EXPECT_EQ(filled->pixelWidth(), 2);
    EXPECT_EQ(filled->pixelHeight(), 1);
    EXPECT_TRUE(pixelNear(pixel(filled, 0, 0), kRed));
    EXPECT_TRUE(pixelNear(pixel(filled, 1, 0), kGreen));
}

TEST_F(ImageUtilTest, BottomImageIsStretchedToTheTopImagesWidth) {
    // The lower image shrinks from 20 to 10 wide but keeps its height of 5, so the total is 10 + 5
    // = 15 points. At scale 3 the seam lies at row 30, and rows 28 and 31 sit on either side of
    // it.
    const auto joined = imageAddImageAtBottom(solidImage(10, 10, kRed), solidImage(20, 5, kBlue));
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->size().width, 10);
    EXPECT_EQ(joined->size().height, 15);
    EXPECT_EQ(joined->scale(), 3);
    EXPECT_TRUE(pixelNear(pixel(joined, 29, 28), kRed));
    EXPECT_TRUE(pixelNear(pixel(joined, 29, 31), kBlue));
    EXPECT_TRUE(pixelNear(pixel(joined, 0, 44), kBlue));
}

TEST_F(ImageUtilTest, AspectFitFillsWithTheAspectKeptOverAGrayBackdrop) {
    // 20 x 10 into 10 x 10: filled (cut at the sides), so no backdrop shows
    // above or below, and the middle shows the seam of the two halves.
    const auto fitted = imageAspectFitInRect(redBlue(20, 10), CGRectMake(50, 50, 10, 10));
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->size().width, 10);
    EXPECT_EQ(fitted->size().height, 10);
    EXPECT_TRUE(pixelNear(pixel(fitted, 0, 0), kRed));
    EXPECT_TRUE(pixelNear(pixel(fitted, 29, 29), kBlue));
    EXPECT_TRUE(pixelNear(pixel(fitted, 10, 15), kRed));

    // The backdrop shows through transparent pixels.
    const auto backdrop = imageAspectFitInRect(solidImage(4, 4, kClear), CGRectMake(0, 0, 5, 5));
    ASSERT_TRUE(backdrop);
    EXPECT_TRUE(pixelNear(pixel(backdrop, 7, 7), {0x33, 0x33, 0x33, 255}));
    // It is the foundation settings' gray, which launch sets to the palette's.
    const UIColor gray = JQFConfig::sharedInstance().gray();
    JQFConfig::sharedInstance().setGray(UIColor_colorWithHexString("CCCCCC", 1));
    const auto relaunched = imageAspectFitInRect(solidImage(4, 4, kClear), CGRectMake(0, 0, 5, 5));
    // Restored before the assertion below, which would leave the function on failure and let the
    // changed gray reach later tests.
    JQFConfig::sharedInstance().setGray(gray);
    ASSERT_TRUE(relaunched);
    EXPECT_TRUE(pixelNear(pixel(relaunched, 7, 7), {0xCC, 0xCC, 0xCC, 255}));

    // Here the whole width is squeezed in and nothing is cut. Unlike the aspect-keeping variant,
    // this one has no backdrop: clear pixels stay clear.
    const auto stretched = imageScaleFillInRect(redBlue(20, 10), CGRectMake(0, 0, 10, 10));
    ASSERT_TRUE(stretched);
    EXPECT_TRUE(pixelNear(pixel(stretched, 2, 15), kRed));
    EXPECT_TRUE(pixelNear(pixel(stretched, 27, 15), kBlue));
    EXPECT_TRUE(pixelNear(pixel(imageScaleFillInRect(solidImage(4, 4, kClear), CGRectMake(0, 0, 5, 5)), 7, 7),
                          kClear));
}

TEST_F(ImageUtilTest, CornerClipWorksInPixels) {
    // The odd width of 21 pixels is 10.5 points, so rounding to whole points would show as a
    // changed width. The radius of 3 is in points and becomes 6 pixels at scale 2.
    const auto rounded = clipForCornerRadius(solidImage(21, 20, kRed, 2), 3);
    ASSERT_TRUE(rounded);
    // 10.5 x 10 points at scale 2: 21 x 20 pixels at scale 1.
    EXPECT_EQ(rounded->scale(), 1);
    EXPECT_EQ(rounded->pixelWidth(), 21);
    EXPECT_EQ(rounded->pixelHeight(), 20);
    // A 6-pixel radius cuts the corners, not the edges' middles.
    EXPECT_EQ(pixel(rounded, 0, 0).a, 0);
    EXPECT_EQ(pixel(rounded, 20, 19).a, 0);
    EXPECT_TRUE(pixelNear(pixel(rounded, 10, 0), kRed));
    EXPECT_TRUE(pixelNear(pixel(rounded, 0, 10), kRed));
}

TEST_F(ImageUtilTest, GreyScaleDoublesThePointSizeAndDropsAlpha) {
    // The 2 x 1 source becomes 4 x 2 pixels, each source pixel covering a 2 x 2 block. Red turns
    // into 0.299 * 255, about 76, and the transparent pixel ends as opaque black.
    const auto source = makeImage(2, 1, [](size_t x, size_t) { return x == 0 ? kRed : kClear; });
    const auto grey = convertImageToGrayScale(source);
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->scale(), 1);
    EXPECT_EQ(grey->pixelWidth(), 4);
    EXPECT_EQ(grey->pixelHeight(), 2);
    EXPECT_TRUE(pixelNear(pixel(grey, 0, 0), {76, 76, 76, 255}));
    EXPECT_TRUE(pixelNear(pixel(grey, 3, 1), {0, 0, 0, 255}));
}

TEST_F(ImageUtilTest, CropWorksOnTheStoredBitmapInPoints) {
    // 8 x 8 pixels at scale 2, four quadrants.
    const auto quadrants = makeImage(
        8, 8, [](size_t x, size_t y) { return y < 4 ? (x < 4 ? kRed : kBlue) : (x < 4 ? kGreen : kClear); }, 2,
        UIImageOrientationDown);
    // The rectangle is multiplied by the scale: 2, 0, 2, 2 in points is 4, 0, 4, 4 in pixels, the
    // stored top right quadrant. Had the orientation been applied first, the half turn would have
    // brought green there instead of blue. Scale and orientation are handed on to the result.
    const auto topRight = imageByCropToRect(quadrants, CGRectMake(2, 0, 2, 2));
    ASSERT_TRUE(topRight);
    EXPECT_EQ(topRight->scale(), 2);
    EXPECT_EQ(topRight->imageOrientation(), UIImageOrientationDown);
    EXPECT_EQ(topRight->pixelWidth(), 4);
    EXPECT_TRUE(pixelNear(pixel(topRight, 0, 0), kBlue));
    EXPECT_TRUE(pixelNear(pixel(topRight, 3, 3), kBlue));

    // Zero width, negative height and a rectangle wholly outside the 4 x 4 point image all give
    // null.
    EXPECT_EQ(imageByCropToRect(quadrants, CGRectMake(1, 1, 0, 2)), nullptr);
    EXPECT_EQ(imageByCropToRect(quadrants, CGRectMake(1, 1, 2, -2)), nullptr);
    EXPECT_EQ(imageByCropToRect(quadrants, CGRectMake(10, 10, 2, 2)), nullptr);
}

TEST_F(ImageUtilTest, OrientationUpRedrawsOnlyTurnedImages) {
    const auto upright = redBlue(4, 2);
    // Comparing shared pointers tests identity: an upright image comes back as the same object,
    // without a redraw.
    EXPECT_EQ(rotateImageToOrientationUp(upright), upright);

    // Stored red|blue, to be shown turned clockwise: red on top.
    const auto turned = makeImage(2, 1, [](size_t x, size_t) { return x == 0 ? kRed : kBlue; }, 1,
                                  UIImageOrientationRight);
    // Turning the pixels for real swaps the stored sides, 2 x 1 becoming 1 x 2, after which the
    // orientation can be reset to up.
    const auto fixed = rotateImageToOrientationUp(turned);
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->imageOrientation(), UIImageOrientationUp);
    EXPECT_EQ(fixed->pixelWidth(), 1);
    EXPECT_EQ(fixed->pixelHeight(), 2);
    EXPECT_TRUE(pixelNear(pixel(fixed, 0, 0), kRed));
    EXPECT_TRUE(pixelNear(pixel(fixed, 0, 1), kBlue));
}

TEST_F(ImageUtilTest, RotationByOrientationValue) {
    // Two points wide, one high: red then blue, drawn at scale 1.
    const auto strip = makeImage(4, 2, [](size_t x, size_t) { return x < 2 ? kRed : kBlue; }, 2);
    struct Case {
        UIImageOrientation value;
        int width, height;
        KVRGBA first, last;  // first and last pixel in reading order
    };
    // Quarter turns swap width and height, and a half turn only reverses the order. The mirrored
    // value is not handled as a turn or a flip: it gives the same picture as up.
    const Case cases[] = {
        {UIImageOrientationDown, 2, 1, kBlue, kRed},
        {UIImageOrientationLeft, 1, 2, kBlue, kRed},   // counterclockwise: the right end goes up
        {UIImageOrientationRight, 1, 2, kRed, kBlue},  // clockwise: the left end goes up
        {UIImageOrientationUp, 2, 1, kRed, kBlue},
        {UIImageOrientationLeftMirrored, 2, 1, kRed, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.value));
        const auto rotated = rotationTo(strip, c.value);
        ASSERT_TRUE(rotated);
        EXPECT_EQ(rotated->scale(), 1);
        EXPECT_EQ(rotated->pixelWidth(), c.width);
        EXPECT_EQ(rotated->pixelHeight(), c.height);
        EXPECT_TRUE(pixelNear(pixel(rotated, 0, 0), c.first, 2));
        // For the quarter turns this is pixel 0, 1, for the others 1, 0, so one expression reaches
        // the far end of either shape.
        EXPECT_TRUE(pixelNear(pixel(rotated, c.width - 1, c.height - 1), c.last, 2));
    }
}

TEST_F(ImageUtilTest, RotationByRadiansTurnsClockwiseOnTheBoundingBox) {
    const auto strip = makeImage(2, 1, [](size_t x, size_t) { return x == 0 ? kRed : kBlue; });
    // A positive angle turns clockwise, so the red left end goes up. The box of a 2 x 1 strip
    // after a quarter turn is 1 x 2.
    const auto quarter = imageRotatedByRadians(strip, M_PI_2);
    ASSERT_TRUE(quarter);
    EXPECT_EQ(quarter->pixelWidth(), 1);
    EXPECT_EQ(quarter->pixelHeight(), 2);
    EXPECT_TRUE(pixelNear(pixel(quarter, 0, 0), kRed, 2));
    EXPECT_TRUE(pixelNear(pixel(quarter, 0, 1), kBlue, 2));

    // An eighth of a turn of a 10 x 10 square: a box of 10 * sqrt(2), the
    // corners transparent, the centre coloured.
    const auto diamond = imageRotatedByRadians(solidImage(10, 10, kRed), M_PI_4);
    ASSERT_TRUE(diamond);
    // 10 * sqrt(2) is about 14.14, and a box that is not whole is rounded up, here to 15 pixels,
    // so pixel 7, 7 is the centre.
    EXPECT_EQ(diamond->pixelWidth(), static_cast<int>(std::ceil(10 * std::sqrt(2.0))));
    EXPECT_EQ(pixel(diamond, 0, 0).a, 0);
    EXPECT_TRUE(pixelNear(pixel(diamond, 7, 7), kRed));
}

TEST_F(ImageUtilTest, SizeCappedJPEGHalvesDimensionsUntilItFits) {
    // Noise compresses badly, so each size has a clearly different length.
    const auto noisy = makeImage(64, 48, [](size_t x, size_t y) {
        // The remainder stays between 0 and 250 and fits a byte, while v * 7 is meant to wrap. At
        // x = 1, y = 1 the sum is 241, giving red 241, green 14 and blue 1687 mod 256 = 151.
        const auto v = static_cast<uint8_t>((x * 73 + y * 151 + x * y * 17) % 251);
        return KVRGBA{v, static_cast<uint8_t>(255 - v), static_cast<uint8_t>(v * 7), 255};
    });
    // Measures the JPEG length at quality 1.0 of the image redrawn at the given size. The limits
    // used below are taken from these lengths instead of fixed numbers, so they follow the
    // encoder.
    const auto jpegBytes = [&](CGFloat w, CGFloat h) {
        return UIImageJPEGRepresentation(UIImage_scaleToSize(noisy, CGSizeMake(w, h)), 1.0)->size();
    };
    const size_t full = jpegBytes(64, 48);
    const size_t half = jpegBytes(32, 24);
    ASSERT_GT(full, half);

    // The limit is inclusive: a JPEG of exactly the allowed length keeps its dimensions.
    const auto same = getImageLessThanFileSize(noisy, full);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->pixelWidth(), 64);
    EXPECT_EQ(same->pixelHeight(), 48);

    const auto smaller = getImageLessThanFileSize(noisy, full - 1);
    ASSERT_TRUE(smaller);
    // One byte less forces a halving to 32 x 24. As full is greater than half, half is at most
    // full - 1, so the first halving already fits.
    EXPECT_EQ(smaller->pixelWidth(), half <= full - 1 ? 32 : 16);

    // No JPEG fits into zero bytes, so the answer is null, not some smallest image.
    EXPECT_EQ(getImageLessThanFileSize(noisy, 0), nullptr);
    EXPECT_EQ(getImageLessThanFileSize(nullptr, 1000), nullptr);
}

}  // namespace
